/*
 * Runs the server program as a child process against a throwaway installation and talks to it over
 * loopback sockets. Installation builds a temporary program folder and data folder with two
 * company databases and stored credentials, then reads back what the program leaves behind:
 * settings, text logs, the request journal and the request log table. ServerProcess copies the
 * binary into the program folder, points its config, temp, lock and clock at private paths through
 * environment variables, and waits on its log lines; ListeningProgram and RelayProgram combine the
 * two for a program that listens on a reserved port or one that connects out to a relay the test
 * hosts. WireClient and Relay exchange "<EOF>"-terminated messages through Qt sockets driven by
 * the event loop, while RawRelay, BackgroundReader and the free descriptor helpers do so on plain
 * non-blocking descriptors. VersionServer answers each HTTP request with a fixed status and body.
 */
#include "ServerTestSupport.h"

#include "database/Connection.h"
#include "database/Recordset.h"
#include "json/Json.h"
#include "store/UserSettings.h"
#include "text/Ansi.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace servertest {

quint16 FreePort()
{
    return fixtures::ReservePort();
}

namespace {

// The log line the program writes once it accepts connections; WaitStarted looks for it with the
// log's "|" separator in front.
const QString kStartAccepting = QStringLiteral("Start Accepting Connection for mobile clients.");

// The local port of a settings file's text (0 when it has none).
quint16 SettingsPort(const QString& settingsText)
{
    // LocalPort is stored as a string, so a missing or non-numeric value converts to 0, which
    // WaitStarted takes as "no port to check".
    platform::JsonObject settings;
    settings.Load(settingsText);
    return static_cast<quint16>(settings.StringOf(QStringLiteral("LocalPort")).toUInt());
}

}  // namespace

// --- installation ------------------------------------------------------------------------------

Installation::Installation()
{
    // m_ok is only set at the end, so a temporary folder that could not be made leaves the
    // installation invalid and every Start refuses to run.
    if (!m_dir.isValid())
        return;
    // The program folder holds the settings file, the LogFiles folder and the copied binary; the
    // data folder holds the databases read by RequestLogRows.
    m_program = m_dir.path() + QStringLiteral("/CALDERWICK/Corvantis");
    m_data = m_dir.path() + QStringLiteral("/data");
    QDir().mkpath(m_program);
    QDir().mkpath(m_data);
    // Both companies get the same supervisor user with kUserID and kPassword, so requests with the
    // fixture credentials work against either folder.
    for (const QString& name : {kCompany, kOtherCompany}) {
        fixtures::CompanyDatabase company(m_data, name);
        fixtures::CompanyRow row;
        row.CompanyName = name == kCompany ? QStringLiteral("Test Company") : QStringLiteral("Other Company");
        company.AddCompany(row);
        fixtures::UserRow user;
        user.UserID = kUserID;
        user.Password = kPassword;
        user.IsSupervisor = true;
        user.UserName = QStringLiteral("Pemo");
        company.AddUser(user);
    }
    fixtures::StoreCredentials(m_data);
    m_ok = true;
}

fixtures::SettingsFile Installation::ListeningSettings(quint16 port)
{
    fixtures::SettingsFile settings;
    settings.StaticIP = true;
    settings.LocalPort = QString::number(port);
    settings.CurrentYearOnly = false;
    settings.AutoStart = true;
    // The three mobiles differ in whether an IMEI is stored, whether a company is listed and the
    // fourth flag, so each test can pick the case it needs.
    settings.Mobiles = {
        {QStringLiteral("9000000001"), QStringLiteral("IMEI-1"), {kCompany}, false, QString()},
        {QStringLiteral("9000000002"), QString(), {}, false, QString()},
        {QStringLiteral("9000000003"), QStringLiteral("IMEI-3"), {}, true, QString()},
    };
    return settings;
}

void Installation::WriteSettings(const fixtures::SettingsFile& settings)
{
    fixtures::WriteSettingsFile(m_program, settings);
}

QString Installation::SettingsPath() const
{
    // The file read by SettingsText and StoredIMEINo, and rewritten in place by ListeningProgram
    // when it moves to another port.
    return m_program + QStringLiteral("/TessarinMobileClientSettings.json");
}

