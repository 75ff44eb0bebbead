#pragma once

#include "Fixtures.h"
#include "Patience.h"
#include "ListenReserved.h"
#include "Ports.h"
#include "RequestJournal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/types.h>
#include <vector>

// What the server tests share: an installation folder ending in CALDERWICK/Corvantis with an
// embedded company database, a client that speaks the "<EOF>" protocol, a small HTTP server for
// the mobile-app version file, a stand-in relay, and the real program run as a process.
namespace servertest {

// The company every installation holds, its user and the mobiles of the default settings.
inline const QString kCompany = QStringLiteral("TESTCO");
inline const QString kOtherCompany = QStringLiteral("OTHERCO");
inline const QString kUserID = QStringLiteral("PEMO");
inline const QString kPassword = QStringLiteral("pemo");

// A TCP port for a program to listen on: outside the kernel's ephemeral range and reserved for
// this process until it ends (fixtures::ReservePort), so that no other test process, and no
// client or server that lets the kernel choose its port, takes it before the program listens.
quint16 FreePort();

// Points this process's per-user settings store at a folder of its own.
using fixtures::IsolateUserSettings;

// A temporary installation: <tmp>/CALDERWICK/Corvantis with the company databases under
// <tmp>/data, the credentials of that folder in this process's settings store, and a settings
// file when one is written.
class Installation {
public:
    Installation();
    bool IsValid() const { return m_ok; }
    QString ProgramFolder() const { return m_program; }
    QString DataFolder() const { return m_data; }
    QString Root() const { return m_dir.path(); }

    void WriteSettings(const fixtures::SettingsFile& settings);
    // The settings file of the program folder.
    QString SettingsPath() const;
    QString SettingsText() const;
    // The IMEI number the settings file holds for a mobile ("(missing)" when it has none).
    QString StoredIMEINo(const QString& mobileNo) const;
    // The lines of the newest text log ("" when there is none).
    QString NewestLogText() const;
    // The size of the newest text log in bytes (0 when there is none), and its lines from that
    // offset on: what a test polls for after an offset reads only what came since.
    qint64 NewestLogSize() const;
    QString NewestLogTextFrom(qint64 offset) const;
    // The rows of the request log: Action, MobileNo, UserID, DatabaseName, IPAddress,
    // RequestJSON, ResponseDateTime (text), ResponseJSON; oldest first.
    QList<QStringList> RequestLogRows() const;
    // The records waiting in the request log's journal, oldest first.
    std::vector<RequestJournal::Record> JournalRecords() const;
    QString JournalPath() const { return m_program + QStringLiteral("/RequestLog.journal"); }

