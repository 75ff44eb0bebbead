/*
 * Builds and drives the server benchmarks on one thread. Prepare lays out a temporary installation
 * (company databases, stored credentials, version address, settings file) and reserves a port, and
 * StartProgram copies the server binary in, starts it and waits until its log and its socket show
 * it listening, moving to a new port when the old one is refused. Run starts `concurrency` Client
 * objects that share one Shared record (deadline, send limit, figures), each reconnecting from its
 * own close until the deadline or limit stops it. PrintLine turns the Result and the /proc figures
 * into one line. VersionServer answers the program's version lookup.
 */
#include "ServerBench.h"

#include "Fixtures.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "store/UserSettings.h"
#include "text/Ansi.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

namespace serverbench {

namespace {

// The first company database gets this name bare, the others a number after it: BENCHCO, BENCHCO1,
// BENCHCO2.
const QString kCompany = QStringLiteral("BENCHCO");

// CPU time of the calling thread only, so Run's clientCpuSeconds counts the client work done on
// this thread, not the server's.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What the clients of one run share: where the figures go and when to stop.
struct Shared {
    // All clients of a run add to this one Result; they run on the same event loop, so no locking
    // is needed.
    Result& result;
    QElapsedTimer clock;
    qint64 untilNs = 0;
    std::size_t limit = 0;  // requests to send; 0 for no limit
    // Counts connections begun, not replies received, so `limit` caps the requests sent.
    std::size_t sent = 0;
};

// One client: connect, send, read the reply, wait for the server's close, again.
class Client {
public:
    Client(quint16 port, QByteArray request, Shared& shared) : m_port(port), m_request(std::move(request)), m_shared(shared) {}
    std::function<void()> finished;

