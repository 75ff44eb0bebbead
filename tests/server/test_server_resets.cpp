// The real program against clients that leave abruptly: a connection reset (SO_LINGER 0) at
// every stage of a request, and a half-close. The caller's address is the one it connected
// from whatever the peer does afterwards: the address block holds, and every handled request
// has its request-log row with that address. And against clients that stay but stop reading
// their reply, that read it slowly, and a relay that goes on sending requests without reading.
#include "ServerTestSupport.h"

#include "text/Ansi.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QElapsedTimer>
#include <QTest>

#include <csignal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace servertest;

namespace {
const QString kMobile1 = QStringLiteral("9000000001");
const QString kMobile2 = QStringLiteral("9000000002");  // no IMEI yet
const QString kLoopback = QStringLiteral("127.0.0.1");
constexpr int kResetClients = 30;

// Closes with a reset instead of the orderly close: whatever the peer has not read is dropped.
void Reset(int fd)
{
    const linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

QStringList LinesWith(const QString& log, const QString& text)
{
    QStringList found;
    for (const QString& line : log.split(QStringLiteral("\r\n")))
        if (line.contains(text))
            found << line;
    return found;
}

// How a client leaves its connection.
enum class Leaving { ResetBeforeSending, ResetInMidRequest, ResetAfterRequest, ResetWhileReplied, HalfCloseAfterRequest };
}  // namespace

class ServerResetTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;
    // Without a block list; the tests after the blocked one share it.
    std::unique_ptr<ListeningProgram> m_open;

    // Waits until every connection of the log text since `from` has been taken or refused and
    // every one taken has been closed; `connections` is how many came.
    bool WaitSettled(const Installation& installation, qint64 from, int connections, int timeoutMs = kPatienceMs)
    {
        return QTest::qWaitFor([&] {
            const QString log = installation.NewestLogTextFrom(from);
            return log.count(QStringLiteral("|Connection Request ")) >= connections
                   && log.count(QStringLiteral("|Closing Connection for Mobile No."))
                          >= log.count(QStringLiteral("|Connection Request Accepted"));
        }, timeoutMs);
    }

    // The callers' addresses of the requests the log since `from` shows handled, in order. Each
    // has its request-log row with that address, beyond the first `rowsBefore` rows, and a data
    // request answered has its answer there.
    QStringList CheckHandledRequestsHaveRows(qint64 from, int rowsBefore)
    {
        const QString log = m_open->installation.NewestLogTextFrom(from);
        const QString marker = QStringLiteral("|Data Received From IP : ");
        QStringList handled;
        for (const QString& line : LinesWith(log, marker))
            handled << line.section(marker, 1).section(QStringLiteral(" Mobile No. "), 0, 0);
        QList<QStringList> rows;
        // The rows reach the table a moment after the requests.
        (void)QTest::qWaitFor([&] { return (rows = m_open->installation.RequestLogRows()).size() >= rowsBefore + handled.size(); },
                              kPatienceMs);
        QTest::qWait(300);
        rows = m_open->installation.RequestLogRows();
        const QString shown = log.right(6000);
        [&] {
            QVERIFY2(!log.contains(QStringLiteral("|Error while Inserting Request in LogData.")), qPrintable(shown));
            QStringList logged;
            for (qsizetype i = rowsBefore; i < rows.size(); ++i) {
                logged << rows.at(i).at(4);
                if (rows.at(i).at(0) == QStringLiteral("CompanyList"))
                    QVERIFY2(rows.at(i).at(7).startsWith(QStringLiteral("{\"Action\":\"CompanyList\",")), qPrintable(rows.at(i).join(u'|')));
            }
            QCOMPARE(logged, handled);
        }();
        return handled;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
        m_open = std::make_unique<ListeningProgram>();
        QVERIFY(m_open->Start(m_versions->BaseURL()));
    }

    void cleanupTestCase()
    {
        if (m_open)
            QVERIFY2(!m_open->server.Output().contains(QStringLiteral("Message box: ")), qPrintable(m_open->server.Output()));
        m_open.reset();
    }

    // Clients of a blocked address that send a whole login and reset at once are all refused:
    // none is taken in with an empty address and none of their logins registers an IMEI number.
    void resetClientsOfBlockedAddressRefused()
    {
        ListeningProgram program;
        fixtures::SettingsFile settings = Installation::ListeningSettings(program.port);
        settings.BlockIPs = kLoopback;
        program.installation.WriteSettings(settings);
        QVERIFY(program.Start(m_versions->BaseURL()));
        const qint64 from = program.installation.NewestLogSize();
        for (int n = 1; n <= kResetClients; ++n) {
            const int fd = ConnectRaw(program.port);
            QVERIFY(fd >= 0);
            QVERIFY(SendAll(fd, LoginText(kMobile2, QStringLiteral("RESET-HIJACK-%1").arg(n)).toLatin1()));
            Reset(fd);
        }
        QVERIFY(WaitSettled(program.installation, from, kResetClients));
        QTest::qWait(300);
        const QString log = program.installation.NewestLogTextFrom(from);
        const QString shown = log.left(6000);
        QVERIFY2(!log.contains(QStringLiteral(" Remote IP : \r\n")), qPrintable(shown));
        QVERIFY2(!log.contains(QStringLiteral("|Connection Request Accepted")), qPrintable(shown));
        QVERIFY2(!log.contains(QStringLiteral("|Login Request Received")), qPrintable(shown));
        const QStringList blocked = LinesWith(log, QStringLiteral("|Connection Request Blocked for Request ID : "));
        QCOMPARE(int(blocked.size()), kResetClients);
        for (const QString& line : blocked)
            QVERIFY2(line.endsWith(QStringLiteral(" Remote Host : 127.0.0.1 Remote IP : 127.0.0.1")), qPrintable(line));
        QCOMPARE(program.installation.StoredIMEINo(kMobile2), QString());
        QVERIFY(program.installation.RequestLogRows().isEmpty());
    }

