// One running copy of each program per account. The lock that keeps a second copy out is named by
// the account's id, not by USER (which a service manager, cron or a container often leaves
// unset), and lies in the account's runtime folder where it has one: two accounts that share a
// temporary folder each run their own copy, and one account is refused a second copy whatever
// its USER says. A runtime folder that is not the account's own is passed over, and a lock that
// cannot be made is said as such, not taken for a running copy.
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

    // A runtime folder is the account's own only when its path is absolute and the folder belongs
    // to the account alone (mode 0700) and takes files; any other, as one left by runuser, su
    // without "-" or sudo -E, or set by hand, is passed over for the temporary folder. The program
    // runs there, and a second copy of the account is refused whatever its own folder.
    void runtimeFolderNotTheAccounts_data()
    {
        QTest::addColumn<Program>("program");
        // "theirs": another account's; "starter's": of the account that started it; "open": the
        // account's, but others may enter it
        QTest::addColumn<QString>("runtimeFolder");
        QTest::addColumn<bool>("otherAccount");       // the copies run as another account than this process's
        for (const Program program : {Program::Server, Program::Viewer}) {
            const QString name = program == Program::Server ? QStringLiteral("server, ") : QStringLiteral("viewer, ");
            QTest::newRow(qPrintable(name + QStringLiteral("another account's runtime folder"))) << program << "theirs" << false;
            QTest::newRow(qPrintable(name + QStringLiteral("the starter's runtime folder"))) << program << "starter's" << true;
            QTest::newRow(qPrintable(name + QStringLiteral("the account's folder open to others"))) << program << "open" << false;
            QTest::newRow(qPrintable(name + QStringLiteral("a folder that takes no file"))) << program << "/proc" << false;
            QTest::newRow(qPrintable(name + QStringLiteral("a relative path"))) << program << "." << false;
        }
    }
    void runtimeFolderNotTheAccounts()
    {
        QFETCH(Program, program);
        QFETCH(QString, runtimeFolder);
        QFETCH(bool, otherAccount);
        const bool made = runtimeFolder == QStringLiteral("theirs") || runtimeFolder == QStringLiteral("starter's")
                          || runtimeFolder == QStringLiteral("open");
        if ((made || otherAccount) && ::getuid() != 0)
            QSKIP("a folder of another account, or a program run as one, needs root");
        const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                                .remove(QLatin1Char(','))
                                .remove(QLatin1Char('\''));
        const QString temp = SharedFolder(row + QStringLiteral("-tmp"));
        const uid_t account = otherAccount ? kOtherAccount : ::getuid();
        if (made) {
            // Mode 0700, as a runtime folder is, but not the running account's; or the account's,
            // but 0755.
            const bool open = runtimeFolder == QStringLiteral("open");
            const QString folder = m_home.path() + QLatin1Char('/') + row + QStringLiteral("-run");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | (open ? QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                                        | QFileDevice::ExeOther
                                                              : QFileDevice::Permissions())));
            const uid_t owner = open ? account : otherAccount ? ::getuid() : kOtherAccount;
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), owner, owner), 0);
            runtimeFolder = folder;
        }
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.insert(QStringLiteral("TMPDIR"), temp);
        const QString lock = temp + QLatin1Char('/') + LockName(program, account);

        Copy one = StartCopy(program, environment, account);
        QVERIFY(Runs(one, lock));
        // Nothing was left where the runtime folder pointed (for "." the program's own folder, where
        // it was started).
        const QString pointed = runtimeFolder == QStringLiteral(".") ? one.Files().ProgramFolder() : runtimeFolder;
        QVERIFY(!QFileInfo::exists(pointed + QLatin1Char('/') + LockName(program, account)));

        // A second copy of the account, from an installation and a folder of its own, is refused.
        Copy two = StartCopy(program, environment, account);
        QVERIFY2(Refused(program, two), qPrintable(two.Process().Output()));
        QVERIFY(!QFileInfo::exists(two.Files().ProgramFolder() + QLatin1Char('/') + LockName(program, account)));
        QVERIFY(Runs(one, lock));
    }

    // A lock that cannot be made at all (the temporary folder takes no file, or none from this
    // account) is said as such, naming the file, and is not taken for a running copy: the program
    // ends with status 1 before it reads anything.
    void lockThatCannotBeMade_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<bool>("otherAccount");  // the program runs as another account, in a folder it may not write
        QTest::addColumn<QString>("reason");
        for (const Program program : {Program::Server, Program::Viewer}) {
            const QString name = program == Program::Server ? QStringLiteral("server, ") : QStringLiteral("viewer, ");
            QTest::newRow(qPrintable(name + QStringLiteral("a temporary folder that takes no file"))) << program << false << "";
            QTest::newRow(qPrintable(name + QStringLiteral("a temporary folder of another account")))
                << program << true << " (permission denied)";
        }
    }
    void lockThatCannotBeMade()
    {
        QFETCH(Program, program);
        QFETCH(bool, otherAccount);
        QFETCH(QString, reason);
        if (otherAccount && ::getuid() != 0)
            QSKIP("running a program as another account needs root");
        const uid_t account = otherAccount ? kOtherAccount : ::getuid();
        QString temp = QStringLiteral("/proc");
        if (otherAccount) {
            // This process's own, open to be read by all.
            temp = m_home.path() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(','));
            QVERIFY(QDir().mkpath(temp));
            ::chmod(QFile::encodeName(m_home.path()).constData(), 0755);
            QVERIFY(::chmod(QFile::encodeName(temp).constData(), 0755) == 0);
        }
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        environment.insert(QStringLiteral("TMPDIR"), temp);
        const QString lock = temp + QLatin1Char('/') + LockName(program, account);
        const QString programName = program == Program::Server ? QStringLiteral("Tessarin Mobile Client")
                                                               : QStringLiteral("Tessarin Mobile Log");

        Copy copy = StartCopy(program, environment, account);
        ServerProcess& process = copy.Process();
        QVERIFY(process.Process().state() == QProcess::NotRunning || process.Process().waitForFinished(20000));
        const QString output = process.Output();
        QCOMPARE(process.Process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.Process().exitCode() == 1, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("| ") + programName + QStringLiteral(" cannot start: its lock file ") + lock
                                 + QStringLiteral(" cannot be made") + reason + QLatin1Char('.')),
                 qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("already running")), qPrintable(output));
        QVERIFY(!QFileInfo::exists(lock));
        QVERIFY(!QDir(copy.Files().ProgramFolder() + QStringLiteral("/LogFiles")).exists());
    }
};

QTEST_GUILESS_MAIN(ServerAccountTest)
#include "test_server_accounts.moc"