    void Start()
    {
        // Checked before every connection: once the deadline or the limit is reached the client
        // stops reconnecting and reports through `finished`, which Run counts down.
        if (m_shared.clock.nsecsElapsed() >= m_shared.untilNs || (m_shared.limit > 0 && m_shared.sent >= m_shared.limit)) {
            if (finished)
                finished();
            return;
        }
        ++m_shared.sent;
        m_reply.clear();
        m_replied = false;
        m_socket = std::make_unique<QTcpSocket>();
        QTcpSocket* socket = m_socket.get();
        // Latency runs from before the connect to the first "<EOF>" in the reply, so it includes
        // the connection setup but not the server's close.
        m_startNs = m_shared.clock.nsecsElapsed();
        QObject::connect(socket, &QTcpSocket::connected, socket, [this, socket] { socket->write(m_request); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_reply += socket->readAll();
            // m_replied stops a second count when more bytes arrive after "<EOF>"; a reply without
            // "\"Status\":1" still records its latency but also counts as a failure.
            if (!m_replied && m_reply.contains("<EOF>")) {
                m_replied = true;
                m_shared.result.latenciesMs.push_back((m_shared.clock.nsecsElapsed() - m_startNs) / 1.0e6);
                if (!m_reply.contains("\"Status\":1"))
                    ++m_shared.result.failures;
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { Next(); });
        // A remote close is left to the disconnected handler above; any other error moves on
        // through Next directly.
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                Next();
        });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

private:
    void Next()
    {
        // Next can be reached twice for one connection (disconnect and an error); the released
        // socket makes the second call return here.
        if (!m_socket)
            return;  // an error after the close already counted
        // A connection that ended before "<EOF>" arrived is a failure with no latency recorded.
        if (!m_replied)
            ++m_shared.result.failures;
        m_replied = true;
        // Cutting the socket's signals keeps late readyRead or error signals from reaching this
        // client; deleteLater is needed because this runs inside the socket's own signal.
        m_socket->disconnect();
        m_socket.release()->deleteLater();
        // The next request starts from the event loop after this handler returns, not recursively
        // inside it.
        QTimer::singleShot(0, [this] { Start(); });
    }

    quint16 m_port;
    QByteArray m_request;
    Shared& m_shared;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_reply;
    bool m_replied = false;
    qint64 m_startNs = 0;
};

// The newest text log of the program ("" when there is none).
QString LogText(const QString& programFolder)
{
    QDir logs(programFolder + QStringLiteral("/LogFiles"));
    // The last file in name order is read.
    const QStringList files = logs.entryList({QStringLiteral("Log_*.txt")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return {};
    QFile file(logs.filePath(files.last()));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

bool WaitForLog(const QString& programFolder, const QString& text, int timeoutMs, const QProcess& process)
{
    // qWaitFor also stops when the process exits; the second check then makes an exit without the
    // text, or a timeout, return false.
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning || LogText(programFolder).contains(text); },
                   timeoutMs)
           && LogText(programFolder).contains(text);
}

}  // namespace

QString MobileOf(int client)
{
    // Client 7 gives "98" followed by 00000007: "9800000007".
    return QStringLiteral("98%1").arg(client, 8, 10, QLatin1Char('0'));
}

QString ImeiOf(int client)
{
    return QStringLiteral("IMEI-%1").arg(client);
}

QByteArray LoginRequest(int client)
{
    return platform::ansi::Encode(QStringLiteral("{\"Action\":\"Login\",\"MobileNo\":\"%1\",\"IMEINo\":\"%2\"}<EOF>")
                                      .arg(MobileOf(client), ImeiOf(client)));
}

QByteArray CompanyListRequest(int client)
{
    return platform::ansi::Encode(
        QStringLiteral("{\"Action\":\"CompanyList\",\"MobileNo\":\"%1\",\"IMEINo\":\"%2\",\"UserID\":\"PEMO\",\"Password\":\"pemo\"}<EOF>")
            .arg(MobileOf(client), ImeiOf(client)));
}

// --- the version file ------------------------------------------------------------------------

VersionServer::VersionServer()
{
    // A failed listen is only printed; the object is still built.
    if (!fixtures::ListenReserved(m_server, QHostAddress::LocalHost, m_reservation))
        std::fprintf(stderr, "the version file cannot be served: %s\n", qPrintable(m_server.errorString()));
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // Any request whose bytes include a line end gets the same reply; the path is not
                // read. The reply carries Content-Length and Connection: close and the socket is
                // then closed.
                if (!socket->readAll().contains("\r\n"))
                    return;
                const QByteArray body = "AndroidVersion=2.1.2\r\niOSVersion=2.1.2\r\n";
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                              + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString VersionServer::BaseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// --- the clients -----------------------------------------------------------------------------

Result Run(quint16 port, int concurrency, bool login, double seconds, std::size_t requests)
{
    Result result;
    Shared shared{result, {}};
    shared.limit = requests;
    shared.untilNs = static_cast<qint64>(seconds * 1e9);
    const double cpuBefore = ThreadCpuSeconds();
    shared.clock.start();
    std::vector<std::unique_ptr<Client>> clients;
    QEventLoop loop;
    // `running` counts clients not yet stopped; the loop quits when the last one reports, so exec
    // returns only after every client has finished.
    int running = concurrency;
    for (int i = 0; i < concurrency; ++i) {
        // Client i sends as MobileOf(i), the same numbering WriteSettings gives the allowed
        // mobiles.
        clients.push_back(std::make_unique<Client>(port, login ? LoginRequest(i) : CompanyListRequest(i), shared));
        clients.back()->finished = [&] {
            if (--running == 0)
                loop.quit();
        };
    }
    for (auto& client : clients)
        client->Start();
    loop.exec();
    // Measured after the last client stops, so it can exceed `seconds` by the requests still in
    // flight at the deadline.
    result.seconds = shared.clock.nsecsElapsed() / 1e9;
    result.clientCpuSeconds = ThreadCpuSeconds() - cpuBefore;
    return result;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank by index p/100·n, cut to the last: with 200 values p=50 takes index 100, p=99
    // index 198, and p=100 gives 200, cut to 199, the maximum.
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * values.size()));
    return values[index];
}

double CpuSeconds(qint64 pid, qint64 thread)
{
    QFile file(thread > 0 ? QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(thread) : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    // The command name in parentheses may hold spaces, so fields are split after the last ")";
    // field 0 is then the state, and 11 and 12 are user and system time in clock ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double ResidentMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void PrintHeader()
{
    std::printf("%-26s %7s %9s %8s %9s %8s %8s %8s %9s %7s %7s %9s\n", "server / action", "clients", "requests", "failed",
                "req/s", "p50 ms", "p99 ms", "max ms", "CPU us/r", "x floor", "RSS MB", "main us/r");
    std::fflush(stdout);
}

double PrintLine(const char* label, int concurrency, const Result& result, double serverCpuSeconds, double floor,
                 double residentMiB, double servingCpuSeconds)
{
    const size_t count = result.latenciesMs.size();
    // The rate counts replies that reached "<EOF>", including those counted as failures, not
    // connections begun.
    const double rate = result.seconds > 0 ? count / result.seconds : 0;
    // floor below 0 gives "-", floor 0 gives 1.00, else rate/floor: 4000 req/s over a floor of
    // 8000 prints 0.50.
    const QByteArray share = floor < 0 ? QByteArray("-") : QByteArray::number(floor > 0 ? rate / floor : 1.0, 'f', 2);
    const QByteArray serving = servingCpuSeconds < 0 ? QByteArray("-")
                                                     : QByteArray::number(count ? servingCpuSeconds / count * 1e6 : 0.0, 'f', 0);
    std::printf("%-26s %7d %9zu %8d %9.0f %8.3f %8.3f %8.3f %9.0f %7s %7.0f %9s\n", label, concurrency, count, result.failures,
                rate, Percentile(result.latenciesMs, 50), Percentile(result.latenciesMs, 99),
                Percentile(result.latenciesMs, 100), count ? serverCpuSeconds / count * 1e6 : 0.0, share.constData(),
                residentMiB, serving.constData());
    std::fflush(stdout);
    return rate;
}

// --- the installation ------------------------------------------------------------------------

bool Installation::Prepare(int companies, int mobiles, const QString& versionURL, const QString& config, bool autoStart)
{
    const QString data = DataFolder();
    for (const QString& folder : {ProgramFolder(), data, config, m_root.path() + QStringLiteral("/tmp")})
        QDir().mkpath(folder);
    // This process's settings store is the program's: the credentials and the version address.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    try {
        for (int c = 0; c < companies; ++c) {
            fixtures::CompanyDatabase company(data, c == 0 ? kCompany : kCompany + QString::number(c));
            company.AddCompany();
            fixtures::UserRow user;
            user.UserID = QStringLiteral("PEMO");
            user.Password = QStringLiteral("pemo");
            user.IsSupervisor = true;
            company.AddUser(user);
        }
        // Any throw from building a database or storing credentials ends Prepare with false before
        // the settings are written.
        fixtures::StoreCredentials(data);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot build the company databases: %s\n", e.what());
        return false;
    }
    platform::store::SaveSetting(QStringLiteral("Tessarin"), QStringLiteral("frmMain"), QStringLiteral("CalderwickURL"),
                                 versionURL);
    // The port is reserved last; a zero port makes Prepare fail.
    m_reservation = fixtures::PortReservation();
    port = m_reservation.Port();
    m_mobiles = mobiles;
    WriteSettings(autoStart);
    return port != 0;
}

void Installation::WriteSettings(bool autoStart)
{
    m_autoStart = autoStart;
    fixtures::SettingsFile settings;
    settings.StaticIP = true;
    settings.LocalPort = QString::number(port);
    settings.CurrentYearOnly = false;
    settings.AutoStart = autoStart;
    for (int i = 0; i < m_mobiles; ++i)
        settings.Mobiles.append({MobileOf(i), ImeiOf(i), {}, false, QString()});
    fixtures::WriteSettingsFile(ProgramFolder(), settings);
}

bool Installation::StartProgram(const QString& binarySource)
{
    const QString binary = ProgramFolder() + QStringLiteral("/Corvantis");
    // QFile::copy does not overwrite, so a second StartProgram on the same installation fails
    // here.
    if (!QFile::copy(binarySource, binary)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(binarySource));
        return false;
    }
    QFile::setPermissions(binary, QFile::permissions(binary) | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("TMPDIR"), m_root.path() + QStringLiteral("/tmp"));
    // A one-copy lock of its own (the folder is the account's, 0700): the benchmark runs beside a
    // copy that the account runs.
    environment.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), m_root.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CORVANTIS_MESSAGE_BOXES"), QStringLiteral("log"));
    process.setProcessEnvironment(environment);
    // The program's stderr goes to the benchmark's stderr; its stdout stays with the QProcess.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bool started = false;
    const auto start = [&](bool* refused) {
        const auto refusals = [&] { return LogText(ProgramFolder()).count(fixtures::RefusalText(port)); };
        // Refusal lines already in the log are counted first, so only ones written by this start
        // count as a refusal.
        const qsizetype refusalsBefore = refusals();
        process.start(binary, {});
        // `started` lives outside the lambda so the final message can tell a program that never
        // started from one that started but did not listen.
        started = process.waitForStarted(kPatienceMs)
                  && WaitForLog(ProgramFolder(), QStringLiteral("|Start Accepting Connection"), kPatienceMs, process);
        if (!started)
            return false;
        // The line comes just before the listen: wait for the program's own listening socket, or
        // its word that it cannot listen.
        const bool listens = fixtures::WaitListensOrRefused(process.processId(), port, refusals, refusalsBefore,
                                                            [&] { return process.state() == QProcess::NotRunning; },
                                                            kPatienceMs, refused);
        return listens && !*refused;
    };
    const auto moveOn = [&] {
        std::fprintf(stderr, "port %u was taken; starting the server again on another one\n", unsigned(port));
        // The old process is killed before a new port is reserved, and the settings are rewritten
        // with the same AutoStart so the restart reads the new port.
        process.kill();
        process.waitForFinished(kPatienceMs);
        m_reservation = fixtures::PortReservation();
        port = m_reservation.Port();
        WriteSettings(m_autoStart);
        return true;
    };
    // Up to five attempts, calling moveOn between them.
    if (fixtures::StartOnReservedPort(5, start, moveOn))
        return true;
    std::fprintf(stderr, started ? "the server does not listen\n" : "the server did not start\n");
    return false;
}

bool Installation::Start(const QString& binarySource, int companies, int mobiles, const QString& versionURL,
                         const QString& config)
{
    // The program is started only when Prepare succeeded.
    return Prepare(companies, mobiles, versionURL, config, true) && StartProgram(binarySource);
}

Installation::~Installation()
{
    // The server is asked to stop and given up to 5 s; it is not killed afterwards.
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        process.waitForFinished(5000);
    }
}

QString Installation::ProgramFolder() const
{
    return m_root.path() + QStringLiteral("/CALDERWICK/Corvantis");
}

QString Installation::DataFolder() const
{
    return m_root.path() + QStringLiteral("/data");
}

qint64 Installation::LogRows() const
{
    try {
        platform::db::Connection connection;
        // The request log lives in the master database of the data folder.
        connection.Open(QStringLiteral("Server=sqlite:") + DataFolder() + QStringLiteral(";Database=master"));
        platform::db::Recordset recordset;
        recordset.Open(QStringLiteral("SELECT COUNT(*) FROM TessarinMobileLog"), connection);
        // An empty result also gives −1.
        const qint64 rows = recordset.IsEOF() ? -1 : recordset.Field(0).ToVariant().toLongLong();
        recordset.Close();
        connection.Close();
        return rows;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot read the request log: %s\n", e.what());
        return -1;
    }
}

}  // namespace serverbench