QString Installation::SettingsText() const
{
    QFile file(SettingsPath());
    // An unreadable or absent file gives empty text, which SettingsPort turns into port 0.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString Installation::StoredIMEINo(const QString& mobileNo) const
{
    platform::JsonObject settings;
    settings.Load(SettingsText());
    // Each entry of Mobiles is itself an array whose element 0 is the mobile number and element 1
    // the IMEI.
    const platform::JsonArray mobiles = settings.ArrayOf(QStringLiteral("Mobiles"));
    for (int i = 0; i < mobiles.Size(); ++i)
        if (mobiles.ArrayAt(i).StringAt(0) == mobileNo)
            return mobiles.ArrayAt(i).StringAt(1);
    // A fixed marker rather than an empty string, so a test can tell a missing mobile from one
    // whose stored IMEI is empty.
    return QStringLiteral("(missing)");
}

namespace {
// The newest text log of a program folder ("" when there is none).
QString NewestLogPath(const QString& programFolder)
{
    const QDir logs(programFolder + QStringLiteral("/LogFiles"));
    // Sorting by name makes the last entry the newest only while log file names sort in the order
    // they were written.
    const QStringList files = logs.entryList({QStringLiteral("Log_*.txt")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : logs.filePath(files.last());
}
}  // namespace

QString Installation::NewestLogText() const
{
    return NewestLogTextFrom(0);
}

qint64 Installation::NewestLogSize() const
{
    // ServerProcess::Start records this size so that later reads from that offset see only lines
    // written by the current run.
    const QString path = NewestLogPath(m_program);
    return path.isEmpty() ? 0 : QFileInfo(path).size();
}

QString Installation::NewestLogTextFrom(qint64 offset) const
{
    const QString path = NewestLogPath(m_program);
    if (path.isEmpty())
        return {};
    QFile file(path);
    // A log that cannot be opened, or an offset the file cannot seek to, reads as empty text, the
    // same as having no log.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

std::vector<RequestJournal::Record> Installation::JournalRecords() const
{
    QFile file(JournalPath());
    // No journal file yet decodes to an empty list rather than an error.
    return file.open(QIODevice::ReadOnly) ? RequestJournal::Decode(file.readAll()) : std::vector<RequestJournal::Record>();
}

QList<QStringList> Installation::RequestLogRows() const
{
    QList<QStringList> rows;
    platform::db::Connection connection;
    // Reads the master database in the data folder; rows come back ordered by RequestID.
    connection.Open(QStringLiteral("Server=sqlite:") + m_data + QStringLiteral(";Database=master"));
    platform::db::Recordset recordset;
    recordset.Open(QStringLiteral("SELECT Action, MobileNo, UserID, DatabaseName, IPAddress, RequestJSON, "
                                  "ResponseDateTime, ResponseJSON FROM TessarinMobileLog ORDER BY RequestID"),
                   connection);
    while (!recordset.IsEOF()) {
        QStringList row;
        // The count matches the eight columns of the SELECT, so index 0 is Action and index 7 is
        // ResponseJSON in each row.
        for (int i = 0; i < 8; ++i)
            row << recordset.Field(i).ToVariant().toString();
        rows << row;
        recordset.MoveNext();
    }
    recordset.Close();
    connection.Close();
    return rows;
}

// --- wire client -------------------------------------------------------------------------------

WireClient::WireClient() : WireClient(new QTcpSocket) {}

WireClient::WireClient(QTcpSocket* adopted) : m_socket(adopted)
{
    // A socket from nextPendingConnection is a child of its QTcpServer; clearing the parent leaves
    // m_socket as the only owner, so the socket is not deleted a second time along with the
    // server.
    m_socket->setParent(nullptr);
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, m_socket.get(),
                     [this] { m_received += m_socket->readAll(); });
    // Bytes that arrived before the readyRead connection was made raise no new signal, so they are
    // taken here at once.
    if (m_socket->isOpen())
        m_received += m_socket->readAll();
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, m_socket.get(), [this] { m_closed = true; });
}

WireClient::~WireClient()
{
    // Signals are cut first so that abort's disconnected emission cannot run the lambdas, which
    // capture this, while the client is being destroyed.
    m_socket->disconnect();
    m_socket->abort();
}

bool WireClient::Connect(quint16 port, int timeoutMs)
{
    // Cleared so that a close seen on an earlier connection does not end this wait at once.
    m_closed = false;
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    // The wait ends on success, on a close, or when the socket falls back to unconnected after a
    // refusal; only the connected state counts as success, and a timeout also gives false.
    return QTest::qWaitFor([this] { return m_socket->state() == QAbstractSocket::ConnectedState || m_closed
                                           || m_socket->state() == QAbstractSocket::UnconnectedState; },
                           timeoutMs)
           && m_socket->state() == QAbstractSocket::ConnectedState;
}

void WireClient::Write(const QByteArray& bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

QString WireClient::ReadReply(int timeoutMs)
{
    // Uppercasing makes "<eof>" match as well; the index is valid in the original because toUpper
    // keeps the byte length.
    const auto markerAt = [this] { return m_received.toUpper().indexOf("<EOF>"); };
    (void)QTest::qWaitFor([&] { return markerAt() >= 0 || m_closed; }, timeoutMs);
    // Bytes not yet delivered through readyRead, for example after the peer closed, are drained
    // before searching.
    if (m_socket->isOpen())
        m_received += m_socket->readAll();
    const qsizetype at = markerAt();
    if (at < 0)
        return {};
    // The reply keeps its marker and the rest stays buffered: with "{a}<EOF>{b" the marker is at
    // 3, the reply is the first 8 bytes "{a}<EOF>" and "{b" waits for the next call. Without a
    // marker in time the result is empty and the partial data stays.
    const QByteArray reply = m_received.left(at + 5);
    m_received.remove(0, at + 5);
    return platform::ansi::Decode(reply);
}

bool WireClient::WaitClosed(int timeoutMs)
{
    (void)QTest::qWaitFor([this] { return m_closed || m_socket->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    // Either the disconnected signal or the socket state is enough to count as closed.
    return m_closed || m_socket->state() == QAbstractSocket::UnconnectedState;
}

bool WireClient::IsConnected() const
{
    return !m_closed && m_socket->state() == QAbstractSocket::ConnectedState;
}

QString Exchange(quint16 port, const QString& request, bool* closed)
{
    // A fresh client per call: connect, send the request in the ANSI encoding, read one reply,
    // then wait for the server to close. A failed connect returns empty text and leaves *closed
    // untouched.
    WireClient client;
    if (!client.Connect(port))
        return {};
    client.Write(platform::ansi::Encode(request));
    const QString reply = client.ReadReply();
    const bool wasClosed = client.WaitClosed();
    if (closed)
        *closed = wasClosed;
    return reply;
}

QString LoginText(const QString& mobileNo, const QString& imeiNo)
{
    // Values go into the JSON verbatim, so a quote or backslash in them would break the request.
    return QStringLiteral("{\"Action\":\"Login\",\"MobileNo\":\"%1\",\"IMEINo\":\"%2\"}<EOF>").arg(mobileNo, imeiNo);
}

QString RequestText(const QString& action, const QString& mobileNo, const QString& imeiNo, const QString& folderName)
{
    // Every request carries the fixture credentials kUserID and kPassword; only action, mobile,
    // IMEI and folder vary.
    return QStringLiteral("{\"Action\":\"%1\",\"MobileNo\":\"%2\",\"IMEINo\":\"%3\",\"UserID\":\"%4\",\"Password\":\"%5\","
                          "\"FolderName\":\"%6\"}<EOF>")
        .arg(action, mobileNo, imeiNo, kUserID, kPassword, folderName);
}

QString Member(const QString& reply, const QString& name)
{
    platform::JsonObject object;
    object.Load(reply);
    // Gives the string member as StringOf returns it; Relay and RawRelay use it to match a
    // connection's login by MobileNo.
    return object.StringOf(name);
}

// --- version server ----------------------------------------------------------------------------

VersionServer::VersionServer()
{
    // A failed listen is only warned about, so the test sees the failure later when the program
    // cannot reach the server.
    if (!fixtures::ListenReserved(m_server, QHostAddress::LocalHost, m_reservation))
        qWarning("cannot listen on loopback: %s", qPrintable(m_server.errorString()));
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // One header buffer per connection, freed together with the socket when the peer
            // disconnects.
            auto* buffer = new QByteArray;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // The request is answered once the header block ends; any request body is ignored.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                ++requests;
                // lastPath is the second space-separated token of the request line, e.g. "GET /v/x
                // HTTP/1.1" gives "/v/x".
                lastPath = QString::fromLatin1(buffer->split(' ').value(1));
                buffer->clear();
                // Any status other than 200 carries the reason "Not Found"; the connection is
                // closed after each answer, so every request needs a new connection.
                const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
                                        + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                                        + "\r\nConnection: close\r\n\r\n";
                socket->write(head + body);
                socket->disconnectFromHost();
            });
        }
    });
}

