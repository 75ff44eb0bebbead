// A stop signal that comes while a start-up message is on show, with message boxes shown (not
// written to the terminal): the first SIGINT or SIGTERM closes the box as its default button would
// and the program ends as it would then have ended, at once, instead of waiting for a user.
//
// On the offscreen platform only the messages of the window's load can be met this way (the
// signal may come before the box opens: it waits for it). On an X display with a window manager
// (run under run-with-window-manager) the test waits until the box is on screen, so every
// start-up message is met: those of the load and those of the first activation. There each box
// is also measured against its title.
#include "ServerTestSupport.h"
#include "WindowFrame.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <optional>

using namespace servertest;

namespace {
enum class Program { Server, Viewer };
enum class Start { WrongFolder, SecondCopy, NoSettings, BrokenSettings, NoVersionFile };

bool OnDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariable("QT_QPA_PLATFORM") == QStringLiteral("xcb");
}

// The program's dialog window (a message box) on screen, by its X window id; 0 when it shows none.
quint64 DialogOf(qint64 pid)
{
    using windowtest::XOutput;
    const QStringList windows = XOutput(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                    QStringLiteral("--pid"), QString::number(pid)})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& window : windows)
        if (XOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), window.trimmed(), QStringLiteral("_NET_WM_WINDOW_TYPE")})
                .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")))
            return window.trimmed().toULongLong();
    return 0;
}

// Whether the program has a dialog window (a message box) on screen.
bool ShowsDialog(qint64 pid)
{
    return DialogOf(pid) != 0;
}
}  // namespace

Q_DECLARE_METATYPE(Program)
Q_DECLARE_METATYPE(Start)

class StartupBoxSignalTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;

    // A program started on an installation made to meet `start`, with its boxes shown (on the
    // display when the test runs on one).
    struct Started {
        std::unique_ptr<Installation> installation;
        std::unique_ptr<ServerProcess> process;
        std::unique_ptr<QLockFile> other;  // the lock of another copy, for a second copy
    };
    void StartProgram(Program program, Start start, Started& started)
    {
        started.installation = std::make_unique<Installation>();
        Installation& installation = *started.installation;
        QVERIFY(installation.IsValid());
        fixtures::SettingsFile settings = Installation::ListeningSettings(FreePort());
        settings.AutoStart = false;
        installation.WriteSettings(settings);
        QString folder;
        if (start == Start::WrongFolder) {
            folder = installation.Root() + QStringLiteral("/CALDERWICK/Corvantis-old");
            QDir().mkpath(folder);
        } else if (start == Start::NoSettings) {
            QFile::remove(installation.SettingsPath());
        } else if (start == Start::BrokenSettings) {
            QFile file(installation.SettingsPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"StaticIP\": tru");
        }
        std::unique_ptr<ServerProcess>& process = started.process;
        process = program == Program::Server
                      ? std::make_unique<ServerProcess>(installation, folder)
                      : std::make_unique<ServerProcess>(installation, QStringLiteral(LODREVIN_BINARY), QStringLiteral("Lodrevin"), folder);
        // Another copy of the same account holds the one-copy lock.
        if (start == Start::SecondCopy) {
            started.other = std::make_unique<QLockFile>(process->LockFile(program == Program::Viewer));
            QVERIFY(started.other->tryLock(0));
        }
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("CORVANTIS_MESSAGE_BOXES"), QStringLiteral("show"));
        if (OnDisplay())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QString versions = start == Start::NoVersionFile ? QStringLiteral("http://127.0.0.1:%1").arg(FreePort())
                                                               : m_versions->BaseURL();
        QVERIFY(process->Start(versions, {}, environment));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
    }

    void signalDuringStartupMessage_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<Start>("start");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("exitCode");  // as after the box's default button
        const bool onDisplay = OnDisplay();
        // `whileLoading`: the box comes while the window loads; the others only on a display.
        const auto row = [onDisplay](const char* name, Program program, Start start, int signalNumber, int exitCode,
                                     bool whileLoading) {
            if (whileLoading || onDisplay)
                QTest::newRow(name) << program << start << signalNumber << exitCode;
        };
        row("server, wrong folder", Program::Server, Start::WrongFolder, SIGINT, 1, true);
        row("server, second copy", Program::Server, Start::SecondCopy, SIGTERM, 1, true);
        row("server, broken settings", Program::Server, Start::BrokenSettings, SIGINT, 1, false);
        // The start goes on after these boxes; the signal then closes the window.
        row("server, no settings", Program::Server, Start::NoSettings, SIGTERM, 0, false);
        row("server, no version file", Program::Server, Start::NoVersionFile, SIGINT, 0, false);
        row("viewer, wrong folder", Program::Viewer, Start::WrongFolder, SIGTERM, 1, true);
        row("viewer, second copy", Program::Viewer, Start::SecondCopy, SIGINT, 1, true);
        row("viewer, broken settings", Program::Viewer, Start::BrokenSettings, SIGTERM, 1, false);
    }
    void signalDuringStartupMessage()
    {
        QFETCH(Program, program);
        QFETCH(Start, start);
        QFETCH(int, signalNumber);
        QFETCH(int, exitCode);
        const bool onDisplay = OnDisplay();
        Started started;
        StartProgram(program, start, started);
        if (QTest::currentTestFailed())
            return;
        const std::unique_ptr<ServerProcess>& process = started.process;
        const std::unique_ptr<QLockFile>& other = started.other;
        const qint64 pid = process->Process().processId();
        if (onDisplay)
            QVERIFY2(QTest::qWaitFor([&] { return ShowsDialog(pid) || process->Process().state() == QProcess::NotRunning; }, kPatienceMs)
                         && process->Process().state() == QProcess::Running,
                     qPrintable(process->Output()));
        else
            QVERIFY2(WaitStopSignalsTaken(pid), qPrintable(process->Output()));

        QCOMPARE(::kill(static_cast<pid_t>(pid), signalNumber), 0);
        QVERIFY2(process->Process().waitForFinished(20000), "the program waits for its message to be answered");
        QCOMPARE(process->Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->Process().exitCode(), exitCode);
        if (other)
            QVERIFY(other->isLocked());
    }

    // The start-up messages of both programs on the screen: each box shows its whole title in
    // the window manager's frame, beside the frame's buttons (measured on a display only).
    void startupBoxShowsItsWholeTitle_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("titleStart");
        if (!OnDisplay())
            return;
        const QString server = QStringLiteral("Tessarin Mobile SQL Client");
        const QString viewer = QStringLiteral("Tessarin Mobile SQL Log");
        QTest::newRow("server, no settings") << Program::Server << Start::NoSettings << server;
        QTest::newRow("server, second copy") << Program::Server << Start::SecondCopy << server;
        QTest::newRow("server, broken settings") << Program::Server << Start::BrokenSettings << server;
        QTest::newRow("server, no version file") << Program::Server << Start::NoVersionFile << server;
        // A box without a title of its own has the program's name.
        QTest::newRow("viewer, wrong folder") << Program::Viewer << Start::WrongFolder << "Lodrevin";
        QTest::newRow("viewer, second copy") << Program::Viewer << Start::SecondCopy << viewer;
        QTest::newRow("viewer, broken settings") << Program::Viewer << Start::BrokenSettings << viewer;
    }
    void startupBoxShowsItsWholeTitle()
    {
        if (!OnDisplay())
            QSKIP("a box's frame is measured on a display with a window manager");
        QFETCH(Program, program);
        QFETCH(Start, start);
        QFETCH(QString, titleStart);
        Started started;
        StartProgram(program, start, started);
        if (QTest::currentTestFailed())
            return;
        QProcess& process = started.process->Process();
        quint64 dialog = 0;
        std::optional<windowtest::Frame> frame;
        QVERIFY2(QTest::qWaitFor([&] {
                     if (process.state() == QProcess::NotRunning)
                         return true;
                     dialog = dialog ? dialog : DialogOf(process.processId());
                     frame = dialog ? windowtest::FrameOf(dialog) : std::nullopt;
                     return frame.has_value();
                 }, kPatienceMs) && frame,
                 qPrintable(started.process->Output()));
        QVERIFY2(frame->title.startsWith(titleStart), qPrintable(frame->title));
        const int needed = windowtest::FrameWidthForTitle(frame->title, frame->titleBar);
        QVERIFY2(frame->width >= needed,
                 qPrintable(QStringLiteral("\"%1\": a frame %2 wide for a title that needs %3").arg(frame->title).arg(frame->width).arg(needed)));
        // A stop signal closes the box, and the program ends.
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(20000));
    }
};

QTEST_MAIN(StartupBoxSignalTest)
#include "test_server_startup_boxes.moc"
