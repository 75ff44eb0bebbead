// The server window driven in this process: start-up and its refusals, the event pane, the
// mobile-app version file, the connection limits, the mode change and the message rules.
#include "TCPClient.h"
#include "WidgetCaptions.h"
#include "WindowTestSupport.h"

#include "clock/Clock.h"
#include "clsSetup.h"
#include "store/UserSettings.h"
#include "text/Ansi.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

using namespace servertest;

// Reaches the window's private send so that a send on a gone slot can be tried directly.
class ServerWindowTest : public QObject {
    Q_OBJECT
public:
    // Static, so that peerGoneBeforeReply can call it with any window and with any slot number,
    // including one that has no connection behind it.
    static void SendReply(frmTessarinMobileClient& window, qint16 slot, const QString& text)
    {
        window.SendReply(slot, text);
    }

private:
    // Holds the isolated user settings for the whole run; initTestCase points the settings store
    // at its config folder before any window is made, so no test reads or writes the real user's
    // settings.
    QTemporaryDir m_home;
    // The HTTP server the windows fetch the version file from; it outlives every test, so init
    // resets its status and body, and versionFile reads its request count relative to the value
    // before the start.
    std::unique_ptr<VersionServer> m_versions;

    // A started window on a listening installation.
    struct Running {
        // Declared before the window, so the window is destroyed first and can still reach its
        // folders, lock and log while it closes.
        std::unique_ptr<Installation> installation;
        std::unique_ptr<frmTessarinMobileClient> window;
        // Stays 0 until StartListening picks a free port and writes it into the settings.
        quint16 port = 0;
    };
    // Writes listening settings for a free port with the given AutoStart flag, builds the window
    // on that installation and starts it; with autoStart true the start goes on to accept
    // connections and minimise the window.
    Running StartListening(bool autoStart = true)
    {
        Running running;
        running.installation = std::make_unique<Installation>();
        running.port = FreePort();
        fixtures::SettingsFile settings = Installation::ListeningSettings(running.port);
        settings.AutoStart = autoStart;
        running.installation->WriteSettings(settings);
        running.window = MakeWindow(running.installation->ProgramFolder(), running.installation->Root());
        // The start's result is not looked at here; tests that depend on it check IsStarted or the
        // listener themselves.
        StartWindow(*running.window);
        return running;
    }

private slots:
    // Runs once before all tests: the settings store is isolated and every window made afterwards
    // fetches its version file from the local server.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
        PointVersionURL(m_versions->BaseURL());
    }

    // Each test starts from a version file with both keys (Android 3.4.5, iOS 6.7.8) and a reset
    // clock; the URL is set again because unreachableSiteKeepsDefaults and others point it
    // elsewhere.
    void init()
    {
        m_versions->status = 200;
        m_versions->body = "AndroidVersion=3.4.5\r\niOSVersion=6.7.8\r\n";
        PointVersionURL(m_versions->BaseURL());
        platform::Clock::Reset();
    }

    // --- start-up ---------------------------------------------------------------------------

    void loadRefusals_data()
    {
        // Each row gives the program folder below a temporary root, whether this process holds the
        // one-copy lock first, and the only box text expected; an empty text means the load must
        // pass without any box.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("otherCopyRuns");
        QTest::addColumn<QString>("message");
        QTest::newRow("second copy") << "CALDERWICK/Corvantis" << true << "Tessarin Mobile Client is already running.";
        // The folder is wrong here too, yet the box is the one for a second copy: the lock refusal
        // is the one that shows when both apply.
        QTest::newRow("second copy, other folder") << "Elsewhere" << true << "Tessarin Mobile Client is already running.";
        QTest::newRow("wrong folder") << "CALDERWICK/Corvantis2" << false
                                      << "Application must be in CALDERWICK\\Corvantis Folder.";
        // Only the parent folder's name differs, and the program sits one level deeper; either is
        // enough to refuse.
        QTest::newRow("wrong parent") << "CALDERWICKS/Corvantis/x" << false
                                      << "Application must be in CALDERWICK\\Corvantis Folder.";
        // The folder names are matched without regard to case.
        QTest::newRow("lower case folder passes") << "calderwick/corvantis" << false << "";
    }
    void loadRefusals()
    {
        QFETCH(QString, folder);
        QFETCH(bool, otherCopyRuns);
        QFETCH(QString, message);
        QTemporaryDir root;
        const QString programFolder = root.path() + QLatin1Char('/') + folder;
        QDir().mkpath(programFolder);
        // The window is expected to take its one-copy lock at server.lock in the root, so holding
        // that lock here makes it see a running copy.
        QLockFile other(root.path() + QStringLiteral("/server.lock"));
        if (otherCopyRuns)
            QVERIFY(other.tryLock(0));
        // Collects the text and title of each message box raised while it lives, so a test can
        // compare them after the call.
        BoxRecorder boxes;
        auto window = MakeWindow(programFolder, root.path());
        if (message.isEmpty()) {
            QVERIFY(boxes.texts.isEmpty());
            QVERIFY(!window->IsUnloaded());
        } else {
            QCOMPARE(boxes.texts, QStringList{message});
            QVERIFY(window->IsUnloaded());
            // A refused load leaves exit code 1, the code the program ends with after such a box.
            QCOMPARE(window->ExitCode(), 1);
            // Refused at load: nothing was read and nothing listens.
            QVERIFY(!QDir(programFolder + QStringLiteral("/LogFiles")).exists());
            // Nothing listens: the refusal comes before any socket is opened.
            QVERIFY(!window->Sockets()->IsListening());
        }
    }

    // The switch is found without regard to case, among other arguments and even inside a longer
    // argument, as the rows show; "-x" alone turns nothing on.
    void testModeSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("testing");
        QTest::newRow("none") << QStringList{QStringLiteral("-x")} << false;
        QTest::newRow("exact") << QStringList{QStringLiteral("/TestMode")} << true;
        QTest::newRow("lower case among others") << QStringList{QStringLiteral("a"), QStringLiteral("/testmode"), QStringLiteral("b")}
                                                 << true;
        QTest::newRow("inside a word") << QStringList{QStringLiteral("x/TESTMODEy")} << true;
    }
    void testModeSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, testing);
        Installation installation;
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root(), arguments);
        QCOMPARE(window->TestingMode(), testing);
        // The testing mode alone keeps the test command hidden; testCommandOfDevelopmentRun shows
        // it when the run is from the development environment.
        QVERIFY(!window->TestCommandButton()->isVisibleTo(window.get()));
    }

    // Without a settings file the start still succeeds: one box with the program's title, the two
    // accepting commands disabled and command 3 enabled so settings can be made, no log folder, no
    // listener, the window not minimised, and the version file still fetched.
    void missingSettingsStart()
    {
        Installation installation;
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root());
        QVERIFY(StartWindow(*window));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("TessarinMobileClientSettings.json file not found.")});
        QVERIFY(boxes.titles.first().startsWith(QStringLiteral("Tessarin Mobile SQL Client (")));
        QVERIFY(!window->GetSetup()->lSettingFound);
        QVERIFY(!window->Command(1)->isEnabled());
        QVERIFY(!window->Command(2)->isEnabled());
        QVERIFY(window->Command(3)->isEnabled());
        QVERIFY(!QDir(installation.ProgramFolder() + QStringLiteral("/LogFiles")).exists());
        QVERIFY(!window->Sockets()->IsListening());
        QVERIFY(!window->isMinimized());
        QCOMPARE(window->AndroidVersion(), QStringLiteral("3.4.5"));
        // An empty list from MisdrawnAmpersands is expected for every caption of the window.
        QCOMPARE(widgettest::MisdrawnAmpersands(window.get()), QStringList());
    }

    void autoStartListensAndMinimises()
    {
        Running running = StartListening();
        QVERIFY(running.window->IsStarted());
        QVERIFY(running.window->isMinimized());
        QVERIFY(running.window->Sockets()->IsListening());
        // Slot 0 is the listener (blockedAndFreedSlots shows connections numbered from 1), so its
        // local port is the one written into the settings.
        QCOMPARE(running.window->Sockets()->LocalPort(0), running.port);
        QCOMPARE(running.window->Command(1)->text(), QStringLiteral("Start Accepting"));
        QCOMPARE(running.window->Command(2)->text(), QStringLiteral("Stop Accepting"));
        // The title ends with the build's version in parentheses.
        QVERIFY(running.window->windowTitle().endsWith(QStringLiteral(" (") + QStringLiteral(CORVANTIS_VERSION) + QLatin1Char(')')));
        // A second activation repeats nothing.
        const QString title = running.window->windowTitle();
        // Hiding and showing again gives the window a second activation; an unchanged title and
        // single log lines show the start-up work did not run twice.
        running.window->hide();
        running.window->show();
        QTest::qWait(50);
        QCOMPARE(running.window->windowTitle(), title);
        QVERIFY(running.installation->NewestLogText().contains(QStringLiteral("|Start Logging")));
        QVERIFY(running.installation->NewestLogText().contains(QStringLiteral("|Start Accepting Connection for mobile clients.")));
    }

    void withoutAutoStartStaysIdle()
    {
        // Without AutoStart the window is started but neither listening nor minimised, and command
        // 1 is ready to begin.
        Running running = StartListening(false);
        QVERIFY(running.window->IsStarted());
        QVERIFY(!running.window->isMinimized());
        QVERIFY(!running.window->Sockets()->IsListening());
        QVERIFY(running.window->Command(1)->isEnabled());
        running.window->Command(1)->click();
        QVERIFY(running.window->Sockets()->IsListening());
        running.window->Command(2)->click();
        QVERIFY(!running.window->Sockets()->IsListening());
        // Stopping closes the listener, so slot 0 reports port 0; starting again binds the
        // configured port anew.
        QCOMPARE(running.window->Sockets()->LocalPort(0), quint16(0));
        running.window->Command(1)->click();
        QCOMPARE(running.window->Sockets()->LocalPort(0), running.port);
    }

    // --- event pane --------------------------------------------------------------------------

    void eventPaneKeeps101Lines()
    {
        Running running = StartListening(false);
        clsSetup* setup = running.window->GetSetup();
        for (int i = 1; i <= 150; ++i)
            emit setup->ShowEvents(QStringLiteral("line %1").arg(i));
        QCoreApplication::processEvents();
        QString pane = running.window->PaneText();
        QCOMPARE(pane.count(QStringLiteral("\r\n")), 101);
        QVERIFY(pane.startsWith(QStringLiteral("line 50\r\n")));
        QVERIFY(pane.endsWith(QStringLiteral("line 150\r\n")));
        // The widget shows the same lines, one block each, and the last line is in view.
        QPlainTextEdit* edit = running.window->EventPane();
        // 102 blocks for 101 lines, since the text ends with a line break and leaves an empty last
        // block.
        QTRY_COMPARE_WITH_TIMEOUT(edit->document()->blockCount(), 102, kPatienceMs);
        QCOMPARE(edit->document()->firstBlock().text(), QStringLiteral("line 50"));
        // The cursor stands at the end (the document counts one closing separator beyond the
        // text), which keeps the newest line in view.
        QCOMPARE(edit->textCursor().position(), edit->document()->characterCount() - 1);

        // An event text with CR LF inside counts as several lines; one call drops one line.
        emit setup->ShowEvents(QStringLiteral("a\r\nb\r\nc"));
        pane = running.window->PaneText();
        QCOMPARE(pane.count(QStringLiteral("\r\n")), 103);
        QVERIFY(pane.startsWith(QStringLiteral("line 51\r\n")));
        QTRY_COMPARE_WITH_TIMEOUT(edit->document()->blockCount(), 104, kPatienceMs);
        emit setup->ShowEvents(QStringLiteral("next"));
        QCoreApplication::processEvents();
        pane = running.window->PaneText();
        QCOMPARE(pane.count(QStringLiteral("\r\n")), 103);
        QVERIFY(pane.startsWith(QStringLiteral("line 52\r\n")));
        QTRY_COMPARE_WITH_TIMEOUT(edit->document()->firstBlock().text(), QStringLiteral("line 52"), kPatienceMs);
        QCOMPARE(edit->document()->blockCount(), 104);
        // While minimised the widget waits; restored, it shows the same lines.
        running.window->showMinimized();
        for (int i = 0; i < 5; ++i)
            emit setup->ShowEvents(QStringLiteral("hidden %1").arg(i));
        QCoreApplication::processEvents();
        QCOMPARE(edit->document()->firstBlock().text(), QStringLiteral("line 52"));
        running.window->showNormal();
        QVERIFY(QTest::qWaitFor([&] {
            // The widget joins lines with LF while PaneText uses CR LF, so LF is turned into CR LF
            // before the two are compared.
            return edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")) == running.window->PaneText();
        }, kPatienceMs));
        QVERIFY(running.window->PaneText().endsWith(QStringLiteral("hidden 4\r\n")));
        {
            // A line every 10 ms for a second: the widget is redrawn at most every 200 ms.
            QElapsedTimer clock;
            clock.start();
            QList<qint64> redraws;
            const auto connection = connect(edit->document(), &QTextDocument::contentsChanged, this, [&] {
                // Content changes less than 20 ms after the last counted one belong to the same
                // redraw and are not counted again.
                if (redraws.isEmpty() || clock.elapsed() - redraws.last() > 20)
                    redraws << clock.elapsed();
            });
            for (int i = 0; clock.elapsed() < 1000; ++i) {
                emit setup->ShowEvents(QStringLiteral("burst %1").arg(i));
                QTest::qWait(10);
            }
            disconnect(connection);
            QVERIFY2(redraws.size() >= 2 && redraws.size() <= 7, qPrintable(QString::number(redraws.size())));
        }
        // Every event line also reaches the text log.
        QVERIFY(running.installation->NewestLogText().contains(QStringLiteral("|line 1\r\n")));
    }

    // --- the mobile-app version file ----------------------------------------------------------

    void versionFile_data()
    {
        // Each row gives the HTTP status and body the server answers with, a copy already in the
        // program folder (empty: none), the versions expected and the start of the expected box
        // text (empty: no box).
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("cached");
        QTest::addColumn<QString>("android");
        QTest::addColumn<QString>("ios");
        QTest::addColumn<QString>("box");
        QTest::newRow("both keys") << 200 << QByteArray("AndroidVersion=3.4.5\r\niOSVersion=6.7.8") << QByteArray()
                                   << "3.4.5" << "6.7.8" << "";
        // Key names are matched without regard to case, and spaces around key and value are
        // trimmed.
        QTest::newRow("lower case and spaces") << 200 << QByteArray("  androidversion  =  4.0.1  \r\n IOSVERSION= 5.0 ")
                                               << QByteArray() << "4.0.1" << "5.0" << "";
        QTest::newRow("later line wins") << 200 << QByteArray("AndroidVersion=1\r\nAndroidVersion=2\r\niOSVersion=3")
                                         << QByteArray() << "2" << "3" << "";
        // Only the text between the first and second equals sign is the value: "7=8" gives 7.
        QTest::newRow("value ends at second equals sign") << 200 << QByteArray("AndroidVersion=7=8\r\niOSVersion=9")
                                                          << QByteArray() << "7" << "9" << "";
        // A line ends at LF as well as at CR LF, as any editor or web server on Linux writes it.
        QTest::newRow("LF line ends") << 200 << QByteArray("AndroidVersion=3.4.5\niOSVersion=3.4.6\n") << QByteArray()
                                      << "3.4.5" << "3.4.6" << "";
        QTest::newRow("CR LF line ends") << 200 << QByteArray("AndroidVersion=3.4.5\r\niOSVersion=3.4.6\r\n") << QByteArray()
                                         << "3.4.5" << "3.4.6" << "";
        // Lines are "AndroidVersion=3.1", an empty one, "iOSVersion=3.2 " and
        // "AndroidVersion=3.3"; trimming and the later-wins rule give 3.3 and 3.2.
        QTest::newRow("mixed line ends") << 200 << QByteArray("AndroidVersion=3.1\r\n\niOSVersion=3.2 \nAndroidVersion=3.3\r\n")
                                         << QByteArray() << "3.3" << "3.2" << "";
        QTest::newRow("LF line end without a last one") << 200 << QByteArray("iOSVersion=4.2\nAndroidVersion=4.1")
                                                        << QByteArray() << "4.1" << "4.2" << "";
        // Only the CR just before a line's LF belongs to its end; a CR alone ends no line.
        QTest::newRow("CR alone is no line end") << 200 << QByteArray("AndroidVersion=3.1\riOSVersion=3.2\n") << QByteArray()
                                                 << "3.1\riOSVersion" << "2.1.2" << "";
        // A body without key lines is no error: both versions keep their defaults and no box
        // shows.
        QTest::newRow("no key lines") << 200 << QByteArray("<html>nothing here</html>") << QByteArray() << "2.1.2"
                                      << "2.1.2" << "";
        QTest::newRow("one key") << 200 << QByteArray("iOSVersion=9.9") << QByteArray() << "2.1.2" << "9.9" << "";
        // A 404 makes the window read the copy kept in its program folder instead of the fetched
        // body.
        QTest::newRow("not found uses the copy") << 404 << QByteArray("missing")
                                                 << QByteArray("AndroidVersion=1.1\r\niOSVersion=1.2") << "1.1" << "1.2" << "";
        QTest::newRow("not found uses a copy with LF line ends")
            << 404 << QByteArray("missing") << QByteArray("AndroidVersion=1.3\niOSVersion=1.4\n") << "1.3" << "1.4" << "";
        QTest::newRow("not found uses a copy with mixed line ends")
            << 404 << QByteArray("missing") << QByteArray("iOSVersion=1.6\r\nAndroidVersion=1.5\n") << "1.5" << "1.6" << "";
        // With neither a file nor a copy both versions keep their defaults and a box reports the
        // failure.
        QTest::newRow("not found without a copy") << 404 << QByteArray("missing") << QByteArray() << "2.1.2" << "2.1.2"
                                                  << "Error getting mobile Version App file.";
        // Reading stops at the line without an equals sign: Android keeps 5 from the first line,
        // the later 6 is never read, iOS keeps its default, and a box is shown.
        QTest::newRow("key without equals sign") << 200 << QByteArray("AndroidVersion=5\r\niOSVersion\r\nAndroidVersion=6")
                                                 << QByteArray() << "5" << "2.1.2" << "Error getting mobile Version App file.";
    }
    void versionFile()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, cached);
        QFETCH(QString, android);
        QFETCH(QString, ios);
        QFETCH(QString, box);
        Installation installation;
        const quint16 port = FreePort();
        installation.WriteSettings(Installation::ListeningSettings(port));
        // The copy lives in the program folder under the file's own name; the window reads it when
        // the fetch fails and writes it when the fetch succeeds.
        const QString copy = installation.ProgramFolder() + QStringLiteral("/MobileAppVersion.txt");
        if (!cached.isEmpty()) {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(cached);
        }
        m_versions->status = status;
        m_versions->body = body;
        // The server counts requests across all tests, so the count before this start is the base
        // for the check of exactly one fetch.
        const int before = m_versions->requests;
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root());
        QVERIFY(StartWindow(*window));
        QCOMPARE(m_versions->requests, before + 1);
        // The request carries a nocache query so that no cache between can answer with an older
        // file.
        QVERIFY(m_versions->lastPath.startsWith(QStringLiteral("/MobileAppVersion.txt?nocache=")));
        QCOMPARE(window->AndroidVersion(), android);
        QCOMPARE(window->IOSVersion(), ios);
        // What a mobile is told at its login.
        const QString reply = Exchange(port, LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1")));
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("1"));
        QCOMPARE(Member(reply, QStringLiteral("Android")), android);
        QCOMPARE(Member(reply, QStringLiteral("iOS")), ios);
        if (box.isEmpty()) {
            QVERIFY(boxes.texts.isEmpty());
        } else {
            QCOMPARE(boxes.texts.size(), 1);
            // The box starts with the fixed first line and a CR LF; the lines after it are not
            // compared.
            QVERIFY(boxes.texts.first().startsWith(box + QStringLiteral("\r\n")));
        }
        // A file that arrived is kept as the copy.
        if (status == 200) {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
        }
    }

    // A free port with nothing listening makes the fetch fail: defaults stay, one box shows, and
    // the start still goes on to listen.
    void unreachableSiteKeepsDefaults()
    {
        Installation installation;
        installation.WriteSettings(Installation::ListeningSettings(FreePort()));
        PointVersionURL(QStringLiteral("http://127.0.0.1:") + QString::number(FreePort()));
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root());
        QVERIFY(StartWindow(*window));
        QCOMPARE(window->AndroidVersion(), QStringLiteral("2.1.2"));
        QCOMPARE(window->IOSVersion(), QStringLiteral("2.1.2"));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().startsWith(QStringLiteral("Error getting mobile Version App file.\r\n")));
        QVERIFY(window->Sockets()->IsListening());
    }

    // An empty Android value is not treated as a missing key: the start fails, the window unloads
    // with a box asking to call support, nothing listens and the unloading reason is logged.
    void emptyVersionCloses()
    {
        Installation installation;
        installation.WriteSettings(Installation::ListeningSettings(FreePort()));
        m_versions->body = "AndroidVersion=\r\niOSVersion=1.0";
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root());
        QVERIFY(!StartWindow(*window));
        QVERIFY(window->IsUnloaded());
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Unable to get mobile app version.\r\nPlease call support team.")});
        QVERIFY(!window->Sockets()->IsListening());
        QVERIFY(installation.NewestLogText().contains(
            QStringLiteral("|Form is unloading by method : The Unload statement is invoked from code.")));
    }

    // A folder at the copy's path makes writing the copy fail; the fetched versions are kept and
    // the failure goes only to the pane, with no box.
    void failedCopyKeepsFetchedVersions()
    {
        Installation installation;
        installation.WriteSettings(Installation::ListeningSettings(FreePort()));
        // A folder where the copy should go: the copy cannot be written.
        QVERIFY(QDir().mkpath(installation.ProgramFolder() + QStringLiteral("/MobileAppVersion.txt")));
        m_versions->body = "AndroidVersion=8.1\r\niOSVersion=8.2";
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root());
        QVERIFY(StartWindow(*window));
        QCOMPARE(window->AndroidVersion(), QStringLiteral("8.1"));
        QCOMPARE(window->IOSVersion(), QStringLiteral("8.2"));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(window->PaneText().contains(QStringLiteral("Unable to save mobile app version file ")));
    }

    void versionAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("secured");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain with www") << "" << "example.org" << false << "http://www.example.org";
        QTest::newRow("secured bare host") << "" << "example.org" << true << "https://example.org";
        QTest::newRow("default host") << "" << "" << false
                                      << QStringLiteral("http://www.") + frmTessarinMobileClient::kDefaultCalderwickHost;
        QTest::newRow("address set whole") << "http://127.0.0.1:8080/" << "example.org" << true << "http://127.0.0.1:8080";
    }
    void versionAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(bool, secured);
        QFETCH(QString, expected);
        const QString app = QStringLiteral("Tessarin");
        const QString section = QStringLiteral("frmMain");
        platform::store::SaveSetting(app, section, QStringLiteral("CalderwickURL"), url);
        if (host.isEmpty())
            platform::store::DeleteSetting(app, section, QStringLiteral("CalderwickHost"));
        else
            platform::store::SaveSetting(app, section, QStringLiteral("CalderwickHost"), host);
        Installation installation;
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root());
        // The flag is set after the window is made, and the address is read afterwards, so it is
        // built from the current flag and stored settings.
        window->SetIsCalderwickSecuredURL(secured);
        QCOMPARE(window->CalderwickURL(), expected);
        // The host setting is removed so that later tests build their address from the built-in
        // host again.
        platform::store::DeleteSetting(app, section, QStringLiteral("CalderwickHost"));
    }

    // The stored text "True" turns the secured flag on when the window starts.
    void securedFlagReadAtStart()
    {
        platform::store::SaveSetting(QStringLiteral("Tessarin"), QStringLiteral("frmMain"),
                                     QStringLiteral("IsCalderwickSecuredURL"), QStringLiteral("True"));
        Installation installation;
        installation.WriteSettings(Installation::ListeningSettings(FreePort()));
        BoxRecorder boxes;
        auto window = MakeWindow(installation.ProgramFolder(), installation.Root());
        QVERIFY(StartWindow(*window));
        QVERIFY(window->IsCalderwickSecuredURL());
        // Removed again so that no later test starts with the secured flag on.
        platform::store::DeleteSetting(QStringLiteral("Tessarin"), QStringLiteral("frmMain"),
                                       QStringLiteral("IsCalderwickSecuredURL"));
    }

    // --- connections ---------------------------------------------------------------------------

    void requestLimits()
    {
        // The limits are read when the window starts, so the variables are set only around
        // StartListening and the value actually taken is read back.
        qputenv("CORVANTIS_MAX_REQUEST_BYTES", "2000");
        qputenv("CORVANTIS_RECEIVE_TIMEOUT_MS", "400");
        Running running = StartListening();
        qunsetenv("CORVANTIS_MAX_REQUEST_BYTES");
        qunsetenv("CORVANTIS_RECEIVE_TIMEOUT_MS");
        QCOMPARE(running.window->Limits().nMaxRequestBytes, qint64(2000));

        // Text that grows past the limit without a marker: closed, logged, no reply.
        WireClient large;
        QVERIFY(large.Connect(running.port));
        // Each piece is taken in on its own: the next is sent once the window has logged the one before.
        const auto pieces = [&] { return running.window->PaneText().count(QStringLiteral("Data Received From Mobile No. ")); };
        const qsizetype piecesBefore = pieces();
        // 1500 + 1500 = 3000 bytes without an end marker exceed the 2000-byte limit: the
        // connection is closed without a reply and the length is logged.
        large.Write(QByteArray(1500, 'x'));
        QVERIFY(QTest::qWaitFor([&] { return pieces() > piecesBefore; }, kPatienceMs));
        large.Write(QByteArray(1500, 'y'));
        QVERIFY(large.WaitClosed());
        QVERIFY(large.ReadReply(100).isEmpty());
        QVERIFY(running.window->PaneText().contains(QStringLiteral("Request Too Large from Mobile No.  Client Index : 1 Data Length : 3000")));

        // A request of exactly the limit whose marker arrives split: the first piece ends in
        // "<EO" and is then longer than the limit, yet the request is within it.
        const QString head = QStringLiteral("{\"Action\":\"Login\",\"MobileNo\":\"9000000001\",\"IMEINo\":\"IMEI-1\",\"Pad\":\"");
        // Head, padding and the closing "\"}" make exactly 2000 characters; with "<EO" the first
        // piece is 2003 long, yet the request counted without its marker stays within the limit
        // and is answered.
        const QString atLimit = head + QString(2000 - head.size() - 2, QLatin1Char('p')) + QStringLiteral("\"}");
        QCOMPARE(atLimit.size(), 2000);
        WireClient split;
        QVERIFY(split.Connect(running.port));
        const qsizetype splitBefore = pieces();
        split.Write(platform::ansi::Encode(atLimit + QStringLiteral("<EO")));
        QVERIFY(QTest::qWaitFor([&] { return pieces() > splitBefore; }, kPatienceMs));
        split.Write("F>");
        QCOMPARE(Member(split.ReadReply(), QStringLiteral("Status")), QStringLiteral("1"));
        QVERIFY(split.WaitClosed());
        // One character more is too large.
        WireClient over;
        QVERIFY(over.Connect(running.port));
        // One leading space makes the request 2001 characters, one over the limit, so it is closed
        // unanswered.
        over.Write(platform::ansi::Encode(QLatin1Char(' ') + atLimit + QStringLiteral("<EOF>")));
        QVERIFY(over.WaitClosed());
        QVERIFY(over.ReadReply(100).isEmpty());

        // A connection that sends nothing: closed after the receive time.
        WireClient idle;
        QVERIFY(idle.Connect(running.port));
        // An unfinished request with a 400 ms receive time: still open after 200 ms, closed well
        // within 3 seconds.
        idle.Write("{\"Action\":");
        QVERIFY(!idle.WaitClosed(200));
        QVERIFY(idle.WaitClosed(3000));
        QVERIFY(running.window->PaneText().contains(QStringLiteral("Receive Time-out for Mobile No. Client Index : ")));
        // Only the listener is left, so every connection opened above is gone from the slots.
        QCOMPARE(running.window->Sockets()->Count(), 1);

        // A request in time is answered as ever.
        const QString reply = Exchange(running.port, LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1")));
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("1"));
    }

    void blockedAndFreedSlots()
    {
        Running running = StartListening();
        // Two connections take slots 1 and 2 (Count 3 includes the listener); after the first
        // aborts, the third connection gets slot 1 back.
        WireClient first, second, third;
        QVERIFY(first.Connect(running.port));
        QVERIFY(second.Connect(running.port));
        QVERIFY(QTest::qWaitFor([&] { return running.window->Sockets()->Count() == 3; }, kPatienceMs));
        QCOMPARE(running.window->Sockets()->Indexes(), (QList<qint16>{1, 2}));
        first.Socket().abort();
        QVERIFY(QTest::qWaitFor([&] { return running.window->Sockets()->Count() == 2; }, kPatienceMs));
        QVERIFY(third.Connect(running.port));
        QVERIFY(QTest::qWaitFor([&] { return running.window->Sockets()->Count() == 3; }, kPatienceMs));
        // The freed number is used again first.
        QCOMPARE(running.window->Sockets()->Indexes(), (QList<qint16>{1, 2}));
        // Request IDs keep counting (the third request has ID 3) while the slot index is reused.
        QVERIFY(running.window->PaneText().contains(QStringLiteral("Connection Request Accepted to Request ID : 3 Client Index : 1 Remote Host : 127.0.0.1 Remote IP : 127.0.0.1")));
    }

    // The caller's address is the one the system gives with the connection, of either family.
    void callerOfConnection_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("cutBy");  // bytes missing from the length the system gave
        QTest::addColumn<QString>("written");
        QTest::newRow("IPv4") << int(AF_INET) << "10.0.0.5" << 0 << "10.0.0.5";
        QTest::newRow("IPv4 on an IPv6 socket") << int(AF_INET6) << "::ffff:10.0.0.5" << 0 << "10.0.0.5";
        QTest::newRow("IPv6") << int(AF_INET6) << "2001:db8::17" << 0 << "2001:db8::17";
        QTest::newRow("IPv6 loopback") << int(AF_INET6) << "::1" << 0 << "::1";
        QTest::newRow("IPv4, cut short") << int(AF_INET) << "10.0.0.5" << 1 << "";
        QTest::newRow("IPv6, cut short") << int(AF_INET6) << "2001:db8::17" << 1 << "";
        QTest::newRow("another family") << int(AF_UNIX) << "" << 0 << "";
    }
    void callerOfConnection()
    {
        QFETCH(int, family);
        QFETCH(QString, address);
        QFETCH(int, cutBy);
        QFETCH(QString, written);
        // The address is built as the system would hand it over with a connection; for another
        // family only the family is set and the length stays the size of the whole storage.
        sockaddr_storage given{};
        unsigned length = sizeof given;
        if (family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&given);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(40123);
            QCOMPARE(::inet_pton(AF_INET, qPrintable(address), &v4->sin_addr), 1);
            length = sizeof *v4;
        } else if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&given);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(40123);
            QCOMPARE(::inet_pton(AF_INET6, qPrintable(address), &v6->sin6_addr), 1);
            length = sizeof *v6;
        } else {
            given.ss_family = sa_family_t(family);
        }
        // The length passed is cut by cutBy bytes; a length one byte short of the family's
        // structure yields no address.
        const TCPClient::Caller caller = TCPClient::CallerOf(given, length - unsigned(cutBy));
        QCOMPARE(caller.address, written);
        // The port is checked only where an address was written; an IPv4 address on an IPv6 socket
        // is written in plain IPv4 form.
        if (!written.isEmpty())
            QCOMPARE(caller.port, quint16(40123));
    }

    // A connection request whose caller has no address is refused, and said: neither the block
    // list nor the request log could be kept for it. The next caller is taken in as ever.
    void connectionWithoutAddressRefused()
    {
        // A connection request is emitted by hand with no connection waiting behind it, so the
        // window finds no caller for it.
        Running running = StartListening();
        QVERIFY(running.window->IsStarted());
        // No connection has come yet: the request stands without a caller.
        emit running.window->Sockets()->ConnectionRequest(0, 4242);
        // The refused request adds no slot: only the listener is counted.
        QCOMPARE(running.window->Sockets()->Count(), 1);
        const QString pane = running.window->PaneText();
        QVERIFY2(pane.contains(QStringLiteral("Connection Request Refused (no remote address) for Request ID : 4242")), qPrintable(pane));
        QVERIFY(!pane.contains(QStringLiteral("Connection Request Accepted")));
        const QString reply = Exchange(running.port, LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1")));
        QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("1"));
        // The next real connection is Request ID 1 in slot 1, so the refused request used neither
        // an ID nor a slot.
        QVERIFY(running.window->PaneText().contains(
            QStringLiteral("Connection Request Accepted to Request ID : 1 Client Index : 1 Remote Host : 127.0.0.1 Remote IP : 127.0.0.1")));
    }

    void peerGoneBeforeReply()
    {
        Running running = StartListening();
        // Ten peers each send a login and abort at once, so each reply is written to a connection
        // that is already gone.
        for (int i = 0; i < 10; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, running.port);
            QVERIFY(socket.waitForConnected(kPatienceMs));
            socket.write(platform::ansi::Encode(LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1"))));
            socket.flush();
            socket.abort();
            QTest::qWait(5);
        }
        // Every aborted connection has been cleared, leaving only the listener.
        QVERIFY(QTest::qWaitFor([&] { return running.window->Sockets()->Count() == 1; }, kPatienceMs));
        // Sending on a slot that is gone is logged and does nothing.
        ServerWindowTest::SendReply(*running.window, 77, QStringLiteral("{}<EOF>"));
        QVERIFY(running.window->PaneText().contains(QStringLiteral("Sending Data skipped, connection is closed. Client Index : 77")));
        const QString reply = Exchange(running.port, LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1")));
        // A login after all this still succeeds, so neither the gone peers nor the send on slot 77
        // stopped the server.
        QCOMPARE(Member(reply, QStringLiteral("Message")), QStringLiteral("Success"));
    }

    void noBoxWhileHandlingRequest()
    {
        Running running = StartListening();
        QVERIFY(Member(Exchange(running.port, LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1"))),
                       QStringLiteral("Status")) == QStringLiteral("1"));
        // The company list can no longer be read: the settings object raises its message while
        // the request is handled.
        clsSetup* setup = running.window->GetSetup();
        // The settings object now looks in a folder that does not exist and its company list is
        // cleared, so the next DashBoard request has to read the list and fails there.
        fixtures::PointSetupAt(*setup, running.installation->Root() + QStringLiteral("/gone"));
        setup->xCompanies.Clear();
        setup->lCurrentYearOnly = true;
        // Recording starts only now, so any box raised while the request is handled would appear
        // here.
        BoxRecorder boxes;
        const QString reply = Exchange(running.port, RequestText(QStringLiteral("DashBoard"), QStringLiteral("9000000001"),
                                                                 QStringLiteral("IMEI-1")));
        QVERIFY(!reply.isEmpty());
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(running.window->PaneText().contains(QStringLiteral("Error while getting Company List.")));
        // The error reaches the pane and the log instead of a box, and the mobile still gets a
        // reply.
        QVERIFY(running.installation->NewestLogText().contains(QStringLiteral("|Error while getting Company List.")));
    }

    void modeChangeStopsWork()
    {
        Running running = StartListening();
        WireClient held;
        QVERIFY(held.Connect(running.port));
        QVERIFY(QTest::qWaitFor([&] { return running.window->Sockets()->Count() == 2; }, kPatienceMs));
        clsSetup* setup = running.window->GetSetup();
        // The mode is changed as the setup dialog would change it, and the flag marks the
        // connection parameters as changed.
        setup->lStaticIP = false;
        setup->lConnectionParemeterChanged = true;
        BoxRecorder boxes;
        // Whatever dialog opens is closed as soon as it shows.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->done(QDialog::Rejected);
        });
        closer.start(50);
        // Blocks until the dialog is closed; the close of connections follows the box about the
        // change.
        running.window->cmdCommand_Click(3);
        closer.stop();
        setup->lStaticIP = false;  // as saved, whatever the dialog reloaded
        QVERIFY(boxes.Saw(QStringLiteral("Configuration parameter has changed. Now it will close all active connection.")));
        QVERIFY(held.WaitClosed());
        QVERIFY(!running.window->Sockets()->IsListening());
        QCOMPARE(running.window->Sockets()->Count(), 1);
        QVERIFY(running.window->PaneText().contains(QStringLiteral("Stop Accepting Connection for mobile clients.")));
        // Nothing takes connections in any more.
        const int lines = running.window->PaneText().count(QStringLiteral("Connection Request"));
        WireClient late;
        // Nothing listens now, so the connect may fail; only the pane and the slot count are
        // checked afterwards.
        late.Connect(running.port, 1000);
        QTest::qWait(100);
        QCOMPARE(running.window->Sockets()->Count(), 1);
        QCOMPARE(running.window->PaneText().count(QStringLiteral("Connection Request")), lines);
        // Command 1 now reads "Login to Server" and the change flag is cleared, so the mode change
        // has been carried out once.
        QCOMPARE(running.window->Command(1)->text(), QStringLiteral("Login to Server"));
        QVERIFY(!setup->lConnectionParemeterChanged);
    }

    void mobileCheckedOnEveryRequest_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << "";
        QTest::newRow("locked") << "lock";
        QTest::newRow("removed") << "remove";
        QTest::newRow("another IMEI") << "imei";
    }
    void mobileCheckedOnEveryRequest()
    {
        // Each row changes the mobile's entry after its login; every changed row must make the
        // next request fail with the expiry message, so the entry is checked on each request and
        // not only at login.
        QFETCH(QString, change);
        Running running = StartListening();
        const QString mobile = QStringLiteral("9000000001");
        QCOMPARE(Member(Exchange(running.port, LoginText(mobile, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        platform::XArrayDB& mobiles = running.window->GetSetup()->xMobiles;
        // The rows write column 3 for the lock, delete the row for the removal and write column 1
        // for the IMEI, as the names of the rows give.
        if (change == QStringLiteral("lock"))
            mobiles.SetValue(0, 3, true);
        else if (change == QStringLiteral("remove"))
            mobiles.Delete(1, 0);
        else if (change == QStringLiteral("imei"))
            mobiles.SetValue(0, 1, QStringLiteral("IMEI-NEW"));
        const QString reply = Exchange(running.port, RequestText(QStringLiteral("CompanyList"), mobile, QStringLiteral("IMEI-1")));
        QCOMPARE(Member(reply, QStringLiteral("Message")),
                 change.isEmpty() ? QStringLiteral("Success") : QStringLiteral("Login Time expired or you are not logged in."));
    }

    void imeiRegisteredWhileSetupOpenStays()
    {
        Running running = StartListening();
        BoxRecorder boxes;
        QString loginReply;
        bool saved = false;
        // Queued before the click, since cmdCommand_Click does not return while the setup dialog
        // is open; within the dialog's loop a new mobile logs in and then Save is clicked.
        QTimer::singleShot(100, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The login is served while the dialog is open, so the window registers IMEI-2 in the
            // table the dialog is about to save.
            loginReply = Exchange(running.port, LoginText(QStringLiteral("9000000002"), QStringLiteral("IMEI-2")));
            if (auto* save = dialog->findChild<QPushButton*>(QStringLiteral("Command(1)"))) {
                save->click();
                saved = true;
            }
            // Save may already have closed the dialog; it is closed here only if it is still the
            // active modal widget.
            if (QApplication::activeModalWidget() == dialog)
                dialog->done(QDialog::Rejected);
        });
        running.window->cmdCommand_Click(3);
        QCOMPARE(Member(loginReply, QStringLiteral("Status")), QStringLiteral("1"));
        QVERIFY(saved);
        // The saved file and the table both keep IMEI-2, so a save from the dialog does not drop a
        // registration made while it was open.
        QVERIFY(running.installation->SettingsText().contains(QStringLiteral("\"IMEI-2\"")));
        QCOMPARE(running.window->GetSetup()->xMobiles.Value(1, 1).toString(), QStringLiteral("IMEI-2"));
    }

    void testCommandOfDevelopmentRun()
    {
        Installation installation;
        installation.WriteSettings(Installation::ListeningSettings(FreePort()));
        ServerWindowOptions options;
        // Any folder is accepted in a development run, so this one need not match the required
        // name.
        options.programFolder = installation.Root() + QStringLiteral("/anywhere");  // no folder check
        QDir().mkpath(options.programFolder);
        options.lockFilePath = installation.Root() + QStringLiteral("/server.lock");
        // A development run turns on the testing mode and shows the test command, which the
        // /TestMode switch alone does not.
        options.executingFromIDE = true;
        options.testMobileNo = QStringLiteral("9000000001");
        options.testFolderName = kCompany;
        BoxRecorder boxes;
        frmTessarinMobileClient window(options);
        QVERIFY(!window.IsUnloaded());
        QVERIFY(window.TestingMode());
        QVERIFY(window.TestCommandButton()->isVisibleTo(&window));
        emit window.GetSetup()->ShowEvents(QStringLiteral("before"));
        // The test command replaces the pane's text (the earlier "before" line is gone) with the
        // DashBoard request for the test mobile, formatted as indented JSON, and puts the same
        // text on the clipboard.
        window.TestCommandButton()->click();
        const QString pane = window.PaneText();
        QVERIFY(pane.startsWith(QStringLiteral("{\n  \"Action\": \"DashBoard\",\n  \"MobileNo\": \"9000000001\",")));
        QVERIFY(!pane.contains(QStringLiteral("before")));
        QCOMPARE(QGuiApplication::clipboard()->text(), pane);
    }

    // A real box shows a CR LF of its message as one line break, and its text as plain text.
    void messageBoxLineBreaks()
    {
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        // Runs once the box's own loop has started, reads its text and format and answers Ok, so
        // Show returns.
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                format = box->textFormat();
                box->done(QMessageBox::Ok);
            }
        });
        // Set only around the one call, so later tests go on recording boxes instead of showing
        // them.
        qputenv("CORVANTIS_MESSAGE_BOXES", "show");  // a real box, offscreen too
        MsgBox::Show(nullptr, QStringLiteral("first <b>line</b>\r\nsecond line"), MsgBox::vbOKOnly, QStringLiteral("T"));
        qunsetenv("CORVANTIS_MESSAGE_BOXES");
        // CR LF becomes a single LF, and the tags stay as written since the box shows its text as
        // plain text.
        QCOMPARE(shown, QStringLiteral("first <b>line</b>\nsecond line"));
        QCOMPARE(format, Qt::PlainText);
    }

    void exitAsks()
    {
        Running running = StartListening();
        {
            // Scoped so that this recorder, answering No, is gone before the second one answers
            // Yes.
            BoxRecorder boxes;
            boxes.answer = MsgBox::vbNo;
            // Answered No: the same question is asked and the window keeps running.
            running.window->Command(0)->click();
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("Exiting from Application will close all active connection.\r\nReally you want to continue.")});
            QVERIFY(!running.window->IsUnloaded());
        }
        BoxRecorder boxes;
        boxes.answer = MsgBox::vbYes;
        // Answered Yes: the window unloads, stops listening and logs why it unloaded.
        running.window->Command(0)->click();
        QVERIFY(running.window->IsUnloaded());
        QVERIFY(!running.window->Sockets()->IsListening());
        QVERIFY(running.installation->NewestLogText().contains(
            QStringLiteral("|Form is unloading by method : The Unload statement is invoked from code.")));
    }

    // A close from outside (a stop signal) stops work and closes as Exit does, but puts no box
    // in its way: the save of changed settings is said in the event pane and the text log.
    void closeFromOutsideAsksNothing()
    {
        Running running = StartListening();
        QVERIFY(running.window->Sockets()->IsListening());
        BoxRecorder boxes;
        // A change that is saved only at the close; the settings file then shows whether the save
        // took place without any box.
        running.window->GetSetup()->lSettingChanged = true;
        running.window->GetSetup()->lAutoStart = false;  // a change that only the save at the close keeps
        running.window->CloseFromOutside();
        QVERIFY(running.window->IsUnloaded());
        QCOMPARE(boxes.texts, QStringList());
        QVERIFY(!running.window->Sockets()->IsListening());
        // The close from outside saved the changed setting, and the log says so where the Exit
        // path would ask.
        QVERIFY(running.installation->SettingsText().contains(QStringLiteral("\"AutoStart\": false")));
        const QString log = running.installation->NewestLogText();
        QVERIFY2(log.contains(QStringLiteral("|Stop Accepting Connection for mobile clients.\r\n")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("|Mobile IMEI No. has changed.\r\nIt will save setting again.\r\n")), qPrintable(log));
        // The last log line is the unloading reason given for a close from outside, which differs
        // from the Exit path's reason.
        QVERIFY2(log.endsWith(QStringLiteral(
                     "|Form is unloading by method : The Microsoft Windows Task Manager is closing the application.\r\n")),
                 qPrintable(log));
    }

    // While the end of the program waits for its peers to take the replies written to them, the
    // window shows it, whichever way the close came: the pane says that the program is closing
    // and for how many connections it waits, and says it again as that number falls; the
    // commands are disabled, since none of them can run now. Each way stops accepting with its
    // line first, once: the close box clicked again while the program waits is ignored.
    void stopWaitShownInWindow_data()
    {
        // The three ways the window can be closed; each must show the same wait and stop accepting
        // once.
        QTest::addColumn<QString>("way");
        QTest::newRow("Exit") << QStringLiteral("Exit");
        QTest::newRow("the close box") << QStringLiteral("close box");
        QTest::newRow("a stop signal") << QStringLiteral("signal");
    }
    void stopWaitShownInWindow()
    {
        QFETCH(QString, way);
        const QString stopLine = QStringLiteral("Stop Accepting Connection for mobile clients.");
        const QString waitingForTwo =
            QStringLiteral("Closing : waiting for 2 connections to take the replies written to them, at most 240 seconds.");
        const QString waitingForOne = QStringLiteral("Closing : waiting for 1 connection to take the replies written to it");
        Running running = StartListening();
        frmTessarinMobileClient& window = *running.window;
        QCOMPARE(Member(Exchange(running.port, LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1"))),
                        QStringLiteral("Status")),
                 QStringLiteral("1"));
        // Two peers that take none of their replies (the least receive buffer the system allows),
        // so that most of each reply waits with the program at the stop.
        int peers[2] = {-1, -1};
        // Closes any peer still open when the test ends, also when a check returns early.
        const auto closePeers = qScopeGuard([&] {
            for (int& fd : peers)
                if (fd >= 0)
                    ::close(std::exchange(fd, -1));
        });
        for (int i = 0; i < 2; ++i) {
            // Each peer sends one request and then reads nothing, so its reply stays owed when the
            // stop begins.
            peers[i] = ConnectRaw(running.port, false, 1);
            QVERIFY(peers[i] >= 0);
            QVERIFY(SendAll(peers[i], DocumentRequest(QStringLiteral("9000000001"), QStringLiteral("R%1").arg(i), 2000000, false)));
        }
        // Both replies are being delivered before the close starts, so the stop has two
        // connections to wait for.
        QVERIFY2(QTest::qWaitFor([&] { return window.Sockets()->Delivering().size() == 2; }, kPatienceMs),
                 qPrintable(window.PaneText().right(2000)));

        // What the window shows once its stop has begun (it takes no further connection), then
        // once one peer has gone. The other peer going ends the wait.
        QString paneAtStop;
        QStringList enabledAtStop;
        bool fewerShown = false;
        bool secondCloseIgnored = false;
        QTimer watch;
        watch.setInterval(10);
        // Polls every 10 ms during the close call; it acts once listening has stopped and the
        // window is not yet unloaded, that is while the stop waits.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (window.Sockets()->IsListening() || window.IsUnloaded())
                return;
            watch.stop();
            paneAtStop = window.PaneText();
            for (QPushButton* button : window.findChildren<QPushButton*>())
                if (button->isEnabled() && button->isVisible())
                    enabledAtStop << button->text();
            if (paneAtStop.contains(waitingForTwo)) {
                // The close box clicked again meanwhile changes nothing.
                window.close();
                secondCloseIgnored = !window.IsUnloaded();
                ::close(std::exchange(peers[0], -1));
                fewerShown = QTest::qWaitFor([&] { return window.PaneText().contains(waitingForOne); }, kPatienceMs);
            }
            // Closing each remaining peer ends the wait, so the close call returns even when the
            // pane did not show two connections.
            for (int& fd : peers)
                if (fd >= 0)
                    ::close(std::exchange(fd, -1));
        });
        watch.start();
        // Answers Yes to the Exit question, so the Exit way goes on to the stop as the other ways
        // do.
        BoxRecorder boxes;
        boxes.answer = MsgBox::vbYes;
        if (way == QLatin1String("Exit"))
            window.Command(0)->click();
        else if (way == QLatin1String("close box"))
            window.close();
        else
            window.CloseFromOutside();
        // Reached only after the wait has ended, since the close call returns only then.
        QVERIFY(window.IsUnloaded());
        QVERIFY2(!paneAtStop.isEmpty(), "the stop did not begin");
        QVERIFY2(paneAtStop.contains(stopLine + QStringLiteral("\r\n")), qPrintable(paneAtStop.right(2000)));
        QVERIFY2(paneAtStop.endsWith(waitingForTwo + QStringLiteral("\r\n")),
                 qPrintable(QStringLiteral("The pane did not say that the program waits for two connections:\n")
                            + paneAtStop.right(2000)));
        QVERIFY2(enabledAtStop.isEmpty(), qPrintable(QStringLiteral("Enabled while the stop waits: ") + enabledAtStop.join(u", ")));
        QVERIFY2(fewerShown, qPrintable(QStringLiteral("The pane did not say that one connection was left:\n")
                                        + window.PaneText().right(2000)));
        QVERIFY(secondCloseIgnored);
        const QString log = running.installation->NewestLogText();
        // The stop line appears once in the log, whichever way and however many closes came.
        QCOMPARE(log.count(QLatin1Char('|') + stopLine), 1);
        QVERIFY2(log.contains(QLatin1Char('|') + waitingForTwo + QStringLiteral("\r\n")), qPrintable(log.right(3000)));
        // The stop line comes before the waiting line, and the unloading reason is the last line
        // of all.
        QVERIFY2(log.indexOf(QLatin1Char('|') + stopLine) < log.indexOf(QLatin1Char('|') + waitingForTwo), qPrintable(log.right(3000)));
        QVERIFY2(LastLogLine(log).startsWith(QStringLiteral("Form is unloading by method : ")), qPrintable(log.right(3000)));
    }

    // With nothing owed, the stop neither says it waits nor disables anything on its way.
    void stopWithNothingOwedSaysNoWait()
    {
        // The idle connection is owed nothing, so the stop closes it at once without a waiting
        // line.
        Running running = StartListening();
        WireClient idle;
        QVERIFY(idle.Connect(running.port));
        QVERIFY(QTest::qWaitFor([&] { return running.window->Sockets()->Count() == 2; }, kPatienceMs));
        running.window->CloseFromOutside();
        QVERIFY(running.window->IsUnloaded());
        QVERIFY(idle.WaitClosed());
        const QString log = running.installation->NewestLogText();
        // No "Closing : " line is written when no reply is owed.
        QVERIFY2(!log.contains(QStringLiteral("|Closing : ")), qPrintable(log.right(3000)));
        QVERIFY2(log.contains(QStringLiteral("|Stop Accepting Connection for mobile clients.\r\n")), qPrintable(log.right(3000)));
    }
};

// Creates the application the windows need and runs every test slot in order of declaration.
QTEST_MAIN(ServerWindowTest)
#include "test_server_window.moc"