QString VersionServer::BaseURL() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(Port());
}

void PointVersionURL(const QString& baseURL)
{
    // Saves the URL in the user's own settings store; ServerProcess::Start copies that store for
    // the program and then sets this same key in its copy.
    platform::store::SaveSetting(QStringLiteral("Tessarin"), QStringLiteral("frmMain"), QStringLiteral("CalderwickURL"),
                                 baseURL);
}

// --- relay -------------------------------------------------------------------------------------

Relay::Relay()
{
    if (!fixtures::ListenReserved(m_server, QHostAddress::LocalHost, m_reservation))
        qWarning("cannot listen on loopback: %s", qPrintable(m_server.errorString()));
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // m_clients and m_logins grow together, so index i of one always belongs to index i of
            // the other; the login slot stays empty until ConnectionOf reads it.
            m_clients.push_back(std::make_unique<WireClient>(socket));
            m_logins << QString();
        }
    });
}

Relay::~Relay() = default;

bool Relay::WaitConnections(int count, int timeoutMs)
{
    // Waits until at least count connections were accepted, running the event loop so
    // newConnection can fire.
    return QTest::qWaitFor([&] { return ConnectionCount() >= count; }, timeoutMs);
}

WireClient* Relay::ConnectionOf(const QString& mobileNo, QString* loginText)
{
    // Each connection's first message is read lazily and cached as its login; a read that timed
    // out leaves the slot empty to retry next call. Every earlier connection's login is read, each
    // waiting up to kPatienceMs, before a later one can match.
    for (int i = 0; i < ConnectionCount(); ++i) {
        if (m_logins.at(i).isEmpty())
            m_logins[i] = m_clients.at(i)->ReadReply(kPatienceMs);
        if (Member(m_logins.at(i), QStringLiteral("MobileNo")) == mobileNo) {
            if (loginText)
                *loginText = m_logins.at(i);
            return m_clients.at(i).get();
        }
    }
    return nullptr;
}

// --- a relay of plain descriptors ----------------------------------------------------------------