    // Without a block list the same clients are taken in with their address, and every login
    // handled leaves its row with that address.
    void resetClientsHandledWithTheirRows()
    {
        // The rows of the tests before are all in the table.
        QTRY_VERIFY_WITH_TIMEOUT(m_open->installation.JournalRecords().empty(), kPatienceMs);
        const qint64 from = m_open->installation.NewestLogSize();
        const int rowsBefore = int(m_open->installation.RequestLogRows().size());
        for (int n = 1; n <= kResetClients; ++n) {
            const int fd = ConnectRaw(m_open->port);
            QVERIFY(fd >= 0);
            QVERIFY(SendAll(fd, LoginText(kMobile1, QStringLiteral("IMEI-1")).toLatin1()));
            Reset(fd);
        }
        QVERIFY(WaitSettled(m_open->installation, from, kResetClients));
        const QString log = m_open->installation.NewestLogTextFrom(from);
        const QString shown = log.left(6000);
        QVERIFY2(!log.contains(QStringLiteral(" Remote IP : \r\n")), qPrintable(shown));
        QCOMPARE(int(log.count(QStringLiteral(" Remote Host : 127.0.0.1 Remote IP : 127.0.0.1\r\n"))), kResetClients);
        const QStringList handled = CheckHandledRequestsHaveRows(from, rowsBefore);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(int(log.count(QStringLiteral("|Login Request Received for Mobile No.9000000001 "))), int(handled.size()));
        // Their text arrived whole before the reset.
        QCOMPARE(handled, QStringList(kResetClients, kLoopback));
    }

    // A client leaving at each stage of its request: no request is handled without its row, none
    // answered is lost from the table, the slot is freed and the next client is answered.
    void clientLeaves_data()
    {
        QTest::addColumn<Leaving>("leaving");
        QTest::addColumn<bool>("ipv6");  // the leaving client connects from ::1
        QTest::addColumn<int>("handled");  // requests of the leaving connection handled
        QTest::newRow("reset before sending anything") << Leaving::ResetBeforeSending << false << 0;
        QTest::newRow("reset in the middle of a request") << Leaving::ResetInMidRequest << false << 0;
        QTest::newRow("reset right after the request") << Leaving::ResetAfterRequest << false << 1;
        QTest::newRow("reset right after the request, over IPv6") << Leaving::ResetAfterRequest << true << 1;
        QTest::newRow("reset while the reply comes") << Leaving::ResetWhileReplied << false << 1;
        QTest::newRow("half-close after the request") << Leaving::HalfCloseAfterRequest << false << 1;
    }
    void clientLeaves()
    {
        QFETCH(Leaving, leaving);
        QFETCH(bool, ipv6);
        QFETCH(int, handled);
        const QString caller = ipv6 ? QStringLiteral("::1") : kLoopback;
        const quint16 port = m_open->port;
        const Installation& installation = m_open->installation;
        QTRY_VERIFY_WITH_TIMEOUT(installation.JournalRecords().empty(), kPatienceMs);
        const qint64 from = installation.NewestLogSize();
        const int rowsBefore = int(installation.RequestLogRows().size());
        const QByteArray login = LoginText(kMobile1, QStringLiteral("IMEI-1")).toLatin1();
        // The callers of the connections taken in and of the requests handled, in order.
        QStringList accepting;
        QStringList handling;

        if (leaving == Leaving::ResetWhileReplied) {
            // Its login first, on a connection of its own.
            QCOMPARE(Member(Exchange(port, QString::fromLatin1(login)), QStringLiteral("Status")), QStringLiteral("1"));
            accepting << kLoopback;
            handling << kLoopback;
        }
        accepting << caller;
        handling << QStringList(handled, caller);
        const int fd = ConnectRaw(port, ipv6);
        QVERIFY(fd >= 0);
        bool closed = false;
        switch (leaving) {
        case Leaving::ResetBeforeSending:
            Reset(fd);
            break;
        case Leaving::ResetInMidRequest:
            QVERIFY(SendAll(fd, login.left(login.size() / 2)));
            QVERIFY(QTest::qWaitFor([&] { return installation.NewestLogTextFrom(from).contains(QStringLiteral("|Data Received From Mobile No.")); }, kPatienceMs));
            Reset(fd);
            break;
        case Leaving::ResetAfterRequest:
            QVERIFY(SendAll(fd, login));
            Reset(fd);
            break;
        case Leaving::ResetWhileReplied: {
            QVERIFY(SendAll(fd, RequestText(QStringLiteral("CompanyList"), kMobile1, QStringLiteral("IMEI-1")).toLatin1()));
            const QByteArray part = ReadUntil(fd, [](const QByteArray& got) { return !got.isEmpty(); }, &closed);
            QVERIFY(!part.isEmpty());
            Reset(fd);
            break;
        }
        case Leaving::HalfCloseAfterRequest: {
            QVERIFY(SendAll(fd, login));
            QCOMPARE(::shutdown(fd, SHUT_WR), 0);
            const QByteArray reply = ReadUntil(fd, [](const QByteArray&) { return false; }, &closed);
            ::close(fd);
            QVERIFY(closed);
            QVERIFY2(reply.endsWith("<EOF>"), reply.constData());
            QCOMPARE(Member(QString::fromLatin1(reply), QStringLiteral("Status")), QStringLiteral("1"));
            break;
        }
        }
        QVERIFY(WaitSettled(installation, from, int(accepting.size())));

        // The next client is answered on the freed slot.
        const qint64 nextFrom = installation.NewestLogSize();
        QCOMPARE(Member(Exchange(port, QString::fromLatin1(login)), QStringLiteral("Status")), QStringLiteral("1"));
        QVERIFY(WaitSettled(installation, nextFrom, 1));
        const QString log = installation.NewestLogTextFrom(from);
        const QString shown = log.right(6000);
        QVERIFY2(!log.contains(QStringLiteral(" Remote IP : \r\n")), qPrintable(shown));
        accepting << kLoopback;
        handling << kLoopback;
        const QStringList accepted = LinesWith(log, QStringLiteral("|Connection Request Accepted to Request ID : "));
        QCOMPARE(int(accepted.size()), int(accepting.size()));
        for (qsizetype i = 0; i < accepted.size(); ++i)
            QVERIFY2(accepted.at(i).endsWith(QStringLiteral(" Client Index : 1 Remote Host : %1 Remote IP : %1").arg(accepting.at(i))),
                     qPrintable(shown));
        const QStringList handledNow = CheckHandledRequestsHaveRows(from, rowsBefore);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(handledNow, handling);
    }

