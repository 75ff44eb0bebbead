// The real program started in its window on an X display with a window manager, set to start
// listening by itself: a start that listens minimises the window, as always; one that cannot
// listen, its port held by a socket of this test, leaves the window in view and says so on the
// program's output as well as in the window, with where the port is set.
#include "MinimiseWatch.h"
#include "ServerTestSupport.h"

#include <QProcess>
#include <QTest>

using namespace servertest;

class ServerWindowStartTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under run-with-window-manager");
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
    }

    void startShownAsItWent_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("the port held by another listener") << true;
        QTest::newRow("the port free") << false;
    }
    void startShownAsItWent()
    {
        QFETCH(bool, taken);
        ListeningProgram program;
        // Boxes shown on the display, as for a user who starts the program there.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("CORVANTIS_MESSAGE_BOXES"), QString());
        windowtest::MinimiseWatch watch;
        QVERIFY(watch.IsWatching());
        QTcpServer holder;
        if (taken) {
            const QString failed = program.StartOnHeldPort(holder, m_versions->BaseURL(), environment);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        } else {
            QVERIFY2(program.Start(m_versions->BaseURL(), environment), qPrintable(program.server.Output()));
        }
        const quint64 window =
            windowtest::ManagedWindowOf(program.Pid(), QStringLiteral("Tessarin Mobile SQL Client"));
        QVERIFY2(window != 0, "no window of the program was taken in by the window manager");

        // All the program asked of the window manager as it started is seen by now.
        const QString unsettled = watch.Settle(window);
        QVERIFY2(unsettled.isEmpty(), qPrintable(unsettled));
        if (taken) {
            QVERIFY2(!watch.MinimiseAsked(window), "the program minimised its window after a start that did not listen");
            QVERIFY(!watch.Minimised(window));
        } else {
            QVERIFY2(watch.MinimiseAsked(window), "the program did not minimise its window after it started listening");
            QTRY_VERIFY2_WITH_TIMEOUT(watch.Minimised(window), "the window manager did not minimise the window",
                                      kPatienceMs);
        }

        // All it wrote, once it has ended.
        QVERIFY2(StoppedGently(program.server), qPrintable(program.server.Output()));
        const QString wrong = program.RefusalSaid(program.server.Output(), taken);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_GUILESS_MAIN(ServerWindowStartTest)
#include "test_server_window_start.moc"