RawRelay::RawRelay(int receiveBuffer)
{
    // RawRelay is itself the QTcpServer, so incomingConnection below receives the raw descriptors.
    // A receiveBuffer of 0 or less keeps the system default.
    if (!fixtures::ListenReserved(*this, QHostAddress::LocalHost, m_reservation))
        qWarning("cannot listen on loopback: %s", qPrintable(errorString()));
    // The connections taken in inherit the listening socket's receive buffer.
    if (receiveBuffer > 0 && isListening())
        ::setsockopt(static_cast<int>(socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
}

RawRelay::~RawRelay()
{
    // The descriptors never get a QTcpSocket, so RawRelay owns them and closes each one here.
    for (const int descriptor : m_connections)
        ::close(descriptor);
}

void RawRelay::incomingConnection(qintptr descriptor)
{
    const int fd = static_cast<int>(descriptor);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_connections.push_back(fd);
    m_logins << QString();
}

bool RawRelay::WaitConnections(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return int(m_connections.size()) >= count; }, timeoutMs);
}

int RawRelay::ConnectionOf(const QString& mobileNo)
{
    for (qsizetype i = 0; i < qsizetype(m_connections.size()); ++i) {
        if (m_logins.at(i).isEmpty()) {
            // The login is all the program sends before it is answered.
            bool closed = false;
            // Decoded as Latin-1; a connection that sends no "<EOF>" before ReadUntil's timeout
            // keeps an empty slot and is read again next call. No match gives -1.
            const QByteArray login = ReadUntil(m_connections[size_t(i)], [](const QByteArray& got) { return got.endsWith("<EOF>"); },
                                               &closed);
            m_logins[i] = QString::fromLatin1(login);
        }
        if (Member(m_logins.at(i), QStringLiteral("MobileNo")) == mobileNo)
            return m_connections[size_t(i)];
    }
    return -1;
}

bool WriteWhole(int descriptor, const QByteArray& bytes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE;
        // MSG_DONTWAIT keeps each call from blocking even on a blocking descriptor.
        const ssize_t n = ::send(descriptor, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        // Only a real error fails at once; a full buffer or interruption falls through to the time
        // check and a wait.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // The time limit counts from the first send, so a slow but steady transfer can also run
        // out of time.
        if (clock.elapsed() > timeoutMs)
            return false;
        // Waits up to 20 ms for room to write, then runs the event loop so test-side Qt servers
        // keep working while this call spins.
        pollfd watch{descriptor, POLLOUT, 0};
        ::poll(&watch, 1, 20);
        QCoreApplication::processEvents();
    }
    return true;
}

QByteArray ReadWaiting(int descriptor, bool* closed, qsizetype limit)
{
    Ending ending = Ending::Open;
    const QByteArray received = ReadWaitingTo(descriptor, &ending, limit);
    *closed = ending != Ending::Open;  // the end of the peer's data, or a reset
    return received;
}

QByteArray ReadUntil(int descriptor, const std::function<bool(const QByteArray&)>& enough, bool* closed, int timeoutMs)
{
    QByteArray received;
    *closed = false;
    QElapsedTimer clock;
    clock.start();
    // The predicate sees the whole buffer so far; since each pass drains everything waiting, the
    // result can hold more than the predicate needed. On timeout whatever arrived is returned.
    while (!enough(received) && !*closed && clock.elapsed() < timeoutMs) {
        pollfd watch{descriptor, POLLIN, 0};
        ::poll(&watch, 1, 20);
        received += ReadWaiting(descriptor, closed);
        QCoreApplication::processEvents();
    }
    return received;
}

QStringList TakeReplies(QByteArray& received)
{
    QStringList replies;
    qsizetype from = 0;
    // Unlike ReadReply, the marker match is case-sensitive. With "A<EOF>B<EOF>C" the result is
    // "A<EOF>" and "B<EOF>", and received keeps "C".
    for (qsizetype at = received.indexOf("<EOF>"); at >= 0; at = received.indexOf("<EOF>", from)) {
        replies << QString::fromLatin1(received.mid(from, at + 5 - from));
        from = at + 5;
    }
    received.remove(0, from);
    return replies;
}

BackgroundReader::~BackgroundReader()
{
    // Run checks the flag once per pass, so the join waits at most about one 50 ms poll plus the
    // reads that follow.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundReader::Add(const QString& name, int descriptor)
{
    // Add takes no lock, so it belongs before Start, while no thread reads the list.
    m_connections.push_back({name, descriptor, {}, false});
}

void BackgroundReader::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void BackgroundReader::Run()
{
    // Each pass gathers the open descriptors under the lock, polls them without it for up to 50
    // ms, then drains every open connection under the lock.
    while (!m_stop) {
        std::vector<pollfd> watches;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (const Connection& connection : m_connections)
                if (!connection.ended)
                    watches.push_back({connection.descriptor, POLLIN, 0});
        }
        // Once every connection has ended the thread returns by itself; the destructor still joins
        // it.
        if (watches.empty())
            return;
        ::poll(watches.data(), nfds_t(watches.size()), 50);
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (Connection& connection : m_connections) {
            if (connection.ended)
                continue;
            bool ended = false;
            // Reads use MSG_DONTWAIT, so draining a connection with no data never blocks while the
            // lock is held.
            connection.received += ReadWaiting(connection.descriptor, &ended);
            connection.ended = ended;
        }
    }
}