    // Two connections of one mobile open at once, each with a reply of megabytes not yet read:
    // the mobile stays connected, and its login refused, until the newer one has closed too,
    // whether the older ends by reading its reply to the end or by a reset.
    void loginRefusedWhileANewerConnectionIsOpen_data()
    {
        QTest::addColumn<bool>("olderReads");
        QTest::newRow("older reads its reply to the end") << true;
        QTest::newRow("older resets") << false;
    }
    void loginRefusedWhileANewerConnectionIsOpen()
    {
        QFETCH(bool, olderReads);
        constexpr qsizetype kDocumentNoLength = 3500000;
        ListeningProgram program;
        QVERIFY(program.Start(m_versions->BaseURL()));
        const Installation& installation = program.installation;
        const QString login = LoginText(kMobile1, QStringLiteral("IMEI-1"));
        QVERIFY2(Member(Exchange(program.port, login), QStringLiteral("Status")) == QStringLiteral("1"),
                 qPrintable(installation.NewestLogText()));
        const QByteArray document = DocumentRequest(kMobile1, QString(), kDocumentNoLength, false);
        const qint64 from = installation.NewestLogSize();
        const auto count = [&](const QString& text) { return installation.NewestLogTextFrom(from).count(text); };
        const QString sending = QStringLiteral("|Sending Data for Mobile No.9000000001 ");
        const QString closing = QStringLiteral("|Closing Connection for Mobile No.9000000001 ");
        // A receive buffer as small as the system allows: the reply stays with the program.
        const int older = ConnectRaw(program.port, false, 1);
        QVERIFY(older >= 0);
        QVERIFY(SendAll(older, document));
        QVERIFY2(QTest::qWaitFor([&] { return count(sending) >= 1; }, kPatienceMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        const int newer = ConnectRaw(program.port, false, 1);
        QVERIFY(newer >= 0);
        QVERIFY(SendAll(newer, document));
        QVERIFY2(QTest::qWaitFor([&] { return count(sending) >= 2; }, kPatienceMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        const auto loginMessage = [&] {
            const QString reply = Exchange(program.port, login);
            return Member(reply, QStringLiteral("Status")) + QLatin1Char(' ') + Member(reply, QStringLiteral("Message"));
        };
        const QString refused = QStringLiteral("0 Mobile No. is already connected.");
        QCOMPARE(loginMessage(), refused);

        // The older one ends; the newer one still holds the mobile.
        const int closedBefore = count(closing);
        bool closed = false;
        if (olderReads) {
            const QByteArray got = ReadUntil(older, [](const QByteArray&) { return false; }, &closed, 4 * kPatienceMs);
            QVERIFY(closed);
            QVERIFY2(got.endsWith("<EOF>") && got.size() > kDocumentNoLength, qPrintable(QString::number(got.size())));
            ::close(older);
        } else {
            Reset(older);
        }
        QVERIFY2(QTest::qWaitFor([&] { return count(closing) > closedBefore; }, kPatienceMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        QCOMPARE(loginMessage(), refused);

        // Once the newer one has ended too, the mobile logs in.
        const int closedThen = count(closing);
        Reset(newer);
        QVERIFY2(QTest::qWaitFor([&] { return count(closing) > closedThen; }, kPatienceMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        QCOMPARE(loginMessage(), QStringLiteral("1 Success"));
    }

    // Clients that send a request whose reply is megabytes (a long DocumentNo, echoed in the
    // reply) and then never read: each reply that has made no progress for the receive time-out
    // is dropped. The connection is closed with a line that says so, the slot is freed (the
    // mobile logs in again), the reply the program held for it goes with it, and each
    // request-log row keeps its reply as it was written. With an unsent limit below a reply,
    // the program says what it holds for each connection when it passes the limit.
    void clientsThatStopReadingAreDropped()
    {
        constexpr int kTimeoutMs = 5000;
        constexpr int kReaders = 4;
        constexpr qsizetype kDocumentNoLength = 3500000;
        ListeningProgram program;
        QProcessEnvironment limits;
        limits.insert(QStringLiteral("CORVANTIS_RECEIVE_TIMEOUT_MS"), QString::number(kTimeoutMs));
        limits.insert(QStringLiteral("CORVANTIS_MAX_UNSENT_BYTES"), QString::number(kDocumentNoLength / 4));
        QVERIFY(program.Start(m_versions->BaseURL(), limits));
        const Installation& installation = program.installation;
        const QByteArray login = LoginText(kMobile1, QStringLiteral("IMEI-1")).toLatin1();
        QVERIFY2(Member(Exchange(program.port, QString::fromLatin1(login)), QStringLiteral("Status")) == QStringLiteral("1"),
                 qPrintable(installation.NewestLogText()));
        // A wrong password: the reply says which document was asked for.
        const QByteArray document = DocumentRequest(kMobile1, QString(), kDocumentNoLength, false);

        // One such reply read whole.
        bool closed = false;
        const int warm = ConnectRaw(program.port);
        QVERIFY(warm >= 0);
        QVERIFY(SendAll(warm, document));
        const QByteArray whole = ReadUntil(warm, [](const QByteArray&) { return false; }, &closed, 2 * kPatienceMs);
        ::close(warm);
        QVERIFY(closed);
        QVERIFY2(whole.endsWith("<EOF>") && whole.size() > kDocumentNoLength, whole.left(300).constData());
        QCOMPARE(Member(QString::fromLatin1(whole), QStringLiteral("Status")), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(installation.JournalRecords().empty() && installation.RequestLogRows().size() == 2, kPatienceMs);

        const qint64 from = installation.NewestLogSize();
        std::vector<int> readers;
        for (int n = 0; n < kReaders; ++n) {
            // A receive buffer as small as the system allows, so that a reply it does not read
            // stays with the program.
            const int fd = ConnectRaw(program.port, false, 1);
            QVERIFY(fd >= 0);
            readers.push_back(fd);
            QVERIFY(SendAll(fd, document));
        }
        QVERIFY2(QTest::qWaitFor([&] { return installation.NewestLogTextFrom(from).count(QStringLiteral("|Sending Data for Mobile No.9000000001 ")) >= kReaders; },
                                 kPatienceMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        // While they hold the mobile, its login is refused.
        const QString refused = Exchange(program.port, QString::fromLatin1(login));
        QCOMPARE(Member(refused, QStringLiteral("Message")), QStringLiteral("Mobile No. is already connected."));

        // Dropped after the time-out, each with its line and its close; nothing says it was sent.
        QVERIFY2(QTest::qWaitFor([&] { return installation.NewestLogTextFrom(from).count(QStringLiteral("|Send Time-out for Mobile No.9000000001 ")) >= kReaders; },
                                 kTimeoutMs + kPatienceMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        const QString log = installation.NewestLogTextFrom(from);
        const QStringList lines = log.split(QStringLiteral("\r\n"));
        int timeOuts = 0;
        QStringList droppedSlots;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString text = lines.at(i).section(QLatin1Char('|'), 1);
            if (!text.startsWith(QStringLiteral("Send Time-out")))
                continue;
            ++timeOuts;
            const QString slot = text.section(QStringLiteral(" Client Index : "), 1).section(QLatin1Char(' '), 0, 0);
            droppedSlots << slot;
            QCOMPARE(text, QStringLiteral("Send Time-out for Mobile No.9000000001 Client Index : %1 Reply made no progress "
                                          "within 5 seconds. Connection closed.").arg(slot));
            QCOMPARE(lines.at(i + 1).section(QLatin1Char('|'), 1),
                     QStringLiteral("Closing Connection for Mobile No.9000000001 Client Index : ") + slot);
            QVERIFY2(!log.contains(QStringLiteral("|Data Sending Complete for Mobile No.9000000001 Client Index : %1 Action : Document")
                                       .arg(slot)),
                     qPrintable(LastLinesShort(log)));
        }
        QCOMPARE(timeOuts, kReaders);
        // Each reply was held whole by the program, by its own count, when it was made; nothing of
        // it was sent by the program since (its connection was read and written no more), and it
        // went with the connection.
        QStringList heldSlots;
        for (const QString& line : lines) {
            const QString text = line.section(QLatin1Char('|'), 1);
            if (!text.startsWith(QStringLiteral("Reading Held for Mobile No.9000000001 ")))
                continue;
            heldSlots << text.section(QStringLiteral(" Client Index : "), 1).section(QLatin1Char(' '), 0, 0);
            QCOMPARE(text.section(QStringLiteral(" Unsent Data Length : "), 1).section(QLatin1Char(' '), 0, 0).toLongLong(),
                     qint64(whole.size()));
        }
        heldSlots.sort();
        droppedSlots.sort();
        QCOMPARE(heldSlots, droppedSlots);
        QVERIFY2(!log.contains(QStringLiteral("|Reading Resumed")), qPrintable(LastLinesShort(log)));
        // Each reader finds its connection ended, short of the reply.
        for (const int fd : readers) {
            const QByteArray got = ReadUntil(fd, [](const QByteArray&) { return false; }, &closed, kPatienceMs);
            QVERIFY(closed);
            QVERIFY2(got.size() < whole.size(), qPrintable(QString::number(got.size())));
            ::close(fd);
        }

        // The mobile logs in again.
        QCOMPARE(Member(Exchange(program.port, QString::fromLatin1(login)), QStringLiteral("Status")), QStringLiteral("1"));

        // Every request has its row, the dropped replies as they were written.
        QList<QStringList> rows;
        QTRY_VERIFY_WITH_TIMEOUT((rows = installation.RequestLogRows()).size() == 2 + kReaders + 2, kPatienceMs);
        for (int n = 0; n < kReaders; ++n) {
            const QStringList& row = rows.at(2 + n);
            QCOMPARE(row.at(0), QStringLiteral("Document"));
            QVERIFY(row.at(7) + QStringLiteral("<EOF>") == QString::fromLatin1(whole));
        }
        QCOMPARE(rows.at(2 + kReaders).at(0), QStringLiteral("Login"));
        QCOMPARE(rows.last().at(0), QStringLiteral("Login"));
    }

    // A reader on a slow link takes its reply a little at a time, and the system takes more of
    // the reply from the program only once much of what it holds has drained, long after the
    // time-out here. As long as the peer takes some of it within the time-out the connection is
    // kept, however long the whole reply takes: listening, the reader gets the reply whole and
    // the connection is closed as after any reply; over a relay connection it gets it whole and
    // the connection answers the next request, while beside it a relay connection that takes
    // nothing of its reply is dropped as a reader that stops.
    void slowReaderKeepsItsConnection_data()
    {
        QTest::addColumn<bool>("relay");
        QTest::newRow("listening") << false;
        QTest::newRow("relay") << true;
    }
    void slowReaderKeepsItsConnection()
    {
        QFETCH(bool, relay);
        constexpr int kTimeoutMs = 2000;
        // More than the system's send buffer takes at once, read at 400 KiB/s.
        constexpr qsizetype kDocumentNoLength = 5000000;
        constexpr qsizetype kPerStep = 20 * 1024;
        constexpr int kStepMs = 50;
        constexpr int kReceiveBuffer = 64 * 1024;
        QProcessEnvironment limits;
        limits.insert(QStringLiteral("CORVANTIS_RECEIVE_TIMEOUT_MS"), QString::number(kTimeoutMs));
        limits.insert(QStringLiteral("CORVANTIS_MAX_REQUEST_BYTES"), QString::number(8 * 1024 * 1024));
        const QString stalledMobile = QStringLiteral("9000000002");

        std::unique_ptr<ListeningProgram> listening;
        std::unique_ptr<RelayProgram> relaying;
        const Installation* installation = nullptr;
        int fd = -1;
        int stalled = -1;
        if (relay) {
            relaying = std::make_unique<RelayProgram>(QStringList{kMobile1, stalledMobile}, kReceiveBuffer);
            QVERIFY(relaying->Start(m_versions->BaseURL(), limits));
            installation = &relaying->installation;
            fd = relaying->Connection(kMobile1);
            stalled = relaying->Connection(stalledMobile);
            QVERIFY(WriteWhole(stalled, DocumentRequest(stalledMobile, QStringLiteral("S"), kDocumentNoLength, true)));
        } else {
            listening = std::make_unique<ListeningProgram>();
            QVERIFY(listening->Start(m_versions->BaseURL(), limits));
            installation = &listening->installation;
            QCOMPARE(Member(Exchange(listening->port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                     QStringLiteral("1"));
            fd = ConnectRaw(listening->port, false, kReceiveBuffer);
            QVERIFY(fd >= 0);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        const qint64 from = installation->NewestLogSize();
        QVERIFY(WriteWhole(fd, DocumentRequest(kMobile1, QStringLiteral("R"), kDocumentNoLength, relay)));
        QElapsedTimer clock;
        clock.start();
        bool closed = false;
        const QByteArray reply = ReadSteadily(fd, kPerStep, kStepMs, &closed, 60000);
        const qint64 took = clock.elapsed();
        const QString log = installation->NewestLogTextFrom(from);
        const QString shown = LastLinesShort(log);
        QVERIFY2(reply.endsWith("<EOF>") && reply.size() > kDocumentNoLength,
                 qPrintable(QStringLiteral("%1 bytes in %2 ms, closed: %3\n").arg(reply.size()).arg(took).arg(closed) + shown));
        QCOMPARE(Member(QString::fromLatin1(reply), QStringLiteral("Status")), QStringLiteral("0"));
        QVERIFY2(took > 3 * kTimeoutMs, qPrintable(QString::number(took)));
        QVERIFY2(!log.contains(QStringLiteral("|Send Time-out for Mobile No.9000000001 ")), qPrintable(shown));
        QVERIFY2(log.contains(QStringLiteral("|Data Sending Complete for Mobile No.9000000001 Client Index : 1 Action : Document")),
                 qPrintable(shown));

        if (relay) {
            // The connection is kept and answers the next request.
            QVERIFY(WriteWhole(fd, RelayProgram::Request(QStringLiteral("CompanyList"), kMobile1)));
            const QByteArray next = ReadUntil(fd, [](const QByteArray& got) { return got.endsWith("<EOF>"); }, &closed);
            QCOMPARE(Member(QString::fromLatin1(next), QStringLiteral("Status")), QStringLiteral("1"));
            // The one that took nothing was dropped with its line, and its connection ended.
            QVERIFY2(installation->NewestLogTextFrom(from).contains(
                         QStringLiteral("|Send Time-out for Mobile No.9000000002 Client Index : 2 Reply made no progress within 2 "
                                        "seconds. Connection closed.\r\n")),
                     qPrintable(LastLinesShort(installation->NewestLogTextFrom(from))));
            const QByteArray got = ReadUntil(stalled, [](const QByteArray&) { return false; }, &closed);
            QVERIFY(closed);
            QVERIFY(got.size() < reply.size());
        } else {
            // Closed once the reply has gone, as after any reply.
            const QByteArray after = ReadUntil(fd, [](const QByteArray&) { return false; }, &closed);
            QVERIFY(closed);
            QVERIFY(after.isEmpty());
            ::close(fd);
        }
        qInfo("a reply of %lld bytes taken at 400 KiB/s in %lld ms, with a send time-out of %d ms", qint64(reply.size()), took,
              kTimeoutMs);
    }

    // A relay reply that the system has taken whole from the program (a megabyte, which the
    // system's buffers hold) still waits for the relay until the relay has taken it: a relay
    // that takes none of it is dropped after the send time-out as one that stops reading, with
    // its line, its connection ended and its request-log row keeping the reply; a relay that
    // reads it slowly, taking some within every time-out, keeps its connection and gets it whole.
    void relayReplyHeldByTheSystem_data()
    {
        QTest::addColumn<bool>("reads");
        QTest::newRow("never reads") << false;
        QTest::newRow("reads slowly") << true;
    }
    void relayReplyHeldByTheSystem()
    {
        QFETCH(bool, reads);
        constexpr int kTimeoutMs = 2000;
        constexpr qsizetype kDocumentNoLength = 1000000;
        // Read at 100 KiB/s: the whole reply takes five time-outs.
        constexpr qsizetype kPerStep = 2 * 1024;
        constexpr int kStepMs = 20;
        QProcessEnvironment limits;
        limits.insert(QStringLiteral("CORVANTIS_RECEIVE_TIMEOUT_MS"), QString::number(kTimeoutMs));
        // A receive buffer as small as the system allows: what the relay does not read waits in
        // the program's system.
        RelayProgram program({kMobile1}, 4096);
        QVERIFY(program.Start(m_versions->BaseURL(), limits));
        const Installation& installation = program.installation;
        const int fd = program.Connection(kMobile1);
        const qint64 from = installation.NewestLogSize();
        QVERIFY(WriteWhole(fd, DocumentRequest(kMobile1, QStringLiteral("R"), kDocumentNoLength, true)));
        // The system takes the whole reply from the program at once.
        const QString complete = QStringLiteral("|Data Sending Complete for Mobile No.9000000001 Client Index : 1 Action : Document");
        QVERIFY2(QTest::qWaitFor([&] { return installation.NewestLogTextFrom(from).contains(complete); }, kPatienceMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        const QString dropped = QStringLiteral("|Send Time-out for Mobile No.9000000001 Client Index : 1 Reply made no progress "
                                               "within 2 seconds. Connection closed.\r\n");
        bool closed = false;
        if (!reads) {
            QVERIFY2(QTest::qWaitFor([&] { return installation.NewestLogTextFrom(from).contains(dropped); },
                                     kTimeoutMs + kPatienceMs),
                     qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
            const QString log = installation.NewestLogTextFrom(from);
            // Its close follows.
            const QString next = log.mid(log.indexOf(dropped) + dropped.size()).section(QStringLiteral("\r\n"), 0, 0);
            QVERIFY2(next.section(QLatin1Char('|'), 1) == QStringLiteral("Closing Connection for Mobile No.9000000001 Client Index : 1"),
                     qPrintable(LastLinesShort(log)));
            const QByteArray got = ReadUntil(fd, [](const QByteArray&) { return false; }, &closed);
            QVERIFY(closed);
            QVERIFY2(got.size() < kDocumentNoLength, qPrintable(QString::number(got.size())));
            QList<QStringList> rows;
            QTRY_VERIFY_WITH_TIMEOUT((rows = installation.RequestLogRows()).size() == 2, kPatienceMs);
            QCOMPARE(rows.last().at(0), QStringLiteral("Document"));
            QVERIFY(rows.last().at(7).size() > kDocumentNoLength);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const QByteArray reply = ReadSteadily(fd, kPerStep, kStepMs, &closed, 60000);
        const qint64 took = clock.elapsed();
        const QString log = installation.NewestLogTextFrom(from);
        QVERIFY2(reply.endsWith("<EOF>") && reply.size() > kDocumentNoLength,
                 qPrintable(QStringLiteral("%1 bytes in %2 ms, closed: %3\n").arg(reply.size()).arg(took).arg(closed)
                            + LastLinesShort(log)));
        QVERIFY2(took > 2 * kTimeoutMs, qPrintable(QString::number(took)));
        QVERIFY2(!log.contains(QStringLiteral("|Send Time-out")), qPrintable(LastLinesShort(log)));
        // Its reply all taken, the connection waits idle without being watched: two time-outs
        // pass without a drop.
        QVERIFY2(!QTest::qWaitFor([&] { return installation.NewestLogTextFrom(from).contains(QStringLiteral("|Send Time-out")); },
                                  2 * kTimeoutMs),
                 qPrintable(LastLinesShort(installation.NewestLogTextFrom(from))));
        // The connection is kept and answers the next request.
        QVERIFY(WriteWhole(fd, RelayProgram::Request(QStringLiteral("CompanyList"), kMobile1)));
        const QByteArray next = ReadUntil(fd, [](const QByteArray& got) { return got.endsWith("<EOF>"); }, &closed);
        QCOMPARE(Member(QString::fromLatin1(next), QStringLiteral("Status")), QStringLiteral("1"));
        qInfo("a reply of %lld bytes taken from the system's buffers at 100 KiB/s in %lld ms, with a send time-out of %d ms",
              qint64(reply.size()), took, kTimeoutMs);
    }

    // A relay that has sent its last requests shuts its sending side down and reads on: it gets
    // the reply to every request it sent, in order, and then an orderly close, as a relay that
    // closes gets one.
    void relayThatFinishedSendingGetsEveryReply_data()
    {
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("documentNoLength");  // 0: CompanyList, with a small reply
        QTest::newRow("200 small replies") << 200 << 0;
        QTest::newRow("30 replies of 500 KB") << 30 << 500000;
    }
    void relayThatFinishedSendingGetsEveryReply()
    {
        QFETCH(int, requests);
        QFETCH(int, documentNoLength);
        RelayProgram program({kMobile1});
        QVERIFY(program.Start(m_versions->BaseURL()));
        const Installation& installation = program.installation;
        const int fd = program.Connection(kMobile1);
        const qint64 from = installation.NewestLogSize();
        const auto tag = [](int n) { return QStringLiteral("Q%1Q").arg(n, 4, 10, QLatin1Char('0')); };
        QByteArray sent;
        for (int n = 0; n < requests; ++n)
            sent += documentNoLength > 0 ? DocumentRequest(kMobile1, tag(n), documentNoLength, true)
                                         : RelayProgram::Request(QStringLiteral("CompanyList"), kMobile1);
        // The requests go out as the system takes them, the replies are read meanwhile, and once
        // the last request is out the relay's sending side is shut.
        qsizetype at = 0;
        bool shut = false;
        Ending ending = Ending::Open;
        QByteArray received;
        const bool ended = QTest::qWaitFor([&] {
            while (!shut) {
                const ssize_t n = ::send(fd, sent.constData() + at, size_t(sent.size() - at), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += n;
                if (at == sent.size())
                    shut = ::shutdown(fd, SHUT_WR) == 0;
            }
            received += ReadWaitingTo(fd, &ending);
            return ending != Ending::Open;
        }, 4 * kPatienceMs);
        const QStringList replies = TakeReplies(received);
        const QString log = installation.NewestLogTextFrom(from);
        QVERIFY2(ended && shut && replies.size() == requests,
                 qPrintable(QStringLiteral("%1 of %2 replies, %3 bytes after them, the relay's side %4\n")
                                .arg(replies.size()).arg(requests).arg(received.size())
                                .arg(shut ? QStringLiteral("shut") : QStringLiteral("open"))
                            + LastLinesShort(log)));
        QVERIFY(received.isEmpty());
        for (int n = 0; n < requests; ++n) {
            if (documentNoLength > 0)
                QVERIFY2(replies.at(n).contains(tag(n)) && replies.at(n).size() > documentNoLength,
                         qPrintable(QStringLiteral("reply %1: %2").arg(n).arg(replies.at(n).left(200))));
            else
                QCOMPARE(Member(replies.at(n), QStringLiteral("Status")), QStringLiteral("1"));
        }
        QVERIFY2(ending == Ending::Orderly, "the connection was reset");
        QVERIFY2(log.endsWith(QStringLiteral("|Closing Connection for Mobile No.9000000001 Client Index : 1\r\n")),
                 qPrintable(LastLinesShort(log)));
        QCOMPARE(int(log.count(QStringLiteral("|Sending Data for Mobile No.9000000001 Client Index : 1 "))), requests);
        QVERIFY2(!log.contains(QStringLiteral("|Sending Data failed")), qPrintable(LastLinesShort(log)));
        ::close(fd);
    }

    // At a stop the replies already written go out before the connections close, but a peer that
    // goes on taking, too slowly to finish, does not hold the end of the program for more than two
    // send time-outs: it is dropped with its line, and the program ends as at any stop.
    void stopDoesNotWaitOnAReaderTooSlowToFinish()
    {
        constexpr int kTimeoutMs = 2000;
        // Read whole at this pace it would take about 30 s.
        constexpr qsizetype kDocumentNoLength = 5000000;
        constexpr qsizetype kPerStep = 8 * 1024;
        constexpr int kStepMs = 50;
        QProcessEnvironment limits;
        limits.insert(QStringLiteral("CORVANTIS_RECEIVE_TIMEOUT_MS"), QString::number(kTimeoutMs));
        limits.insert(QStringLiteral("CORVANTIS_MAX_REQUEST_BYTES"), QString::number(8 * 1024 * 1024));
        RelayProgram program({kMobile1}, 64 * 1024);
        QVERIFY(program.Start(m_versions->BaseURL(), limits));
        QVERIFY(WaitStopSignalsTaken(program.Pid()));
        const Installation& installation = program.installation;
        const int fd = program.Connection(kMobile1);
        const qint64 from = installation.NewestLogSize();
        QVERIFY(WriteWhole(fd, DocumentRequest(kMobile1, QStringLiteral("R"), kDocumentNoLength, true)));
        QVERIFY(QTest::qWaitFor([&] {
            return installation.NewestLogTextFrom(from).contains(QStringLiteral("|Sending Data for Mobile No.9000000001 "));
        }, kPatienceMs));
        QCOMPARE(::kill(program.Pid(), SIGTERM), 0);
        QElapsedTimer clock;
        clock.start();
        bool closed = false;
        const QByteArray reply = ReadSteadily(fd, kPerStep, kStepMs, &closed, 60000);
        const qint64 took = clock.elapsed();
        ServerProcess& server = program.server;
        QVERIFY(server.Process().state() == QProcess::NotRunning || server.Process().waitForFinished(kPatienceMs));
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.Process().exitCode(), 0);
        const QString log = installation.NewestLogTextFrom(from);
        QVERIFY2(closed && !reply.endsWith("<EOF>"),
                 qPrintable(QStringLiteral("%1 bytes in %2 ms, closed: %3\n").arg(reply.size()).arg(took).arg(closed)
                            + LastLinesShort(log)));
        // It was taking all along: the stop waited two time-outs, not the whole reply.
        QVERIFY2(reply.size() > 4 * kPerStep, qPrintable(QString::number(reply.size())));
        QVERIFY2(log.contains(QStringLiteral("|Send Time-out for Mobile No.9000000001 Client Index : 1 Reply not taken within 4 "
                                             "seconds of the stop. Connection closed.\r\n")),
                 qPrintable(LastLinesShort(log)));
        QVERIFY(!log.contains(QStringLiteral("Reply made no progress")));
        // Its row keeps the reply as written.
        QStringList documentRows;
        for (const QStringList& row : installation.RequestLogRows())
            if (row.at(0) == QStringLiteral("Document"))
                documentRows << row.at(7);
        QCOMPARE(documentRows.size(), 1);
        QVERIFY(documentRows.first().size() > kDocumentNoLength);
        qInfo("the stop ended a reader taking 160 KiB/s after %lld ms and %lld bytes", took, qint64(reply.size()));
    }

    // A relay that goes on sending requests with large replies but reads none of them: once what
    // the connection has not sent passes its limit, the program reads no more of it (the system's
    // buffers then hold the relay back) and takes up none of what it read, so what it holds for
    // the connection, by its own count, stays within the limit and one reply unsent and what one
    // read brought, while it goes on answering the other mobile. Once the relay reads, every
    // request it sent is answered, in order.
    void relayThatReadsNothingIsHeldBack()
    {
        constexpr qint64 kUnsentLimit = 2 * 1024 * 1024;
        constexpr qsizetype kDocumentNoLength = 1000000;
        constexpr int kRequests = 100;
        constexpr int kOtherRequests = 20;
        constexpr int kReceiveBuffer = 64 * 1024;
        const QString other = QStringLiteral("9000000002");
        QProcessEnvironment limits;
        limits.insert(QStringLiteral("CORVANTIS_MAX_UNSENT_BYTES"), QString::number(kUnsentLimit));
        RelayProgram program({kMobile1, other}, kReceiveBuffer);
        QVERIFY(program.Start(m_versions->BaseURL(), limits));
        const Installation& installation = program.installation;
        const int flooding = program.Connection(kMobile1);
        const int asking = program.Connection(other);
        const auto tag = [](int n) { return QStringLiteral("Q%1Q").arg(n, 4, 10, QLatin1Char('0')); };

        // A few such requests at once, their replies read whole: the memory the program used for
        // them it keeps for the next replies, and what follows is measured from there.
        constexpr int kWarmRequests = 8;
        bool closed = false;
        const QByteArray warmRequests = DocumentRequest(kMobile1, QStringLiteral("W"), kDocumentNoLength, true).repeated(kWarmRequests);
        qsizetype warmSent = 0;
        QByteArray warm;
        QVERIFY(QTest::qWaitFor([&] {
            const ssize_t n = ::send(flooding, warmRequests.constData() + warmSent, size_t(warmRequests.size() - warmSent),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                warmSent += n;
            warm += ReadWaiting(flooding, &closed);
            return warm.count("<EOF>") == kWarmRequests || closed;
        }, kPatienceMs));
        QCOMPARE(int(warm.count("<EOF>")), kWarmRequests);
        const qint64 from = installation.NewestLogSize();

        // The requests go out as fast as the system takes them; none of their replies is read.
        int started = 0;
        QByteArray out;
        qsizetype at = 0;
        bool blocked = false;
        const auto pump = [&] {
            blocked = false;
            for (;;) {
                if (at == out.size()) {
                    if (started == kRequests)
                        break;
                    out = DocumentRequest(kMobile1, tag(started++), kDocumentNoLength, true);
                    at = 0;
                }
                const ssize_t n = ::send(flooding, out.constData() + at, size_t(out.size() - at), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n <= 0) {
                    blocked = true;
                    break;
                }
                at += n;
            }
        };
        const auto written = [&] { return started - (at < out.size() ? 1 : 0); };
        // Meanwhile the other mobile asks, one request after the other, and is answered.
        QByteArray otherReceived;
        for (int n = 0; n < kOtherRequests; ++n) {
            QVERIFY(WriteWhole(asking, RelayProgram::Request(QStringLiteral("CompanyList"), other)));
            QStringList replies;
            QVERIFY2(QTest::qWaitFor([&] {
                         pump();
                         otherReceived += ReadWaiting(asking, &closed);
                         replies = TakeReplies(otherReceived);
                         return !replies.isEmpty() || closed;
                     }, kPatienceMs),
                     qPrintable(QStringLiteral("request %1 of the other mobile unanswered").arg(n)));
            QCOMPARE(replies.size(), 1);
            QCOMPARE(Member(replies.first(), QStringLiteral("Status")), QStringLiteral("1"));
        }
        // Until the relay can send no more, and the program has answered what it took.
        const QString taken = QStringLiteral("|Data Received From IP : 127.0.0.1 Mobile No. 9000000001 ");
        const QString answered = QStringLiteral("|Sending Data for Mobile No.9000000001 Client Index : 1 Action : Document");
        QVERIFY(QTest::qWaitFor([&] {
            pump();
            const QString log = installation.NewestLogTextFrom(from);
            return (blocked || written() == kRequests) && log.count(taken) == log.count(answered);
        }, kPatienceMs));
        const int writtenWhileUnread = written();
        QVERIFY(writtenWhileUnread < kRequests);
        const QString unreadLog = installation.NewestLogTextFrom(from);

        // The relay reads: every request it sent is answered, in order, the rest of them too.
        QByteArray received;
        QStringList replies;
        QVERIFY2(QTest::qWaitFor([&] {
                     pump();
                     received += ReadWaiting(flooding, &closed);
                     replies += TakeReplies(received);
                     return replies.size() >= kRequests || closed;
                 }, 4 * kPatienceMs),
                 qPrintable(QStringLiteral("%1 replies").arg(replies.size())));
        QCOMPARE(int(replies.size()), kRequests);
        qsizetype longestReply = 0;
        for (int n = 0; n < kRequests; ++n) {
            QVERIFY2(replies.at(n).contains(tag(n)) && replies.at(n).size() > kDocumentNoLength,
                     qPrintable(QStringLiteral("reply %1: %2").arg(n).arg(replies.at(n).left(200))));
            longestReply = std::max(longestReply, replies.at(n).size());
        }

        // While the relay read nothing, the connection was held past the limit, and while held the
        // program read none of it and took up none of its requests. What it held for it then, by
        // its own count: the replies not handed to the system, within the limit and the reply that
        // passed it; and what it had read and not taken up, no more than one read on top of the
        // start of a request.
        const QString held = QStringLiteral("|Reading Held for Mobile No.9000000001 Client Index : 1 ");
        const QString resumed = QStringLiteral("|Reading Resumed for Mobile No.9000000001 Client Index : 1 ");
        const QStringList readOrTaken = {QStringLiteral("|Data Received From Mobile No. 9000000001 Client Index : 1 "), taken};
        const qsizetype longestRequest = DocumentRequest(kMobile1, tag(kRequests - 1), kDocumentNoLength, true).size();
        int holds = 0;
        bool holding = false;
        for (const QString& line : unreadLog.split(QStringLiteral("\r\n"))) {
            if (line.contains(resumed)) {
                holding = false;
            } else if (line.contains(held)) {
                ++holds;
                holding = true;
                const qint64 unsent = line.section(QStringLiteral(" Unsent Data Length : "), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
                const qint64 waiting = line.section(QStringLiteral(" Waiting Data Length : "), 1).toLongLong();
                qInfo("held with %lld bytes unsent and %lld bytes read and not taken up", unsent, waiting);
                QVERIFY2(unsent > kUnsentLimit && unsent <= kUnsentLimit + longestReply, qPrintable(line));
                QVERIFY2(waiting < 2 * longestRequest, qPrintable(line));
            } else if (holding) {
                for (const QString& text : readOrTaken)
                    QVERIFY2(!line.contains(text), qPrintable(QStringLiteral("read or taken up while held: ") + line));
            }
        }
        QVERIFY2(holds > 0, qPrintable(LastLinesShort(unreadLog)));
        const QString log = installation.NewestLogText();
        QVERIFY2(!log.contains(QStringLiteral("|Send Time-out")), qPrintable(LastLinesShort(log)));
        QVERIFY2(!log.contains(QStringLiteral("|Closing Connection")), qPrintable(LastLinesShort(log)));
    }
};

QTEST_GUILESS_MAIN(ServerResetTest)
#include "test_server_resets.moc"
