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
    // to it).
    struct Copy {
        std::unique_ptr<Installation> installation;
        std::unique_ptr<ServerProcess> process;
        quint16 port = 0;
    };
    Copy StartCopy(Program program, const QProcessEnvironment& environment, uid_t account)
    {
        Copy copy;
        copy.installation = std::make_unique<Installation>();
        copy.port = FreePort();
        copy.installation->WriteSettings(Installation::ListeningSettings(copy.port));
        copy.process = program == Program::Server
                           ? std::make_unique<ServerProcess>(*copy.installation)
                           : std::make_unique<ServerProcess>(*copy.installation, QStringLiteral(LODREVIN_BINARY),
                                                             QStringLiteral("Lodrevin"));
        if (account != ::getuid()) {
            // The credentials the program's copy of the settings store takes from this one.
            QFile::setPermissions(platform::store::Location(QStringLiteral("Tessarin")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            HandOver(copy.installation->Root(), account);
            HandOver(QFileInfo(copy.process->TempFolder()).path(), account);
            copy.process->Process().setChildProcessModifier([account] {
                const gid_t group = account;
                if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(account) != 0)
                    ::_exit(127);
            });
        }
        if (!copy.process->Start(m_versions->BaseURL(), {}, environment))
            copy.process.reset();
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
    static bool Runs(Program program, Copy& copy, const QString& lock)
    {
        ServerProcess& process = *copy.process;
        const bool locked = QTest::qWaitFor([&] { return QFileInfo::exists(lock) || process.Process().state() == QProcess::NotRunning; },
                                            20000)
                            && QFileInfo::exists(lock) && process.Process().state() == QProcess::Running;
        if (!locked) {
            qWarning("%s", qPrintable(process.Output()));
            return false;
        }
        if (program == Program::Viewer)
            return true;
        QString reply;
        (void)QTest::qWaitFor([&] {
            reply = Exchange(copy.port, LoginText(kMobile1, QStringLiteral("IMEI-1")));
            return !reply.isEmpty() || process.Process().state() == QProcess::NotRunning;
        }, 20000);
        return Member(reply, QStringLiteral("Status")) == QStringLiteral("1");
    }

    // Waits until a copy is refused as a second one.
    static bool Refused(Program program, Copy& copy)
    {
        ServerProcess& process = *copy.process;
        const QString message = program == Program::Server ? QStringLiteral("| Tessarin Mobile Client is already running.")
                                                           : QStringLiteral("| Tessarin Mobile Log is already running.");
        return process.Process().waitForFinished(20000) && process.Process().exitCode() == 1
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
        const QString runtime = SharedFolder(row + QStringLiteral("-run"));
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
        QVERIFY(one.process);
        QVERIFY(Runs(program, one, lockFolder + QLatin1Char('/') + LockName(program, ::getuid())));
        const uid_t account = otherAccount ? kOtherAccount : ::getuid();
        Copy two = StartCopy(program, second, account);
        QVERIFY(two.process);
        if (otherAccount) {
            QVERIFY2(Runs(program, two, lockFolder + QLatin1Char('/') + LockName(program, account)), qPrintable(two.process->Output()));
            QCOMPARE(QFileInfo(lockFolder + QLatin1Char('/') + LockName(program, account)).ownerId(), account);
        } else {
            QVERIFY2(Refused(program, two), qPrintable(two.process->Output()));
        }
        // The first copy runs on, its lock where it was.
        QVERIFY(Runs(program, one, lockFolder + QLatin1Char('/') + LockName(program, ::getuid())));
        if (runtimeFolder)
            QVERIFY(QDir(temp).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerAccountTest)
#include "test_server_accounts.moc"