QStringList BackgroundReader::Open() const
{
    // A snapshot taken under the lock; connections leave it once Run sees an orderly close or a
    // reset.
    const std::lock_guard<std::mutex> lock(m_mutex);
    QStringList open;
    for (const Connection& connection : m_connections)
        if (!connection.ended)
            open << connection.name;
    return open;
}

QByteArray BackgroundReader::Received(const QString& name) const
{
    // Returns a copy of everything received so far, or empty for a name never added.
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const Connection& connection : m_connections)
        if (connection.name == name)
            return connection.received;
    return {};
}

int ConnectRaw(quint16 port, bool ipv6, int receiveBuffer)
{
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before connect, because the receive buffer size affects the window offered during the
    // handshake.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_loopback;
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    }
    // A blocking connect to the loopback address; a failure closes the descriptor and gives -1,
    // otherwise the caller owns the descriptor.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // A blocking send that fails on any error or on a zero-byte result, without retrying after
        // EINTR.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QString LastLinesShort(const QString& log)
{
    QStringList lines = log.split(QStringLiteral("\r\n"));
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - 40));
    for (QString& line : lines)
        if (line.size() > 200)
            line = line.left(200) + QStringLiteral("...");
    return lines.join(QStringLiteral("\n"));
}

QString LastLogLine(const QString& log)
{
    const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Empty lines are skipped; the result is everything after the first "|", e.g. "t|Started|x"
    // gives "Started|x".
    return lines.isEmpty() ? QString() : lines.last().section(QLatin1Char('|'), 1);
}

QByteArray DocumentRequest(const QString& mobileNo, const QString& tag, qsizetype documentNoLength, bool relay)
{
    // DocumentNo is the tag padded with '7' up to documentNoLength, e.g. tag "AB" and length 5
    // give "AB777".
    const QString more = QStringLiteral(",\"DocumentYear\":\"2024\",\"BranchCode\":\"01\",\"DocumentType\":\"SI\",\"DocumentNo\":\"")
                         + tag + QString(documentNoLength - tag.size(), QLatin1Char('7')) + QLatin1Char('"');
    // The relay form goes through RelayProgram::Request, with no IMEI and kCompany as folder; the
    // direct form carries fixed values. Both use the password "wrong".
    if (relay)
        return RelayProgram::Request(QStringLiteral("Document"), mobileNo, QStringLiteral("wrong"), more);
    return QStringLiteral("{\"Action\":\"Document\",\"MobileNo\":\"%1\",\"IMEINo\":\"IMEI-1\",\"UserID\":\"PEMO\","
                          "\"Password\":\"wrong\",\"FolderName\":\"TESTCO\"%2}<EOF>")
        .arg(mobileNo, more)
        .toLatin1();
}

QByteArray ReadSteadily(int fd, qsizetype perStep, int stepMs, bool* closed, int timeoutMs)
{
    QByteArray received;
    *closed = false;
    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    // Stops on a trailing "<EOF>", a close or the timeout, returning what was read.
    while (!received.endsWith("<EOF>") && !*closed && clock.elapsed() < timeoutMs) {
        // Steps are scheduled from the start time, so delays do not add up: with stepMs 100 the
        // reads happen about 100, 200 and 300 ms in, each taking at most perStep bytes to keep the
        // throttled reader slow.
        next += stepMs;
        QTest::qWait(int(std::max<qint64>(0, next - clock.elapsed())));
        received += ReadWaiting(fd, closed, perStep);
    }
    return received;
}

QByteArray ReadWaitingTo(int descriptor, Ending* ending, qsizetype limit)
{
    QByteArray received;
    char buffer[65536];
    // A limit of 0 or less means no limit; otherwise each read asks only for what is left, e.g.
    // limit 100000 asks for 65536 and then 34464.
    while (limit <= 0 || received.size() < limit) {
        const size_t want = limit <= 0 ? sizeof buffer : std::min<size_t>(sizeof buffer, size_t(limit - received.size()));
        const ssize_t n = ::recv(descriptor, buffer, want, MSG_DONTWAIT);
        if (n > 0) {
            received.append(buffer, n);
            continue;
        }
        // ending changes only on an orderly end (a zero read) or a hard error; an empty queue or
        // interruption, or reaching the limit, leaves it as it was, and data read before the end
        // is still returned.
        if (n == 0)
            *ending = Ending::Orderly;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            *ending = Ending::Reset;
        break;
    }
    return received;
}

// --- the program -------------------------------------------------------------------------------

