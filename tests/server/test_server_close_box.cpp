// The real program's window closed by its close box under a window manager (the manager's close
// request, as its title bar's close button gives it): it asks nothing and ends with its closing
// line, status 0, as always; but first, as Exit and the stop signals do, it stops accepting with
// its line, and the replies already written go out, within the same bounded wait.
#include "ServerTestSupport.h"
#include "WindowManagerClose.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

using namespace servertest;

namespace {
const QString kMobile1 = QStringLiteral("9000000001");
const QString kClosing =
    QStringLiteral("Form is unloading by method : The user chose the Close command from the Control menu on the form.");
// The close box's first line, as Exit's and the stop signals'.
const QString kStopping = QStringLiteral("|Stop Accepting Connection for mobile clients.\r\n");

// Empty when the program has taken the close request (its text log has the stop's first line
// since `from`); otherwise says that it has not, with the end of the log.
QString CloseNotTaken(const Installation& installation, qint64 from)
{
    const QString log = installation.NewestLogTextFrom(from);
    if (log.contains(kStopping))
        return {};
    return QStringLiteral("The close request did not reach the program: no \"Stop Accepting Connection\" line "
                          "after it.\n")
           + LastLinesShort(log);
}
}  // namespace

class ServerCloseBoxTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;

    // Starts the program in its window with the send time-out given, and logs the mobile in.
    // `window` takes the program's window, once the window manager has taken it in.
    bool StartLoggedIn(ListeningProgram& program, int timeoutMs, quint64* window)
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("CORVANTIS_RECEIVE_TIMEOUT_MS"), QString::number(timeoutMs));
        environment.insert(QStringLiteral("CORVANTIS_MAX_REQUEST_BYTES"), QString::number(8 * 1024 * 1024));
        if (!program.Start(m_versions->BaseURL(), environment)) {
            qWarning("The program did not start listening.");
            return false;
        }
        if (Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status"))
            != QStringLiteral("1")) {
            qWarning("The mobile was not logged in.");
            return false;
        }
        *window = windowtest::ManagedWindowOf(program.Pid(), QStringLiteral("Tessarin Mobile SQL Client"));
        if (*window == 0) {
            qWarning("No window of the program was taken in by the window manager.");
            return false;
        }
        return true;
    }

    // Closes the program's window as a user does with its close box: the window manager is
    // asked, once, to close it. What the program does then is for the test to wait for.
    static bool CloseBox(quint64 window)
    {
        const QString failed = windowtest::CloseByWindowManager(window);
        if (!failed.isEmpty())
            qWarning("%s", qPrintable(failed));
        return failed.isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under run-with-window-manager");
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
    }

    // A client reads a reply of six megabytes steadily, much of it still with the program when
    // the window is closed: it gets the whole reply with its "<EOF>" and then an orderly close. A
    // client that takes nothing of its reply does not hold the end for long: it is dropped after
    // the send time-out, as at any time. Either way the program ends with status 0 and its
    // closing line.
    void closeBoxDeliversTheRepliesWritten_data()
    {
        QTest::addColumn<bool>("reads");
        QTest::newRow("a client taking its reply") << true;
        QTest::newRow("a client that takes nothing") << false;
    }
    void closeBoxDeliversTheRepliesWritten()
    {
        QFETCH(bool, reads);
        constexpr int kTimeoutMs = 3000;
        constexpr qsizetype kDocumentNoLength = 6000000;
        // Read at 1.25 MiB/s: about five seconds for the whole reply.
        constexpr qsizetype kPerStep = 64 * 1024;
        constexpr int kStepMs = 50;
        ListeningProgram program;
        quint64 window = 0;
        QVERIFY(StartLoggedIn(program, kTimeoutMs, &window));
        const Installation& installation = program.installation;
        ServerProcess& server = program.server;
        const qint64 from = installation.NewestLogSize();

        // A small receive buffer (the least the system allows for a client that takes nothing),
        // so that most of the reply waits with the program.
        const int fd = ConnectRaw(program.port, false, reads ? 64 * 1024 : 1);
        QVERIFY(fd >= 0);
        QVERIFY(SendAll(fd, DocumentRequest(kMobile1, QStringLiteral("R"), kDocumentNoLength, false)));
        QVERIFY(QTest::qWaitFor([&] {
            return installation.NewestLogTextFrom(from).contains(QStringLiteral("|Sending Data for Mobile No.9000000001 "));
        }, kPatienceMs));
        QByteArray received;
        bool closed = false;
        if (reads) {
            // A moment in, the reader has taken some of it.
            received = ReadSteadily(fd, kPerStep, kStepMs, &closed, 1000);
            QVERIFY(!closed && !received.isEmpty() && !received.endsWith("<EOF>"));
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(CloseBox(window));
        Ending ending = Ending::Open;
        if (reads) {
            // The reader goes on reading at its pace meanwhile.
            received += ReadSteadily(fd, kPerStep, kStepMs, &closed, 4 * kPatienceMs);
            QVERIFY2(QTest::qWaitFor([&] {
                         received += ReadWaitingTo(fd, &ending);
                         return ending != Ending::Open;
                     }, kPatienceMs),
                     "the reader's connection did not end");
        }
        QVERIFY2(QTest::qWaitFor([&] { return CloseNotTaken(installation, from).isEmpty(); }, kPatienceMs),
                 qPrintable(CloseNotTaken(installation, from)));
        QVERIFY2(server.Process().state() == QProcess::NotRunning || server.Process().waitForFinished(kPatienceMs),
                 qPrintable(QStringLiteral("The program took the close request but did not end.\n")
                            + LastLinesShort(installation.NewestLogTextFrom(from))));
        const qint64 took = clock.elapsed();
        ::close(fd);
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.Process().exitCode(), 0);
        const QString log = installation.NewestLogTextFrom(from);
        QVERIFY2(LastLogLine(log) == kClosing, qPrintable(LastLinesShort(log)));
        QList<QStringList> rows;
        QTRY_VERIFY_WITH_TIMEOUT((rows = installation.RequestLogRows()).size() == 2, kPatienceMs);
        const QString written = rows.last().at(7) + QStringLiteral("<EOF>");
        QVERIFY(written.size() > kDocumentNoLength);
        // No question was asked; the window said for whom it waited.
        QVERIFY2(!server.Output().contains(QStringLiteral("Message box: ")), qPrintable(server.Output()));
        QVERIFY2(log.contains(QStringLiteral("|Closing : waiting for 1 connection to take the replies written to it, "
                                             "at most 6 seconds.\r\n")),
                 qPrintable(LastLinesShort(log)));

        if (reads) {
            QVERIFY2(received.size() == written.size() && received.endsWith("<EOF>"),
                     qPrintable(QStringLiteral("%1 of %2 bytes, %3 ms after the close\n")
                                    .arg(received.size()).arg(written.size()).arg(took)
                                + LastLinesShort(log)));
            QCOMPARE(QString::fromLatin1(received), written);
            QVERIFY2(ending == Ending::Orderly, "the connection was reset");
            QVERIFY2(!log.contains(QStringLiteral("|Send Time-out")), qPrintable(LastLinesShort(log)));
            qInfo("a reply of %lld bytes taken whole, and the program ended, within %lld ms of the close",
                  qint64(received.size()), took);
            return;
        }
        // Dropped after one send time-out, with its line, before the program ended.
        QVERIFY2(log.contains(QStringLiteral("|Send Time-out for Mobile No.9000000001 Client Index : 1 Reply made no progress "
                                             "within 3 seconds. Connection closed.\r\n")),
                 qPrintable(LastLinesShort(log)));
        QVERIFY2(took < 2 * kTimeoutMs + kPatienceMs, qPrintable(QString::number(took)));
        qInfo("a client taking nothing was dropped; the program ended %lld ms after its window was closed", took);
    }

    // With nothing owed the close box ends the program at once: a connection that is open but
    // has no reply waiting (one that sent nothing yet) holds nothing up, whatever the send
    // time-out, and is closed with the program.
    void closeBoxWithNothingOwedEndsAtOnce()
    {
        constexpr int kTimeoutMs = 60000;
        ListeningProgram program;
        quint64 window = 0;
        QVERIFY(StartLoggedIn(program, kTimeoutMs, &window));
        const Installation& installation = program.installation;
        ServerProcess& server = program.server;
        const qint64 from = installation.NewestLogSize();
        const int idle = ConnectRaw(program.port, false);
        QVERIFY(idle >= 0);
        QVERIFY(QTest::qWaitFor([&] {
            return installation.NewestLogTextFrom(from).contains(QStringLiteral("|Connection Request Accepted"));
        }, kPatienceMs));

        QElapsedTimer clock;
        clock.start();
        QVERIFY(CloseBox(window));
        QVERIFY2(QTest::qWaitFor([&] { return CloseNotTaken(installation, from).isEmpty(); }, kPatienceMs),
                 qPrintable(CloseNotTaken(installation, from)));
        QVERIFY2(server.Process().state() == QProcess::NotRunning || server.Process().waitForFinished(kPatienceMs),
                 qPrintable(QStringLiteral("The program took the close request but did not end.\n")
                            + LastLinesShort(installation.NewestLogTextFrom(from))));
        const qint64 took = clock.elapsed();
        Ending ending = Ending::Open;
        QVERIFY(QTest::qWaitFor([&] {
            ReadWaitingTo(idle, &ending);
            return ending != Ending::Open;
        }, kPatienceMs));
        ::close(idle);
        QCOMPARE(server.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.Process().exitCode(), 0);
        const QString log = installation.NewestLogTextFrom(from);
        QVERIFY2(LastLogLine(log) == kClosing, qPrintable(LastLinesShort(log)));
        QVERIFY2(took < kTimeoutMs / 2, qPrintable(QString::number(took)));
        qInfo("the program ended %lld ms after its window was closed", took);
    }
};

QTEST_GUILESS_MAIN(ServerCloseBoxTest)
#include "test_server_close_box.moc"