    // A settings file of the listening mode on `port` with the default mobiles:
    // 9000000001 (IMEI "IMEI-1", TESTCO), 9000000002 (no IMEI yet, any company),
    // 9000000003 (locked).
    static fixtures::SettingsFile ListeningSettings(quint16 port);

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_data;
    bool m_ok = false;
};

// A client of the mobile protocol that waits by running the event loop, so it works against a
// server in the same process as well as against the program.
class WireClient {
public:
    WireClient();
    // Takes over a socket that is already connected (the relay's side).
    explicit WireClient(QTcpSocket* adopted);
    ~WireClient();
    bool Connect(quint16 port, int timeoutMs = kPatienceMs);
    void Write(const QByteArray& bytes);
    // The next reply up to and including its "<EOF>" (the marker itself as sent), "" when none
    // comes in time.
    QString ReadReply(int timeoutMs = kPatienceMs);
    // True once the server has closed the connection.
    bool WaitClosed(int timeoutMs = kPatienceMs);
    bool IsConnected() const;
    QTcpSocket& Socket() { return *m_socket; }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_closed = false;
};

// One request on a connection of its own: connects, sends the text, reads the reply and waits
// for the server to close the connection. `closed` tells whether it did.
QString Exchange(quint16 port, const QString& request, bool* closed = nullptr);

// The request texts the tests send (each with "<EOF>").
QString LoginText(const QString& mobileNo, const QString& imeiNo);
QString RequestText(const QString& action, const QString& mobileNo, const QString& imeiNo,
                    const QString& folderName = kCompany);

// A member of the JSON object at the start of a reply text ("" when missing).
QString Member(const QString& reply, const QString& name);

// The mobile-app version file served over HTTP on loopback (on a reserved port); answers every
// GET with the status and body set here, and counts the requests.
class VersionServer : public QObject {
public:
    VersionServer();
    quint16 Port() const { return m_server.serverPort(); }
    QString BaseURL() const;
    int status = 200;
    QByteArray body = "AndroidVersion=3.4.5\r\niOSVersion=6.7.8\r\n";
    int requests = 0;
    QString lastPath;

private:
    fixtures::PortReservation m_reservation;
    QTcpServer m_server;
};

// Stores the base address of the version file in the per-user settings store of this process
// (section "frmMain", key "CalderwickURL").
void PointVersionURL(const QString& baseURL);

// A stand-in relay server (on a reserved port): takes the program's outgoing connections and
// keeps them.
class Relay : public QObject {
public:
    Relay();
    ~Relay() override;
    quint16 Port() const { return m_server.serverPort(); }
    // Waits until `count` connections have been taken in.
    bool WaitConnections(int count, int timeoutMs = kPatienceMs);
    int ConnectionCount() const { return static_cast<int>(m_clients.size()); }
    WireClient* Connection(int index) { return m_clients.at(index).get(); }
    // The connection whose first message (the login) names this mobile; nullptr if none.
    WireClient* ConnectionOf(const QString& mobileNo, QString* loginText = nullptr);

private:
    fixtures::PortReservation m_reservation;
    QTcpServer m_server;
    std::vector<std::unique_ptr<WireClient>> m_clients;
    QList<QString> m_logins;
};

// A stand-in relay that leaves the program's connections to the test as plain descriptors
// (non-blocking): nothing is read from them but what the test reads, at its own pace. Each
// connection's receive buffer is `receiveBuffer` bytes when set (the system raises it to its
// least), so that what the relay does not read waits with the program rather than in the
// relay's own buffers.
class RawRelay : public QTcpServer {
public:
    explicit RawRelay(int receiveBuffer = 0);
    ~RawRelay() override;
    quint16 Port() const { return serverPort(); }
    bool WaitConnections(int count, int timeoutMs = kPatienceMs);
    // The connection whose login names this mobile (its login read on the way); -1 if none.
    int ConnectionOf(const QString& mobileNo);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    fixtures::PortReservation m_reservation;
    std::vector<int> m_connections;
    QStringList m_logins;
};

// Plain descriptors. Writes all the bytes, waiting (with the event loop running) while the peer
// takes none; false when the connection fails or the time passes.
bool WriteWhole(int descriptor, const QByteArray& bytes, int timeoutMs = kPatienceMs);
// Reads what has come, at most `limit` bytes (all when 0), without waiting; `closed` tells
// whether the peer has ended the connection (an orderly close or a reset).
QByteArray ReadWaiting(int descriptor, bool* closed, qsizetype limit = 0);
// Reads until `enough` says so, the peer ends the connection, or the time passes.
QByteArray ReadUntil(int descriptor, const std::function<bool(const QByteArray&)>& enough, bool* closed,
                     int timeoutMs = kPatienceMs);
// The replies (each up to and including its "<EOF>") at the start of `received`, taken out of it.
QStringList TakeReplies(QByteArray& received);
// How the peer ended a connection, as its reader sees it.
enum class Ending { Open, Orderly, Reset };
// Reads what has come without waiting, as ReadWaiting does; `ending` is set when the peer has
// ended the connection, to how it did: an orderly close (the end of its data) or a reset.
QByteArray ReadWaitingTo(int descriptor, Ending* ending, qsizetype limit = 0);
// Reads a reply at a steady pace, `perStep` bytes every `stepMs` at most, until its "<EOF>", the
// end of the connection or the time; `closed` tells whether the connection ended.
QByteArray ReadSteadily(int descriptor, qsizetype perStep, int stepMs, bool* closed, int timeoutMs);
// Reads connections on a thread of its own, each until its peer ends it, so that the reading goes
// on whatever the test's own thread is doing: on a busy machine that thread may be held up for
// longer than a short send time-out, after which a connection that took nothing is dropped.
class BackgroundReader {
public:
    BackgroundReader() = default;
    ~BackgroundReader();
    BackgroundReader(const BackgroundReader&) = delete;
    BackgroundReader& operator=(const BackgroundReader&) = delete;
    // The connections to read, each by a name of its own; before Start.
    void Add(const QString& name, int descriptor);
    void Start();
    // The names of the connections not ended yet.
    QStringList Open() const;
    // What a connection has brought so far.
    QByteArray Received(const QString& name) const;

private:
    struct Connection {
        QString name;
        int descriptor = -1;
        QByteArray received;
        bool ended = false;
    };
    void Run();
    mutable std::mutex m_mutex;
    std::vector<Connection> m_connections;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
// A plain client socket (blocking) connected to `port` from 127.0.0.1, or from ::1 when `ipv6`,
// with a receive buffer of `receiveBuffer` bytes when it is set (the system raises it to its
// least); -1 when it cannot connect.
int ConnectRaw(quint16 port, bool ipv6 = false, int receiveBuffer = 0);
// Sends all the bytes on a blocking socket; false when the connection fails.
bool SendAll(int descriptor, const QByteArray& bytes);

// A "Document" request of the default mobiles' company with a wrong password, as a mobile sends
// it to a listening program or (`relay`) as the relay forwards it: its reply says which document
// was asked for, so it is as long as the DocumentNo, which begins with `tag`.
QByteArray DocumentRequest(const QString& mobileNo, const QString& tag, qsizetype documentNoLength, bool relay);
// The last lines of a log, each cut short: a log with lines of megabytes, for a message.
QString LastLinesShort(const QString& log);
// The text after the time and "|" of the last line of a text log.
QString LastLogLine(const QString& log);

// The real program, copied into an installation and run on the offscreen platform with its
// own per-user settings folder, its own temporary folder, its own lock folder (so its one-copy
// lock is its own), unattended message boxes, and a clock file the test can move.
class ServerProcess {
public:
    // `programFolder` replaces the installation's program folder (a wrong folder).
    explicit ServerProcess(const Installation& installation, const QString& programFolder = QString());
    // Another program of the installation (the log viewer), built at `binary`, in `programFolder`
    // instead of the installation's program folder (empty: the installation's).
    ServerProcess(const Installation& installation, const QString& binary, const QString& name,
                  const QString& programFolder = QString());
    ~ServerProcess();
    // Copies this process's settings store (the credentials) for the program, adds the
    // version address, and starts it.
    bool Start(const QString& versionBaseURL, const QStringList& arguments = {},
               const QProcessEnvironment& extra = QProcessEnvironment());
    // Waits until the text log holds `text`.
    bool WaitForLog(const QString& text, int timeoutMs = kPatienceMs) const;
    // Waits until the program says it starts accepting connections and then, when the settings
    // file names a port and the program runs in the installation's folder, until it listens there
    // itself (WaitListening with the time left): the line comes just before the listen, and the
    // caller talks to it next. `refused` tells whether it said it cannot listen there.
    bool WaitStarted(int timeoutMs = kPatienceMs, bool* refused = nullptr) const;
    // Waits until the program itself listens on `port` (seen in /proc, not by a connect that might
    // reach another process); false when it says it cannot listen there, or ends, or the time
    // passes. `refused` tells whether it said it cannot.
    bool WaitListening(quint16 port, int timeoutMs = kPatienceMs, bool* refused = nullptr) const;
    void SetClock(const QDateTime& now);
    // Ends the program at once, as a crash would.
    void Kill();
    // The program is started with these signals ignored, as a shell starts a background job
    // (SIGINT) or nohup starts a program (SIGHUP). Every other stop signal starts at its default.
    void IgnoreAtStart(const QList<int>& signalNumbers) { m_ignoredAtStart = signalNumbers; }
    // The program is started by this command with its own command line after it (a tracer such
    // as "strace -D", which leaves the program the process started, so its pid is the program's).
    void RunUnder(const QStringList& command) { m_wrapper = command; }
    QProcess& Process() { return m_process; }
    QString Output();
    // The program's temporary folder.
    QString TempFolder() const { return m_home.path() + QStringLiteral("/tmp"); }
    // The program's lock folder (CORVANTIS_LOCK_DIR), made for it with mode 0700.
    QString LockFolder() const { return m_home.path() + QStringLiteral("/lock"); }
    // The lock file of a running copy of the server (of the viewer when `viewer` is set).
    QString LockFile(bool viewer = false) const;

private:
    const Installation& m_installation;
    QString m_programFolder;
    QString m_binary;  // the program copied into the folder, and its name there
    QString m_name;
    QTemporaryDir m_home;
    QString m_clockFile;
    QProcess m_process;
    QByteArray m_output;
    QList<int> m_ignoredAtStart;
    QStringList m_wrapper;
    // The size of the newest log when the program was started: its refusals to listen come after.
    qint64 m_logSizeAtStart = 0;
};

// The real program on an installation of its own, set to listen on a reserved port with the
// default mobiles (Installation::ListeningSettings).
struct ListeningProgram {
    ListeningProgram();
    // Starts it and waits until it listens there itself; false when it does not. Should the port
    // be taken all the same (by a process that does not reserve its ports), the program is started
    // again on another one, written into the settings file as it stands; `port` follows.
    bool Start(const QString& versionBaseURL, const QProcessEnvironment& extra = QProcessEnvironment());
    // Starts it on its port with `holder`, a socket of the test, listening there first, and waits
    // until it says that it cannot listen. Empty when it came that far; otherwise what happened.
    QString StartOnHeldPort(QTcpServer& holder, const QString& versionBaseURL,
                            const QProcessEnvironment& extra = QProcessEnvironment());
    // Whether its text log and `output` (what it wrote, once it has ended) say that it cannot
    // listen on its port, the output in one line with where the port is set, as `said` expects
    // (nothing of the kind when it is false). Empty when they do; otherwise what they say.
    QString RefusalSaid(const QString& output, bool said) const;
    pid_t Pid() { return static_cast<pid_t>(server.Process().processId()); }