ServerProcess::ServerProcess(const Installation& installation, const QString& programFolder)
    : m_installation(installation), m_programFolder(programFolder.isEmpty() ? installation.ProgramFolder() : programFolder),
      m_binary(QStringLiteral(CORVANTIS_BINARY)), m_name(QStringLiteral("Corvantis"))
{
    // The clock file lives in the private home folder; its path reaches the program through
    // CORVANTIS_CLOCK_FILE and SetClock writes it.
    m_clockFile = m_home.path() + QStringLiteral("/clock.txt");
    // The lock folder is created readable, writable and enterable by the owner only.
    QDir().mkdir(LockFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Merged channels put stdout and stderr in one stream, so m_output holds both in the order
    // they arrived.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { m_output += m_process.readAll(); });
}

ServerProcess::ServerProcess(const Installation& installation, const QString& binary, const QString& name,
                             const QString& programFolder)
    : ServerProcess(installation, programFolder)
{
    // Delegates for folders and process setup, then replaces the binary and the name it is copied
    // to.
    m_binary = binary;
    m_name = name;
}

QString ServerProcess::LockFile(bool viewer) const
{
    return LockFolder() + (viewer ? QStringLiteral("/TessarinMobileLog.lock") : QStringLiteral("/TessarinMobileClient.lock"));
}

ServerProcess::~ServerProcess()
{
    // Asks the program to stop first and only kills it if it has not ended within 3 seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool ServerProcess::Start(const QString& versionBaseURL, const QStringList& arguments, const QProcessEnvironment& extra)
{
    const QString program = m_programFolder + QLatin1Char('/') + m_name;
    // The binary is copied only when nothing of that name exists yet, so a later Start reuses an
    // earlier copy instead of copying again.
    if (!QFileInfo::exists(program)) {
        if (!QFile::copy(m_binary, program))
            return false;
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    const QString config = m_home.path() + QStringLiteral("/config");
    const QString storeFolder = config + QStringLiteral("/VB and VBA Program Settings");
    QDir().mkpath(storeFolder);
    const QString store = storeFolder + QStringLiteral("/Tessarin.ini");
    // A fresh copy of the user's store on each start, with the version URL set in it, so the
    // program reads a private store under XDG_CONFIG_HOME; the block closes QSettings before the
    // program can read the file.
    QFile::remove(store);
    QFile::copy(platform::store::Location(QStringLiteral("Tessarin")), store);
    {
        QSettings settings(store, QSettings::IniFormat);
        settings.setValue(QStringLiteral("frmMain/CalderwickURL"), versionBaseURL);
        settings.sync();
    }
    const QString temp = TempFolder();
    QDir().mkpath(temp);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("TMPDIR"), temp);
    // The account's own lock folder is shared by every test, and by a copy a developer runs.
    environment.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), LockFolder());
    // The offscreen platform lets the program run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CORVANTIS_MESSAGE_BOXES"), QStringLiteral("log"));
    environment.insert(QStringLiteral("CORVANTIS_CLOCK_FILE"), m_clockFile);
    // Extra variables go in last, so they override any of the values set above.
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_programFolder);
    // The stop signals reach the program whatever this process was started with (a test run in
    // the background of a script ignores Ctrl+C, and so would its children).
    const std::function<void()> before = m_process.childProcessModifier();
    const QList<int> ignored = m_ignoredAtStart;
    // The list is copied into the lambda because the modifier runs in the child after fork;
    // signals in m_ignoredAtStart stay ignored, the others go back to default, and any earlier
    // modifier still runs after.
    m_process.setChildProcessModifier([before, ignored] {
        for (const int number : {SIGINT, SIGTERM, SIGHUP})
            ::signal(number, ignored.contains(number) ? SIG_IGN : SIG_DFL);
        if (before)
            before();
    });
    // Taken before the start so that WaitListening counts only refusal lines written by this run.
    m_logSizeAtStart = m_installation.NewestLogSize();
    // With a wrapper, its first element is the command and the rest go before the program, e.g.
    // {"env", "A=1"} starts "env A=1 <program> <arguments>".
    if (m_wrapper.isEmpty())
        m_process.start(program, arguments);
    else
        m_process.start(m_wrapper.first(), m_wrapper.mid(1) + QStringList{program} + arguments);
    return m_process.waitForStarted(kPatienceMs);
}

bool ServerProcess::WaitForLog(const QString& text, int timeoutMs) const
{
    // The wait ends early if the process exits, but the result is true only if the text reached
    // the log.
    return QTest::qWaitFor([&] { return m_installation.NewestLogText().contains(text)
                                        || m_process.state() == QProcess::NotRunning; },
                           timeoutMs)
           && m_installation.NewestLogText().contains(text);
}

bool ServerProcess::WaitStarted(int timeoutMs, bool* refused) const
{
    QElapsedTimer clock;
    clock.start();
    const bool said = WaitForLog(QStringLiteral("|") + kStartAccepting, timeoutMs);
    // The port is checked only when the program runs from the installation's own folder, whose
    // settings file it reads.
    const quint16 port = m_programFolder == m_installation.ProgramFolder() ? SettingsPort(m_installation.SettingsText()) : 0;
    if (!port) {
        if (refused)
            *refused = false;
        return said;
    }
    // Without the line, one look tells whether it said it cannot listen instead.
    return WaitListening(port, said ? std::max<qint64>(timeoutMs - clock.elapsed(), 1000) : 0, refused) && said;
}

