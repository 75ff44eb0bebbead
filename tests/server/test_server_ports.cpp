// The ports the server tests start the program on: none of them can be taken between its choice
// and the program's listen, and a program that cannot listen all the same is started again on
// another port before a test talks to it.
#include "ServerTestSupport.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace servertest;

namespace {
// The range of ports the kernel hands out by itself, read here rather than through the fixtures
// so that the test checks them against the system itself; false when it cannot be read.
bool EphemeralRange(int* first, int* last)
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
    *first = bounds.value(0).toInt();
    *last = bounds.value(1).toInt();
    return true;
}
}  // namespace

class ServerPortTest : public QObject {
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

    // Outside the range the kernel hands out by itself, each port once, and locked against
    // every other process (another open file's lock on it is refused).
    void freePortsAreReserved()
    {
        int first = 0;
        int last = 0;
        QVERIFY(EphemeralRange(&first, &last));
        QList<quint16> ports;
        for (int i = 0; i < 20; ++i) {
            const quint16 port = FreePort();
            QVERIFY(port != 0);
            QVERIFY2(port < first || port > last, qPrintable(QString::number(port)));
            QVERIFY(!ports.contains(port));
            ports << port;
            const QByteArray lock = "/tmp/corvantis-test-ports/port-" + QByteArray::number(port) + ".lock";
            const int fd = ::open(lock.constData(), O_RDWR);
            QVERIFY2(fd >= 0, lock.constData());
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            QVERIFY2(taken, lock.constData());
        }
    }

    // The servers of the test process itself (the version file, the relay) listen on reserved
    // ports too: a listen on a port of the kernel's choice fails when closed connections hold
    // most of its range.
    void inProcessServersOnReservedPorts()
    {
        int first = 0;
        int last = 0;
        QVERIFY(EphemeralRange(&first, &last));
        VersionServer versions;
        Relay relay;
        for (const quint16 port : {versions.Port(), relay.Port()}) {
            QVERIFY(port != 0);
            QVERIFY2(port < first || port > last, qPrintable(QString::number(port)));
        }
    }

    // A process that does not reserve its ports listens on the program's port first: the program
    // says it cannot listen, is started again on another port, and listens there itself.
    void takenPortStartsAgainElsewhere()
    {
        ListeningProgram program;
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::Any, program.port));
        const quint16 taken = program.port;
        QVERIFY(program.Start(m_versions->BaseURL()));
        QVERIFY(program.port != taken);
        QVERIFY(fixtures::ProcessListensOn(program.Pid(), program.port));
        QVERIFY(!fixtures::ProcessListensOn(program.Pid(), taken));
        QCOMPARE(Member(program.installation.SettingsText(), QStringLiteral("LocalPort")), QString::number(program.port));
        QVERIFY(!program.installation.NewestLogText().contains(QStringLiteral("Unable to Start Accepting")));
        QCOMPARE(Member(Exchange(program.port, LoginText(QStringLiteral("9000000001"), QStringLiteral("IMEI-1"))),
                        QStringLiteral("Status")),
                 QStringLiteral("1"));
    }

    // A port the program cannot listen on, because a socket of this test listens there: the
    // program says so on its output, with where the port is set, whether its boxes are written
    // to the terminal (as on the offscreen platform that scripts/run starts it on without a
    // display) or shown. The text log has its line too. A start that listens says nothing of the
    // kind.
    void portNotListenedOnIsSaid_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("boxes");  // CORVANTIS_MESSAGE_BOXES ("" as not set)
        QTest::newRow("taken, boxes written") << true << QStringLiteral("log");
        QTest::newRow("taken, offscreen") << true << QString();
        QTest::newRow("taken, boxes shown") << true << QStringLiteral("show");
        QTest::newRow("free") << false << QStringLiteral("log");
    }
    void portNotListenedOnIsSaid()
    {
        QFETCH(bool, taken);
        QFETCH(QString, boxes);
        ListeningProgram program;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("CORVANTIS_MESSAGE_BOXES"), boxes);
        QTcpServer holder;
        if (taken) {
            const QString failed = program.StartOnHeldPort(holder, m_versions->BaseURL(), environment);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        } else {
            QVERIFY(program.Start(m_versions->BaseURL(), environment));
        }
        // All it wrote, once it has ended.
        program.server.Process().terminate();
        QVERIFY2(program.server.Process().waitForFinished(kPatienceMs), "the program did not end on SIGTERM");
        const QString wrong = program.RefusalSaid(program.server.Output(), taken);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // What tells that a process listens is its own socket: not another process's, not a closed one.
    void listeningSeenInTheProcess()
    {
        const quint16 port = FreePort();
        QVERIFY(!fixtures::ProcessListensOn(QCoreApplication::applicationPid(), port));
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QVERIFY(fixtures::ProcessListensOn(QCoreApplication::applicationPid(), port));
        QVERIFY(!fixtures::ProcessListensOn(::getppid(), port));
        server.close();
        QVERIFY(!fixtures::ProcessListensOn(QCoreApplication::applicationPid(), port));
    }
};

QTEST_GUILESS_MAIN(ServerPortTest)
#include "test_server_ports.moc"