    Installation installation;
    // Held as long as the program may listen on it.
    fixtures::PortReservation reservation;
    quint16 port = 0;
    ServerProcess server;
};

// The real program in relay mode on an installation of its own, connecting out to a RawRelay
// in this process for `mobiles` (each with IMEI "IMEI-<its last digit>", allowed every company).
struct RelayProgram {
    explicit RelayProgram(const QStringList& mobiles, int relayReceiveBuffer = 0);
    // Starts it, answers the login of each mobile's connection with "Success" and waits until the
    // program says it is logged in for each; false when it does not come that far.
    bool Start(const QString& versionBaseURL, const QProcessEnvironment& extra = QProcessEnvironment());
    pid_t Pid() { return static_cast<pid_t>(server.Process().processId()); }
    // The relay's connection of a mobile (-1 before Start).
    int Connection(const QString& mobileNo) const { return connections.value(mobileNo, -1); }
    // A request as the relay forwards it for a mobile (with "<EOF>").
    static QByteArray Request(const QString& action, const QString& mobileNo, const QString& password = kPassword,
                              const QString& more = QString());

    QStringList mobiles;
    Installation installation;
    ServerProcess server;
    // Gone before the program is stopped: a stop then finds no reply waiting for the relay.
    RawRelay relay;
    QHash<QString, int> connections;
};

// Stops the program as a service manager does (SIGTERM); true when it ends with status 0. A
// program that has ended already is not signalled (its pid would be 0: the whole group).
bool StoppedGently(ServerProcess& server);

// --- the program as the system sees it (Linux /proc)

// Waits until the program has taken SIGINT and SIGTERM over (its handlers are in place), so that
// a signal sent then reaches the program rather than ending it where it stands.
bool WaitStopSignalsTaken(qint64 pid, int timeoutMs = 20000);

}  // namespace servertest
