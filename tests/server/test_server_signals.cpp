// The real programs stopped from outside, as a terminal's Ctrl+C, a service manager or a
// hang-up of the terminal stops them: each signal closes the window the way the Exit button
// does, without its question.
#include "ServerTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

#include <sqlite3.h>

#include <csignal>

using namespace servertest;

namespace {
const QString kMobile1 = QStringLiteral("9000000001");
const QString kUnloading =
    QStringLiteral("Form is unloading by method : The Microsoft Windows Task Manager is closing the application.");

// The lines of a text log that hold `text`, at most the last ten.
QStringList LinesAbout(const QString& log, const QString& text)
{
    QStringList lines;
    for (const QString& line : log.split(QStringLiteral("\r\n")))
        if (line.contains(text))
            lines << line;
    return lines.mid(std::max<qsizetype>(0, lines.size() - 10));
}

void AddSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}
}  // namespace

class ServerSignalTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
    }

    // Right after a burst of requests: every answered request reaches the table once, the
    // journal is left empty, the text log ends with the closing line, the one-copy lock is
    // given back, the status is 0, and the next start listens.
    void signalClosesTheServer_data() { AddSignalRows(); }
    void signalClosesTheServer()
    {
        QFETCH(int, signalNumber);
        ListeningProgram program;
        QVERIFY(program.Start(m_versions->BaseURL()));
        Installation& installation = program.installation;
        ServerProcess& server = program.server;
        const quint16 port = program.port;
        QVERIFY(QFileInfo::exists(server.LockFile()));

        const QString login = Exchange(port, LoginText(kMobile1, QStringLiteral("IMEI-1")));
        QCOMPARE(Member(login, QStringLiteral("Status")), QStringLiteral("1"));
        QStringList replies;
        for (int i = 0; i < 30; ++i) {
            replies << Exchange(port, RequestText(QStringLiteral("CompanyList"), kMobile1, QStringLiteral("IMEI-1")));
            QCOMPARE(Member(replies.last(), QStringLiteral("Status")), QStringLiteral("1"));
        }
        QCOMPARE(::kill(program.Pid(), signalNumber), 0);
        QVERIFY(server.Process().waitForFinished(kPatienceMs));
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.Process().exitCode(), 0);

        QVERIFY(QFileInfo::exists(installation.JournalPath()));
        QCOMPARE(QFileInfo(installation.JournalPath()).size(), 0);
        const QList<QStringList> rows = installation.RequestLogRows();
        QCOMPARE(rows.size(), 31);
        QCOMPARE(rows.first().at(0), QStringLiteral("Login"));
        for (int i = 0; i < 30; ++i) {
            QCOMPARE(rows.at(i + 1).at(0), QStringLiteral("CompanyList"));
            QCOMPARE(rows.at(i + 1).at(7) + QStringLiteral("<EOF>"), replies.at(i));
        }
        const QString log = installation.NewestLogText();
        QCOMPARE(LastLogLine(log), kUnloading);
        // Work stopped as the Exit button stops it.
        QVERIFY2(log.contains(QStringLiteral("|Stop Accepting Connection for mobile clients.\r\n")), qPrintable(log));
        QVERIFY(!QFileInfo::exists(server.LockFile()));
        QVERIFY2(!server.Output().contains(QStringLiteral("Message box: ")), qPrintable(server.Output()));

        // The same user starts it again and it listens.
        QProcessEnvironment sameUser;
        sameUser.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), server.LockFolder());
        ServerProcess again(installation);
        QVERIFY(again.Start(m_versions->BaseURL(), {}, sameUser));
        QString reply;
        QVERIFY2(QTest::qWaitFor([&] {
                     reply = Exchange(port, LoginText(kMobile1, QStringLiteral("IMEI-1")));
                     return !reply.isEmpty() || again.Process().state() == QProcess::NotRunning;
                 }, kPatienceMs),
                 qPrintable(again.Output()));
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("1"));
    }

    // A script that starts the server in the background has it start with Ctrl+C ignored; a
    // SIGINT sent to it on purpose (kill -INT) still closes it cleanly. A hang-up ignored at
    // start (nohup) stays ignored: the program outlives its terminal and a SIGTERM ends it.
    void signalIgnoredAtStart_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("closes");
        QTest::newRow("SIGINT, background job") << int(SIGINT) << true;
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP, nohup") << int(SIGHUP) << false;
    }
    void signalIgnoredAtStart()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, closes);
        ListeningProgram program;
        program.server.IgnoreAtStart({signalNumber});
        QVERIFY(program.Start(m_versions->BaseURL()));
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QCOMPARE(::kill(program.Pid(), signalNumber), 0);
        if (!closes) {
            QVERIFY(!program.server.Process().waitForFinished(1000));
            QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                     QStringLiteral("1"));
            QCOMPARE(::kill(program.Pid(), SIGTERM), 0);
        }
        QVERIFY(program.server.Process().waitForFinished(kPatienceMs));
        QCOMPARE(program.server.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.server.Process().exitCode(), 0);
        QCOMPARE(LastLogLine(program.installation.NewestLogText()), kUnloading);
        QCOMPARE(program.installation.RequestLogRows().size(), closes ? 1 : 2);
    }

    // A request that is still being received when the signal comes does not hold the close up.
    void unfinishedRequestDoesNotHoldTheClose()
    {
        ListeningProgram program;
        QVERIFY(program.Start(m_versions->BaseURL()));
        Installation& installation = program.installation;
        ServerProcess& server = program.server;
        const quint16 port = program.port;
        WireClient client;
        QVERIFY(client.Connect(port));
        client.Write("{\"Action\":\"Login\",\"MobileNo\":\"9000000001\"");
        QVERIFY(server.WaitForLog(QStringLiteral("|Data Received From Mobile No.  Client Index : 1 Data Length : ")));
        QCOMPARE(::kill(program.Pid(), SIGTERM), 0);
        QVERIFY(server.Process().waitForFinished(kPatienceMs));
        QCOMPARE(server.Process().exitCode(), 0);
        QVERIFY(client.WaitClosed());
        QCOMPARE(LastLogLine(installation.NewestLogText()), kUnloading);
    }

    // A stop while a relay's requests, sent many in one write on each connection, are being
    // answered: the program takes no further request, and every reply that the request log holds
    // reaches the relay before its connection is closed, though the relay read nothing until the
    // stop (its receive buffers are small, so that most of the replies wait with the program)
    // and sends more requests after it. A connection whose peer takes nothing is dropped after
    // the send time-out, as at any time, and its rows keep the replies as they were written; the
    // send time-out is short then (a second), and the relay reads its other connections all along,
    // as one that read nothing for that long would be dropped too.
    void stopDeliversTheRepliesWritten_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("takesNothing");  // the mobile whose connection is never read
        QTest::newRow("SIGINT") << int(SIGINT) << QString();
        QTest::newRow("SIGTERM") << int(SIGTERM) << QString();
        QTest::newRow("SIGHUP") << int(SIGHUP) << QString();
        QTest::newRow("SIGTERM, a connection that takes nothing") << int(SIGTERM) << QStringLiteral("9000000004");
    }
    void stopDeliversTheRepliesWritten()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, takesNothing);
        constexpr int kRequests = 300;
        constexpr int kTimeoutMs = 1000;
        const QStringList mobiles{QStringLiteral("9000000001"), QStringLiteral("9000000002"), QStringLiteral("9000000003"),
                                  QStringLiteral("9000000004")};
        QStringList reading = mobiles;
        reading.removeAll(takesNothing);
        RelayProgram program(mobiles, 4096);
        QProcessEnvironment limits;
        if (!takesNothing.isEmpty())
            limits.insert(QStringLiteral("CORVANTIS_RECEIVE_TIMEOUT_MS"), QString::number(kTimeoutMs));
        QVERIFY(program.Start(m_versions->BaseURL(), limits));
        QVERIFY(WaitStopSignalsTaken(program.Pid()));
        Installation& installation = program.installation;
        ServerProcess& server = program.server;
        const qint64 from = installation.NewestLogSize();
        // The relay reads every connection that it reads up to its close, on a thread of its own.
        BackgroundReader relayReading;
        for (const QString& mobile : reading)
            relayReading.Add(mobile, program.Connection(mobile));
        if (!takesNothing.isEmpty())
            relayReading.Start();
        for (const QString& mobile : mobiles)
            QVERIFY(WriteWhole(program.Connection(mobile), RelayProgram::Request(QStringLiteral("CompanyList"), mobile).repeated(kRequests)));
        // The stop comes once many replies are written, every one of the connection that takes
        // nothing among them (the program may take the others' requests first).
        const auto written = [&](const QString& mobile) {
            return installation.NewestLogTextFrom(from).count(QStringLiteral("|Sending Data for Mobile No.") + mobile);
        };
        QVERIFY2(QTest::qWaitFor([&] { return written(QString()) >= kRequests; }, kPatienceMs),
                 qPrintable(QStringLiteral("%1 replies written").arg(written(QString()))));
        if (!takesNothing.isEmpty())
            QVERIFY2(QTest::qWaitFor([&] { return written(takesNothing) >= kRequests; }, kPatienceMs),
                     qPrintable(QStringLiteral("%1 replies written to the connection that takes nothing")
                                    .arg(written(takesNothing))));
        QCOMPARE(::kill(program.Pid(), signalNumber), 0);
        // More requests come after the stop: those the program takes before it are answered as
        // the others, the rest never.
        for (const QString& mobile : reading)
            QVERIFY(WriteWhole(program.Connection(mobile), RelayProgram::Request(QStringLiteral("CompanyList"), mobile).repeated(kRequests)));

        // Without a connection that takes nothing, the relay reads only now.
        if (takesNothing.isEmpty())
            relayReading.Start();
        QVERIFY2(QTest::qWaitFor([&] { return relayReading.Open().isEmpty(); }, kPatienceMs),
                 qPrintable(QStringLiteral("Not closed: ") + relayReading.Open().join(QLatin1Char(' '))));
        QHash<QString, QByteArray> bytes;
        for (const QString& mobile : reading)
            bytes[mobile] = relayReading.Received(mobile);
        QVERIFY(server.Process().state() == QProcess::NotRunning || server.Process().waitForFinished(kPatienceMs));
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.Process().exitCode(), 0);
        const QString log = installation.NewestLogText();
        QCOMPARE(LastLogLine(log), kUnloading);
        QCOMPARE(QFileInfo(installation.JournalPath()).size(), 0);

        // Every row's reply was received, in order; no reply was received without its row.
        const QList<QStringList> rows = installation.RequestLogRows();
        const auto logged = [&](const QString& mobile) {
            QStringList replies;
            for (const QStringList& row : rows)
                if (row.at(1) == mobile && row.at(0) == QStringLiteral("CompanyList"))
                    replies << row.at(7) + QStringLiteral("<EOF>");
            return replies;
        };
        int answered = 0;
        for (const QString& mobile : reading) {
            const QStringList expected = logged(mobile);
            const QStringList got = TakeReplies(bytes[mobile]);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("Mobile No.%1: %2 rows with a reply, %3 replies received")
                                                     .arg(mobile).arg(expected.size()).arg(got.size())));
            answered += int(expected.size());
        }
        qInfo("%d requests answered to the connections that read, every reply received", answered);
        QVERIFY(answered >= kRequests);
        if (takesNothing.isEmpty())
            return;
        // The one that took nothing was dropped with its line; its rows keep their replies.
        const QString dropped = QStringLiteral("|Send Time-out for Mobile No.%1 Client Index : 4 Reply made no progress within 1 seconds. "
                                               "Connection closed.\r\n")
                                    .arg(takesNothing);
        QVERIFY2(log.contains(dropped),
                 qPrintable(QStringLiteral("Mobile No.%1 was not dropped as stalled; its last lines:\n").arg(takesNothing)
                            + LinesAbout(log, QStringLiteral(" Client Index : 4")).join(QLatin1Char('\n')).right(2000)));
        const QStringList kept = logged(takesNothing);
        QVERIFY(!kept.isEmpty());
        for (const QString& reply : kept)
            QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("1"));
    }

    // A second signal that comes before the close has run ends the program at once, without
    // its closing lines. What it had in its journal (the table was held locked by another
    // program, so nothing had moved) is not lost: it reaches the table at the next start.
    void secondSignalEndsAtOnce()
    {
        ListeningProgram program;
        QVERIFY(program.Start(m_versions->BaseURL()));
        Installation& installation = program.installation;
        ServerProcess& server = program.server;
        const quint16 port = program.port;
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(installation.DataFolder() + QStringLiteral("/master.sqlite")), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(Member(Exchange(port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QVERIFY(server.WaitForLog(QStringLiteral("|Error while Inserting Request in LogData.")));
        // Both signals wait while the program is stopped and come one after the other.
        const pid_t pid = program.Pid();
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        QCOMPARE(::kill(pid, SIGINT), 0);
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(server.Process().waitForFinished(kPatienceMs));
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(server.Process().exitCode() == 128 + SIGINT || server.Process().exitCode() == 128 + SIGTERM,
                 qPrintable(QString::number(server.Process().exitCode())));
        QVERIFY(!installation.NewestLogText().contains(QStringLiteral("|Form is unloading by method : ")));
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QVERIFY(installation.RequestLogRows().isEmpty());
        QCOMPARE(installation.JournalRecords().size(), size_t(2));

        ServerProcess again(installation);
        QVERIFY(again.Start(m_versions->BaseURL()));
        QList<QStringList> rows;
        QTRY_COMPARE_WITH_TIMEOUT((rows = installation.RequestLogRows()).size(), 1, kPatienceMs);
        QCOMPARE(rows.first().at(0), QStringLiteral("Login"));
    }

    // After a kill -9 with requests only in the journal (another program held the table), the
    // next start says in its text log that it moves them, counting the rows the move brings into
    // the table (a request and its reply make one), and says so of the move's failure too (the
    // table is still held for writing then); once the table is free each row reaches it once and
    // the journal is emptied. A request whose reply had not come (the program was killed while it
    // handled it) is a row of its own; a reply whose request had moved before brings none.
    void recoveryAfterKillInTheTextLog_data()
    {
        QTest::addColumn<bool>("unanswered");
        QTest::newRow("answered requests") << false;
        QTest::newRow("a request without its reply, a reply without its request") << true;
    }
    void recoveryAfterKillInTheTextLog()
    {
        QFETCH(bool, unanswered);
        ListeningProgram program;
        QVERIFY(program.Start(m_versions->BaseURL()));
        Installation& installation = program.installation;
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(installation.DataFolder() + QStringLiteral("/master.sqlite")), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY2(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status"))
                     == QStringLiteral("1"),
                 qPrintable(installation.NewestLogText()));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Member(Exchange(program.port, RequestText(QStringLiteral("CompanyList"), kMobile1, QStringLiteral("IMEI-1"))),
                            QStringLiteral("Status")),
                     QStringLiteral("1"));
        QVERIFY(program.server.WaitForLog(QStringLiteral("|Error while Inserting Request in LogData.")));
        program.server.Kill();
        const std::vector<RequestJournal::Record> left = installation.JournalRecords();
        const auto records = std::count_if(left.cbegin(), left.cend(), [](const RequestJournal::Record& record) {
            return record.kind != RequestJournal::Record::Mark;
        });
        QCOMPARE(int(records), 10);
        if (unanswered) {
            qint32 ticket = 0;
            for (const RequestJournal::Record& record : left)
                ticket = std::max(ticket, record.ticket);
            RequestJournal::Record request;
            request.kind = RequestJournal::Record::Request;
            request.ticket = ticket + 1;
            request.time = QDateTime::currentDateTime();
            request.time.setTime(QTime(request.time.time().hour(), request.time.time().minute(), request.time.time().second()));
            request.action = QStringLiteral("CompanyList");
            request.mobileNo = kMobile1;
            request.userID = kUserID;
            request.folderName = kCompany;
            request.ipAddress = QStringLiteral("127.0.0.1");
            request.text = RequestText(QStringLiteral("CompanyList"), kMobile1, QStringLiteral("IMEI-1")).chopped(5);
            RequestJournal::Record reply;
            reply.kind = RequestJournal::Record::Reply;
            reply.ticket = ticket + 2;
            reply.time = request.time;
            reply.text = QStringLiteral("{\"Action\":\"CompanyList\",\"Status\":1}");
            QFile journal(installation.JournalPath());
            QVERIFY(journal.open(QIODevice::Append));
            QVERIFY(journal.write(RequestJournal::Encode(request) + RequestJournal::Encode(reply)) > 0);
        }
        // Read as before, but not written.
        QCOMPARE(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

        // A later start: a text log of its own, up to its listening.
        const QString killedLog = installation.NewestLogText();
        ServerProcess again(installation);
        again.SetClock(QDateTime::currentDateTime().addDays(1));
        QVERIFY(again.Start(m_versions->BaseURL()));
        QString log;
        QVERIFY2(QTest::qWaitFor([&] {
                     log = installation.NewestLogText();
                     return (log != killedLog && log.contains(QStringLiteral("|Start Accepting Connection for mobile clients.")))
                            || again.Process().state() == QProcess::NotRunning;
                 }, 2 * kPatienceMs) && log != killedLog,
                 qPrintable(again.Output()));
        const QString moving = QStringLiteral("Moving %1 request-log records left by the last run into LogData.")
                                   .arg(unanswered ? 6 : 5);
        const QStringList lines = log.split(QStringLiteral("\r\n"));
        const qsizetype at = std::find_if(lines.cbegin(), lines.cend(), [&](const QString& line) {
                                 return line.section(QLatin1Char('|'), 1) == moving;
                             }) - lines.cbegin();
        QVERIFY2(at + 1 < lines.size(), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines.at(at + 1).section(QLatin1Char('|'), 1).startsWith(QStringLiteral("Error while Inserting Request in LogData. Error No.")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(int(log.count(moving)), 1);

        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QList<QStringList> rows;
        QTRY_COMPARE_WITH_TIMEOUT((rows = installation.RequestLogRows()).size(), unanswered ? 6 : 5, kPatienceMs);
        QCOMPARE(rows.first().at(0), QStringLiteral("Login"));
        for (int i = 1; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).at(0), QStringLiteral("CompanyList"));
            // Each answered row has its reply; the one left unanswered has none.
            QCOMPARE(rows.at(i).at(7).isEmpty(), i == 5);
        }
        QTRY_VERIFY_WITH_TIMEOUT(installation.JournalRecords().empty(), kPatienceMs);
    }

    // The log viewer closes its window on the same signals: status 0 and its lock given back.
    void signalClosesTheViewer_data() { AddSignalRows(); }
    void signalClosesTheViewer()
    {
        QFETCH(int, signalNumber);
        Installation installation;
        QVERIFY(installation.IsValid());
        installation.WriteSettings(Installation::ListeningSettings(FreePort()));
        ServerProcess viewer(installation, QStringLiteral(LODREVIN_BINARY), QStringLiteral("Lodrevin"));
        QVERIFY(viewer.Start(m_versions->BaseURL()));
        QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(viewer.LockFile(true))
                                              || viewer.Process().state() == QProcess::NotRunning; }, kPatienceMs),
                 qPrintable(viewer.Output()));
        QTest::qWait(500);  // its start-up has read the log
        QCOMPARE(viewer.Process().state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(viewer.Process().processId()), signalNumber), 0);
        QVERIFY(viewer.Process().waitForFinished(kPatienceMs));
        QCOMPARE(viewer.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.Process().exitCode(), 0);
        QVERIFY(!QFileInfo::exists(viewer.LockFile(true)));
        QVERIFY2(!viewer.Output().contains(QStringLiteral("Message box: ")), qPrintable(viewer.Output()));
    }
};

QTEST_GUILESS_MAIN(ServerSignalTest)
#include "test_server_signals.moc"