bool ServerProcess::WaitListening(quint16 port, int timeoutMs, bool* refused) const
{
    // The third argument counts refusal lines written since this start; the fifth stops the wait
    // once the process has exited.
    return fixtures::WaitListensOrRefused(
        m_process.processId(), port,
        [&] { return m_installation.NewestLogTextFrom(m_logSizeAtStart).count(fixtures::RefusalText(port)); }, 0,
        [&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs, refused);
}

void ServerProcess::SetClock(const QDateTime& now)
{
    QFile file(m_clockFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(now.toString(Qt::ISODate).toLatin1() + "\n");
}

void ServerProcess::Kill()
{
    // Waits for the process to end so the port and log are released before a retry.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString ServerProcess::Output()
{
    // Takes any output not yet delivered through readyRead before returning the whole.
    m_output += m_process.readAll();
    return QString::fromLocal8Bit(m_output);
}

// --- a listening program ------------------------------------------------------------------------

ListeningProgram::ListeningProgram() : port(reservation.Port()), server(installation)
{
    // The settings are written at once, so a plain Start uses the reserved port.
    installation.WriteSettings(Installation::ListeningSettings(port));
}

bool ListeningProgram::Start(const QString& versionBaseURL, const QProcessEnvironment& extra)
{
    if (!installation.IsValid())
        return false;
    // What the log holds before a start, so that a start given up leaves no line of its own.
    const QDir logs(installation.ProgramFolder() + QStringLiteral("/LogFiles"));
    QStringList logsBefore;
    QString newestBefore;
    qint64 newestSize = 0;
    bool started = false;
    // Each attempt first records the log files and the newest one's size, so moveOn can undo what
    // this attempt wrote.
    const auto start = [&](bool* refused) {
        logsBefore = logs.entryList({QStringLiteral("Log_*.txt")}, QDir::Files, QDir::Name);
        newestBefore = logsBefore.isEmpty() ? QString() : logs.filePath(logsBefore.last());
        newestSize = newestBefore.isEmpty() ? 0 : QFileInfo(newestBefore).size();
        started = server.Start(versionBaseURL, {}, extra);
        return started && server.WaitStarted(kPatienceMs, refused);
    };
    const auto moveOn = [&] {
        // Another process listens there: once more on another port.
        qWarning("port %u was taken; starting again on another one", unsigned(port));
        server.Kill();
        for (const QString& name : logs.entryList({QStringLiteral("Log_*.txt")}, QDir::Files, QDir::Name)) {
            const QString path = logs.filePath(name);
            // The log that was newest before is cut back to its old size and logs created by the
            // attempt are deleted, leaving the folder as it was.
            if (path == newestBefore)
                QFile::resize(path, newestSize);
            else if (!logsBefore.contains(name))
                QFile::remove(path);
        }
        fixtures::PortReservation next;
        QString text = installation.SettingsText();
        // Rewrites only the LocalPort value, e.g. "LocalPort": "5000" becomes "LocalPort": "5001";
        // without a match the text stays unchanged.
        text.replace(QRegularExpression(QStringLiteral("(\"LocalPort\"\\s*:\\s*\")%1\"").arg(port)),
                     QStringLiteral("\\1%1\"").arg(next.Port()));
        QFile file(installation.SettingsPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
            return false;
        file.close();
        // The new reservation replaces the old one only once the settings file has been written.
        reservation = std::move(next);
        port = reservation.Port();
        return true;
    };
    if (fixtures::StartOnReservedPort(5, start, moveOn))
        return true;
    // The program's output is shown only when a process actually ran.
    if (started)
        qWarning("%s", qPrintable(server.Output()));
    return false;
}

QString ListeningProgram::StartOnHeldPort(QTcpServer& holder, const QString& versionBaseURL,
                                          const QProcessEnvironment& extra)
{
    // The test listens on the port first, on every address, so the program finds it taken. An
    // empty result means the program reported the refusal as expected.
    if (!installation.IsValid() || !fixtures::ListenReserved(holder, QHostAddress::Any, reservation))
        return QStringLiteral("the test could not listen on the program's port first");
    port = holder.serverPort();
    installation.WriteSettings(Installation::ListeningSettings(port));
    if (!server.Start(versionBaseURL, {}, extra))
        return QStringLiteral("the program did not start");
    bool refused = false;
    // Reporting a start, or failing without a refusal line, both count as failure.
    if (server.WaitStarted(kPatienceMs, &refused) || !refused)
        return QStringLiteral("the program did not say that it cannot listen:\n") + server.Output();
    return {};
}

QString ListeningProgram::RefusalSaid(const QString& output, bool said) const
{
    const QString refusal = fixtures::RefusalText(port);
    const QString log = installation.NewestLogText();
    // The log and the program's output must each agree with said; the output form is the log text
    // without its leading "|".
    if (log.contains(refusal) != said)
        return QStringLiteral("the text log %1 that the program cannot listen:\n").arg(said ? "does not say" : "says")
               + LastLinesShort(log);
    const QString onOutput = refusal.mid(1);  // after the log's "|"
    if (output.contains(onOutput) != said)
        return QStringLiteral("the output %1 that the program cannot listen:\n").arg(said ? "does not say" : "says") + output;
    if (!said)
        return {};
    // The rest of the line after the refusal text must begin with the in-use sentence and name the
    // settings file holding LocalPort.
    const QString line = output.section(onOutput, 1).section(QLatin1Char('\n'), 0, 0);
    if (!output.contains(QStringLiteral("Event: Tessarin Mobile SQL Client")) ||
        !line.startsWith(QStringLiteral("The bound address is already in use / ")) ||
        !line.contains(QStringLiteral("\"LocalPort\" in ") + installation.SettingsPath()))
        return QStringLiteral("the output does not say it as an event with where the port is set:\n") + output;
    return {};
}

// --- a relay program ------------------------------------------------------------------------------

RelayProgram::RelayProgram(const QStringList& mobiles_, int relayReceiveBuffer)
    : mobiles(mobiles_), server(installation), relay(relayReceiveBuffer)
{
    fixtures::SettingsFile settings;
    // Without a static IP the program connects out to the relay at RemoteIP and RemotePort; its
    // LocalPort is a free port.
    settings.StaticIP = false;
    settings.LocalPort = QString::number(FreePort());
    settings.RemoteIP = QStringLiteral("127.0.0.1");
    settings.RemotePort = QString::number(relay.Port());
    settings.DongleNo = QStringLiteral("D-4711");
    settings.CurrentYearOnly = false;
    settings.AutoStart = true;
    for (const QString& mobile : mobiles)
        settings.Mobiles << fixtures::MobileEntry{mobile, QStringLiteral("IMEI-") + mobile.right(1), {}, false, QString()};
    installation.WriteSettings(settings);
}

bool RelayProgram::Start(const QString& versionBaseURL, const QProcessEnvironment& extra)
{
    if (!installation.IsValid() || !server.Start(versionBaseURL, {}, extra))
        return false;
    // Waits for one connection per mobile; the program's output is shown when they do not arrive.
    if (!relay.WaitConnections(int(mobiles.size()))) {
        qWarning("%s", qPrintable(server.Output()));
        return false;
    }
    for (const QString& mobile : mobiles) {
        // Each connection is found by its login, then answered with a success message; the
        // descriptor is kept under the mobile's number.
        const int connection = relay.ConnectionOf(mobile);
        const QByteArray answer = "{\"Action\":\"Login\",\"MobileNo\":\"" + mobile.toLatin1()
                                  + "\",\"Status\":1,\"Message\":\"Success\"}<EOF>";
        if (connection < 0 || !WriteWhole(connection, answer))
            return false;
        connections.insert(mobile, connection);
    }
    for (const QString& mobile : mobiles)
        if (!server.WaitForLog(QStringLiteral("|Login to Server Successful for Mobile No.") + mobile + QLatin1Char(' ')))
            return false;
    return true;
}

QByteArray RelayProgram::Request(const QString& action, const QString& mobileNo, const QString& password, const QString& more)
{
    // Unlike RequestText, there is no IMEINo, and the folder is always kCompany.
    return QStringLiteral("{\"Action\":\"%1\",\"MobileNo\":\"%2\",\"UserID\":\"%3\",\"Password\":\"%4\",\"FolderName\":\"%5\"%6}<EOF>")
        .arg(action, mobileNo, kUserID, password, kCompany, more)
        .toLatin1();
}

// --- the program as the system sees it ----------------------------------------------------------

namespace {
// The value of one "Name:" line of /proc/<pid>/status ("" when there is none).
QString StatusLine(qint64 pid, const QString& name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes the text after "Name:" and trims it, e.g. "SigCgt:\t0000000000004002" gives
    // "0000000000004002".
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name.toLatin1() + ':'))
            return QString::fromLatin1(line.mid(name.size() + 1)).trimmed();
    return {};
}
}  // namespace

bool StoppedGently(ServerProcess& server)
{
    QProcess& process = server.Process();
    const qint64 pid = process.processId();
    // Sends SIGTERM straight to the process id rather than through QProcess; success needs a
    // normal exit with code 0 within kPatienceMs.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0 && process.waitForFinished(kPatienceMs)
           && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool WaitStopSignalsTaken(qint64 pid, int timeoutMs)
{
    const auto taken = [pid] {
        bool ok = false;
        // SigCgt is a hex mask of the signals with handlers, where bit n-1 stands for signal n.
        const quint64 mask = StatusLine(pid, QStringLiteral("SigCgt")).toULongLong(&ok, 16);
        // With SIGINT 2 and SIGTERM 15 this is bit 1 plus bit 14, 0x4002; both handlers must be in
        // place before a test sends a stop signal, or the default action would end the program.
        const quint64 wanted = (quint64(1) << (SIGINT - 1)) | (quint64(1) << (SIGTERM - 1));
        return ok && (mask & wanted) == wanted;
    };
    return QTest::qWaitFor(taken, timeoutMs);
}

}  // namespace servertest
