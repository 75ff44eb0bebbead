// One running copy of each program per account. The lock that keeps a second copy out is named by
// the account's id, not by USER (which a service manager, cron or a container often leaves
// unset), and lies in the account's runtime folder where it has one: two accounts that share a
// temporary folder each run their own copy, and one account is refused a second copy whatever
// its USER says.
#include "ServerTestSupport.h"

#include "store/UserSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace servertest;

namespace {
const QString kMobile1 = QStringLiteral("9000000001");
constexpr uid_t kOtherAccount = 65534;  // nobody

enum class Program { Server, Viewer };
}  // namespace

Q_DECLARE_METATYPE(Program)

class ServerAccountTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;

    // A copy of the program on an installation of its own, started with `environment`; when
    // `account` is not this process's, as that account (its installation and home handed over
    // to it). The server listens on a port of its own.
    struct Copy {
        std::unique_ptr<ListeningProgram> server;
        std::unique_ptr<Installation> viewerInstallation;
        std::unique_ptr<ServerProcess> viewer;
        bool listens = false;  // the server's start reached its listening
        ServerProcess& Process() { return server ? server->server : *viewer; }
        const Installation& Files() const { return server ? server->installation : *viewerInstallation; }
    };
    Copy StartCopy(Program program, const QProcessEnvironment& environment, uid_t account)
    {
        Copy copy;
        if (program == Program::Server) {
            copy.server = std::make_unique<ListeningProgram>();
        } else {
            copy.viewerInstallation = std::make_unique<Installation>();
            copy.viewerInstallation->WriteSettings(Installation::ListeningSettings(FreePort()));
            copy.viewer = std::make_unique<ServerProcess>(*copy.viewerInstallation, QStringLiteral(LODREVIN_BINARY),
                                                          QStringLiteral("Lodrevin"));
        }
        if (account != ::getuid()) {
            // The credentials the program's copy of the settings store takes from this one.
            QFile::setPermissions(platform::store::Location(QStringLiteral("Tessarin")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            HandOver(copy.Files().Root(), account);
            HandOver(QFileInfo(copy.Process().TempFolder()).path(), account);
            copy.Process().Process().setChildProcessModifier([account] {
                const gid_t group = account;
                if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(account) != 0)
                    ::_exit(127);
            });
        }
        if (copy.server)
            copy.listens = copy.server->Start(m_versions->BaseURL(), environment);
        else
            copy.viewer->Start(m_versions->BaseURL(), {}, environment);
        return copy;
    }

    // Gives a folder and everything in it to another account.
    static void HandOver(const QString& folder, uid_t account)
    {
        const auto give = [account](const QString& path) {
            [[maybe_unused]] const int changed = ::chown(QFile::encodeName(path).constData(), account, account);
        };
        give(folder);
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            give(it.next());
    }

    // A folder several accounts may write to, as /tmp is.
    QString SharedFolder(const QString& name)
    {
        const QString folder = m_home.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(m_home.path()).constData(), 0755);
        ::chmod(QFile::encodeName(folder).constData(), 01777);
        return folder;
    }

    static QString LockName(Program program, uid_t account)
    {
        return (program == Program::Server ? QStringLiteral("TessarinMobileClient-") : QStringLiteral("TessarinMobileLog-"))
               + QString::number(account) + QStringLiteral(".lock");
    }

    // Waits until a copy runs on: its lock is at `lock` and, for the server, it answers a login.
    static bool Runs(Copy& copy, const QString& lock)
    {
        ServerProcess& process = copy.Process();
        const bool locked = QTest::qWaitFor([&] { return QFileInfo::exists(lock) || process.Process().state() == QProcess::NotRunning; },
                                            20000)
                            && QFileInfo::exists(lock) && process.Process().state() == QProcess::Running;
        if (!locked) {
            qWarning("%s", qPrintable(process.Output()));
            return false;
        }
        if (!copy.server)
            return true;
        const QString reply = copy.listens ? Exchange(copy.server->port, LoginText(kMobile1, QStringLiteral("IMEI-1"))) : QString();
        if (Member(reply, QStringLiteral("Status")) == QStringLiteral("1"))
            return true;
        qWarning("%s", qPrintable(copy.Files().NewestLogText().right(2000)));
        return false;
    }

    // Waits until a copy is refused as a second one.
    static bool Refused(Program program, Copy& copy)
    {
        ServerProcess& process = copy.Process();
        const QString message = program == Program::Server ? QStringLiteral("| Tessarin Mobile Client is already running.")
                                                           : QStringLiteral("| Tessarin Mobile Log is already running.");
        return (process.Process().state() == QProcess::NotRunning || process.Process().waitForFinished(20000))
               && process.Process().exitStatus() == QProcess::NormalExit && process.Process().exitCode() == 1
               && process.Output().contains(message);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
    }

    void oneCopyPerAccount_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<bool>("otherAccount");  // the second copy runs as another account
        QTest::addColumn<bool>("runtimeFolder");  // both copies have the same runtime folder
        QTest::newRow("server, two accounts without USER") << Program::Server << true << false;
        QTest::newRow("viewer, two accounts without USER") << Program::Viewer << true << false;
        QTest::newRow("server, one account under two USER names") << Program::Server << false << false;
        QTest::newRow("viewer, one account under two USER names") << Program::Viewer << false << false;
        QTest::newRow("server, one account's runtime folder") << Program::Server << false << true;
        QTest::newRow("viewer, one account's runtime folder") << Program::Viewer << false << true;
    }
    void oneCopyPerAccount()
    {
        QFETCH(Program, program);
        QFETCH(bool, otherAccount);
        QFETCH(bool, runtimeFolder);
        if (otherAccount && ::getuid() != 0)
            QSKIP("running a program as another account needs root");
        const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                                .remove(QLatin1Char(','))
                                .remove(QLatin1Char('\''));
        const QString temp = SharedFolder(row + QStringLiteral("-tmp"));
        // A runtime folder is the account's own.
        const QString runtime = m_home.path() + QLatin1Char('/') + row + QStringLiteral("-run");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment first;
        QProcessEnvironment second;
        for (QProcessEnvironment* environment : {&first, &second}) {
            environment->insert(QStringLiteral("USERNAME"), QString());
            environment->insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder ? runtime : QString());
        }
        if (otherAccount) {
            // Neither has a USER; they share the temporary folder.
            first.insert(QStringLiteral("USER"), QString());
            second.insert(QStringLiteral("USER"), QString());
            first.insert(QStringLiteral("TMPDIR"), temp);
            second.insert(QStringLiteral("TMPDIR"), temp);
        } else {
            first.insert(QStringLiteral("USER"), QStringLiteral("alice"));
            second.insert(QStringLiteral("USER"), QStringLiteral("bob"));
            first.insert(QStringLiteral("TMPDIR"), temp);
            // With a runtime folder the temporary folder plays no part.
            second.insert(QStringLiteral("TMPDIR"), runtimeFolder ? SharedFolder(row + QStringLiteral("-tmp2")) : temp);
        }
        const QString lockFolder = runtimeFolder ? runtime : temp;

        Copy one = StartCopy(program, first, ::getuid());
        QVERIFY(Runs(one, lockFolder + QLatin1Char('/') + LockName(program, ::getuid())));
        const uid_t account = otherAccount ? kOtherAccount : ::getuid();
        Copy two = StartCopy(program, second, account);
        if (otherAccount) {
            QVERIFY2(Runs(two, lockFolder + QLatin1Char('/') + LockName(program, account)), qPrintable(two.Process().Output()));
            QCOMPARE(QFileInfo(lockFolder + QLatin1Char('/') + LockName(program, account)).ownerId(), account);
        } else {
            QVERIFY2(Refused(program, two), qPrintable(two.Process().Output()));
        }
        // The first copy runs on, its lock where it was.
        QVERIFY(Runs(one, lockFolder + QLatin1Char('/') + LockName(program, ::getuid())));
        if (runtimeFolder)
            QVERIFY(QDir(temp).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerAccountTest)
#include "test_server_accounts.moc"
