// One running copy of each program per account. The one-copy lock lies in a folder of the
// account's own, /tmp/corvantis-<uid> (or the folder CORVANTIS_LOCK_DIR names), whatever the
// runtime folder, the temporary folder or the working folder of the copy: two copies of one
// account meet there, and two accounts never do. A place that is not the account's own is said,
// naming it, and nothing another account made is taken for a running copy. A copy that finds the
// request-log journal of its installation held by another program is a second copy of that
// installation, whatever its lock folder.
//
// The cases on the default place run as throwaway accounts of their own (so root only): they
// meet neither each other, nor the other tests, nor a copy that a developer runs.
#include "ServerTestSupport.h"

#include "store/UserSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace servertest;

namespace {
const QString kMobile1 = QStringLiteral("9000000001");

enum class Program { Server, Viewer };

QString ProgramName(Program program)
{
    return program == Program::Server ? QStringLiteral("Tessarin Mobile Client") : QStringLiteral("Tessarin Mobile Log");
}

QString LockName(Program program)
{
    return program == Program::Server ? QStringLiteral("TessarinMobileClient.lock") : QStringLiteral("TessarinMobileLog.lock");
}

// The name an earlier version gave the lock in a shared folder: <program>-<uid>.lock.
QString SharedLockName(Program program, uid_t account)
{
    return LockName(program).replace(QStringLiteral(".lock"), QLatin1Char('-') + QString::number(account) + QStringLiteral(".lock"));
}

QString DefaultFolder(uid_t account)
{
    return QStringLiteral("/tmp/corvantis-") + QString::number(account);
}

// What lstat tells of a path (its type and mode, its owner), to see that a start changed nothing
// there.
QString Shape(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    return QString::number(status.st_mode, 8) + QLatin1Char(' ') + QString::number(status.st_uid);
}

QString FolderShape(uid_t owner, mode_t mode)
{
    return QString::number(S_IFDIR | mode, 8) + QLatin1Char(' ') + QString::number(owner);
}

// Removes what is at a path without following a link.
void Remove(const QString& path)
{
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(name.constData());
}

bool MakeFolder(const QString& path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chmod(name.constData(), mode) == 0 && ::chown(name.constData(), owner, owner) == 0;
}

bool MakeFile(const QString& path, uid_t owner, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() && file.flush()
           && ::chown(QFile::encodeName(path).constData(), owner, owner) == 0;
}

bool MakeLink(const QString& path, const QString& target, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0
           && ::lchown(name.constData(), owner, owner) == 0;
}

// What a lock of a copy on another host holds.
const QByteArray kLockText = "1\nCorvantis\nsomehost\n";

// Whether the process holds a lock (flock or fcntl) on the file at `path`, as /proc/locks tells:
// read only, so that looking takes no lock that a copy starting meanwhile would meet.
bool HoldsLock(qint64 pid, const QString& path)
{
    struct stat status {};
    if (pid <= 0 || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953527 0 EOF": the holder, then device:inode.
    const QByteArray inode = ':' + QByteArray::number(quint64(status.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields.at(4).toLongLong() == pid && fields.at(5).endsWith(inode))
            return true;
    }
    return false;
}
}  // namespace

Q_DECLARE_METATYPE(Program)

class ServerAccountTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;
    // The throwaway accounts of the case under way: the one the copies run as, and another one.
    uid_t m_account = 0;
    uid_t m_other = 0;
    uid_t m_nextAccount = 0;

    // A copy of the program on an installation of its own, started with `environment`; when
    // `account` is not this process's, as that account (its installation and home handed over
    // to it), and with the umask `mask` when it is given. The server listens on a port of its own.
    struct Copy {
        std::unique_ptr<ListeningProgram> server;
        std::unique_ptr<Installation> viewerInstallation;
        std::unique_ptr<ServerProcess> viewer;
        bool listens = false;  // the server's start reached its listening
        ServerProcess& Process() { return server ? server->server : *viewer; }
        const Installation& Files() const { return server ? server->installation : *viewerInstallation; }
    };
    Copy StartCopy(Program program, const QProcessEnvironment& environment, uid_t account,
                   std::optional<mode_t> mask = std::nullopt)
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
        // The folder of the text log, made by the program itself, would take the umask's mode:
        // made here, so that the server says when it listens.
        if (mask)
            QDir().mkpath(copy.Files().ProgramFolder() + QStringLiteral("/LogFiles"));
        if (account != ::getuid()) {
            // The credentials the program's copy of the settings store takes from this one.
            QFile::setPermissions(platform::store::Location(QStringLiteral("Tessarin")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            HandOver(copy.Files().Root(), account);
            HandOver(QFileInfo(copy.Process().TempFolder()).path(), account);
        }
        if (account != ::getuid() || mask) {
            copy.Process().Process().setChildProcessModifier([account, mask] {
                if (mask)
                    ::umask(*mask);
                const gid_t group = account;
                if (account != ::getuid() && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(account) != 0))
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
            [[maybe_unused]] const int changed = ::lchown(QFile::encodeName(path).constData(), account, account);
        };
        give(folder);
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            give(it.next());
    }

    // A folder of the case's own under the test's home; `name` follows the case's name.
    QString CaseFolder(const QString& name) const
    {
        const QString row = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('_'))
                                .remove(QLatin1Char(','))
                                .remove(QLatin1Char('\''));
        return m_home.path() + QLatin1Char('/') + row + QLatin1Char('-') + name;
    }

    // A folder several accounts may write to, as /tmp is.
    QString SharedFolder(const QString& name)
    {
        const QString folder = CaseFolder(name);
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 01777);
        return folder;
    }

    // An environment for a copy on the default place: no lock folder of the test support's.
    static QProcessEnvironment DefaultPlace(const QString& temp, const QString& runtime)
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), QString());
        environment.insert(QStringLiteral("TMPDIR"), temp);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return environment;
    }

    // Waits until a copy runs on: it holds its lock at `lock` and, for the server, it answers a
    // login.
    static bool Runs(Copy& copy, const QString& lock)
    {
        ServerProcess& process = copy.Process();
        const auto holds = [&] { return HoldsLock(process.Process().processId(), lock); };
        const bool locked = QTest::qWaitFor([&] { return holds() || process.Process().state() == QProcess::NotRunning; }, 20000)
                            && holds() && process.Process().state() == QProcess::Running;
        if (!locked) {
            // Which it was: still running without the lock, or ended (and how).
            const QProcess& child = process.Process();
            qWarning("%s", qPrintable(child.state() == QProcess::Running
                                          ? QStringLiteral("running, not holding the lock after 20 s")
                                          : QStringLiteral("ended: %1 %2").arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed, signal") : QStringLiteral("exit code")).arg(child.exitCode())));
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

    // Waits until a program ends with status 1 and a message box that says `message`.
    static bool EndsSaying(ServerProcess& process, const QString& message)
    {
        return (process.Process().state() == QProcess::NotRunning || process.Process().waitForFinished(20000))
               && process.Process().exitStatus() == QProcess::NormalExit && process.Process().exitCode() == 1
               && process.Output().contains(QStringLiteral("| ") + message);
    }

    // Waits until a copy is refused as a second one.
    static bool Refused(Program program, ServerProcess& process)
    {
        return EndsSaying(process, ProgramName(program) + QStringLiteral(" is already running."));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(::chmod(QFile::encodeName(m_home.path()).constData(), 0755) == 0);  // entered by the other accounts
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
        // Accounts no one has, and that no other run of this test shares.
        m_nextAccount = 2000000000u + static_cast<uid_t>(::getpid() % 1000000) * 1000u;
    }

    void init()
    {
        m_account = m_nextAccount++;
        m_other = m_nextAccount++;
        for (const uid_t account : {m_account, m_other})
            Remove(DefaultFolder(account));
    }

    void cleanup()
    {
        // Qt makes a runtime folder for a copy without one, named for the account's user name,
        // which the throwaway accounts lack.
        struct stat runtime {};
        if (::lstat("/tmp/runtime-", &runtime) == 0 && (runtime.st_uid == m_account || runtime.st_uid == m_other))
            Remove(QStringLiteral("/tmp/runtime-"));
        for (const uid_t account : {m_account, m_other}) {
            Remove(DefaultFolder(account));
            for (const Program program : {Program::Server, Program::Viewer})
                Remove(QStringLiteral("/tmp/") + SharedLockName(program, account));
        }
    }

    // Two copies of one account with different runtime folders, temporary folders (a missing or
    // a relative one among them) and working folders meet at /tmp/corvantis-<uid>: the second is
    // refused. A copy of another account runs beside it.
    void placeFixedByTheAccount_data()
    {
        QTest::addColumn<Program>("program");
        // TMPDIR of each copy: "A" and "B" are folders open to all, as /tmp is; else as written.
        QTest::addColumn<QString>("firstTemp");
        QTest::addColumn<QString>("secondTemp");
        // XDG_RUNTIME_DIR of each copy: "own" the account's (mode 0700), "theirs" another
        // account's, "" none.
        QTest::addColumn<QString>("firstRuntime");
        QTest::addColumn<QString>("secondRuntime");
        QTest::addColumn<bool>("otherAccount");  // the second copy runs as another account
        for (const Program program : {Program::Server, Program::Viewer}) {
            const QString name = program == Program::Server ? QStringLiteral("server, ") : QStringLiteral("viewer, ");
            const auto row = [&name](const char* what) -> QTestData& { return QTest::newRow(qPrintable(name + QString::fromLatin1(what))); };
            row("the account's runtime folder, then none") << program << "A" << "A" << "own" << "" << false;
            row("another account's runtime folder, then none") << program << "A" << "A" << "theirs" << "" << false;
            row("two temporary folders") << program << "A" << "B" << "" << "" << false;
            row("a missing temporary folder, then none") << program << "/nonexistent" << "" << "" << "" << false;
            row("a relative temporary folder") << program << "." << "." << "" << "" << false;
            row("two accounts") << program << "A" << "A" << "" << "" << true;
        }
    }
    void placeFixedByTheAccount()
    {
        QFETCH(Program, program);
        QFETCH(QString, firstTemp);
        QFETCH(QString, secondTemp);
        QFETCH(QString, firstRuntime);
        QFETCH(QString, secondRuntime);
        QFETCH(bool, otherAccount);
        if (::getuid() != 0)
            QSKIP("the default place is tried as throwaway accounts, which needs root");
        QStringList made;
        const auto temp = [&](const QString& spec) {
            if (spec != QStringLiteral("A") && spec != QStringLiteral("B"))
                return spec;
            made << SharedFolder(QStringLiteral("tmp") + spec);
            return made.last();
        };
        const auto runtime = [&](const QString& spec) {
            if (spec.isEmpty())
                return spec;
            const QString folder = CaseFolder(QStringLiteral("run-") + spec);
            [[maybe_unused]] const bool ok = MakeFolder(folder, spec == QStringLiteral("own") ? m_account : m_other, 0700);
            made << folder;
            return folder;
        };
        const QProcessEnvironment first = DefaultPlace(temp(firstTemp), runtime(firstRuntime));
        const QProcessEnvironment second = DefaultPlace(temp(secondTemp), runtime(secondRuntime));
        const QString lock = DefaultFolder(m_account) + QLatin1Char('/') + LockName(program);

        Copy one = StartCopy(program, first, m_account);
        QVERIFY(Runs(one, lock));
        // The folder the program made: the account's, mode 0700.
        QCOMPARE(Shape(DefaultFolder(m_account)), FolderShape(m_account, 0700));
        Copy two = StartCopy(program, second, otherAccount ? m_other : m_account);
        if (otherAccount)
            QVERIFY2(Runs(two, DefaultFolder(m_other) + QLatin1Char('/') + LockName(program)), qPrintable(two.Process().Output()));
        else
            QVERIFY2(Refused(program, two.Process()), qPrintable(two.Process().Output()));
        // The first copy runs on, its lock where it was.
        QVERIFY(Runs(one, lock));
        // No lock anywhere else: not in the temporary and runtime folders, not in the working
        // folders, not in /.
        for (const QString& folder : made + QStringList{one.Files().ProgramFolder(), two.Files().ProgramFolder()})
            QVERIFY2(QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty(),
                     qPrintable(folder));
        QCOMPARE(Shape(QStringLiteral("/") + SharedLockName(program, m_account)), QStringLiteral("none"));
        QCOMPARE(Shape(QStringLiteral("/nonexistent")), QStringLiteral("none"));
    }

    // A lock that another account left where the temporary folder used to hold the lock, as a
    // file of a copy on another host or as a link to nowhere, is nothing to the program.
    void anotherAccountsLockInTheTemporaryFolder_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<bool>("link");
        QTest::newRow("server, a file") << Program::Server << false;
        QTest::newRow("server, a link to nowhere") << Program::Server << true;
        QTest::newRow("viewer, a file") << Program::Viewer << false;
        QTest::newRow("viewer, a link to nowhere") << Program::Viewer << true;
    }
    void anotherAccountsLockInTheTemporaryFolder()
    {
        QFETCH(Program, program);
        QFETCH(bool, link);
        if (::getuid() != 0)
            QSKIP("the default place is tried as throwaway accounts, which needs root");
        const QString planted = QStringLiteral("/tmp/")
                                + SharedLockName(program, m_account);
        QVERIFY(link ? MakeLink(planted, planted + QStringLiteral("-gone"), m_other) : MakeFile(planted, m_other, kLockText));
        const QString before = Shape(planted);

        Copy copy = StartCopy(program, DefaultPlace(QString(), QString()), m_account);
        QVERIFY(Runs(copy, DefaultFolder(m_account) + QLatin1Char('/') + LockName(program)));
        QVERIFY2(!copy.Process().Output().contains(QStringLiteral("already running")), qPrintable(copy.Process().Output()));
        QCOMPARE(Shape(planted), before);
    }

    // A lock folder that is not the account's own, or a lock file in it that is not, is named in
    // a message and the program ends with status 1 without touching it: never "already running".
    // The same for a folder that CORVANTIS_LOCK_DIR names, and for one that cannot be made.
    void placeNotTheAccounts_data()
    {
        QTest::addColumn<Program>("program");
        // What is planted at the lock folder's place (see the test), "" nothing.
        QTest::addColumn<QString>("place");
        // CORVANTIS_LOCK_DIR: "" none (/tmp/corvantis-<uid>); "planted" a folder of the case's
        // own; "closed" a folder in one the account may not write to; "long" a folder whose
        // lock file's path is longer than the system takes; else as written.
        QTest::addColumn<QString>("lockDir");
        // What the program says after "<program> cannot start: ", with %folder, %file and %other
        // (the other account's id) in it.
        QTest::addColumn<QString>("refusal");
        const QString folderOfOwn = QStringLiteral("its lock folder %folder is not a folder of the account's own ");
        const QString fileOfOwn = QStringLiteral("its lock file %file is not a file of the account's own ");
        for (const Program program : {Program::Server, Program::Viewer}) {
            const QString name = program == Program::Server ? QStringLiteral("server, ") : QStringLiteral("viewer, ");
            const auto row = [&name](const char* what) -> QTestData& { return QTest::newRow(qPrintable(name + QString::fromLatin1(what))); };
            row("another account's folder") << program << "folder of another" << "" << folderOfOwn + "(owned by uid %other).";
            row("another account's file") << program << "file of another" << "" << folderOfOwn + "(a file).";
            row("a link to nowhere") << program << "link to nowhere" << "" << folderOfOwn + "(a symbolic link).";
            row("a link to the account's folder") << program << "link to own" << "" << folderOfOwn + "(a symbolic link).";
            row("the account's folder open to others") << program << "open folder" << "" << folderOfOwn + "(mode 0755, not 0700).";
            // Made so by another program, or by hand: the program never changes a folder it did
            // not make.
            row("the account's folder without write") << program << "read-only folder" << "" << folderOfOwn + "(mode 0500, not 0700).";
            row("another account's lock file in it") << program << "lock file of another" << "" << fileOfOwn + "(owned by uid %other).";
            row("a link as the lock file") << program << "lock link" << "" << fileOfOwn + "(a symbolic link).";
            row("CORVANTIS_LOCK_DIR, another account's folder") << program << "folder of another" << "planted"
                                                                << folderOfOwn + "(owned by uid %other).";
            row("CORVANTIS_LOCK_DIR, a relative path") << program << "" << "lock" << "its lock folder lock is not an absolute path.";
            row("CORVANTIS_LOCK_DIR, in a missing folder") << program << "" << "/nonexistent/lock"
                                                           << "its lock folder %folder cannot be made (no such file or directory).";
            row("CORVANTIS_LOCK_DIR, in a folder of root") << program << "" << "closed"
                                                           << "its lock folder %folder cannot be made (permission denied).";
            row("CORVANTIS_LOCK_DIR, a lock file's path too long") << program << "" << "long"
                                                                   << "its lock file %file cannot be made (file name too long).";
        }
    }
    void placeNotTheAccounts()
    {
        QFETCH(Program, program);
        QFETCH(QString, place);
        QFETCH(QString, lockDir);
        QFETCH(QString, refusal);
        if (::getuid() != 0)
            QSKIP("places of other accounts are made, and tried as throwaway accounts, as root only");
        QString folder = DefaultFolder(m_account);
        if (lockDir == QStringLiteral("planted")) {
            folder = CaseFolder(QStringLiteral("lock"));
        } else if (lockDir == QStringLiteral("closed")) {
            QVERIFY(MakeFolder(CaseFolder(QStringLiteral("root")), 0, 0755));
            folder = CaseFolder(QStringLiteral("root")) + QStringLiteral("/lock");
        } else if (lockDir == QStringLiteral("long")) {
            // Names of 200 characters or so down to a path of 4080: the folder can be made, but
            // not its lock file, past the system's 4096.
            folder = CaseFolder(QStringLiteral("long"));
            while (4080 - folder.size() > 250)
                folder += QLatin1Char('/') + QString(200, QLatin1Char('d'));
            folder += QLatin1Char('/') + QString(4080 - folder.size() - 1, QLatin1Char('d'));
            QVERIFY(MakeFolder(folder, m_account, 0700));
        } else if (!lockDir.isEmpty()) {
            folder = lockDir;
        }
        const QString file = folder + QLatin1Char('/') + LockName(program);
        const QString ownFolder = CaseFolder(QStringLiteral("own"));
        if (place == QStringLiteral("folder of another")) {
            QVERIFY(MakeFolder(folder, m_other, 0700));
        } else if (place == QStringLiteral("file of another")) {
            QVERIFY(MakeFile(folder, m_other, kLockText));
        } else if (place == QStringLiteral("link to nowhere")) {
            QVERIFY(MakeLink(folder, folder + QStringLiteral("-gone"), m_other));
        } else if (place == QStringLiteral("link to own")) {
            QVERIFY(MakeFolder(ownFolder, m_account, 0700));
            QVERIFY(MakeLink(folder, ownFolder, m_account));
        } else if (place == QStringLiteral("open folder")) {
            QVERIFY(MakeFolder(folder, m_account, 0755));
        } else if (place == QStringLiteral("read-only folder")) {
            QVERIFY(MakeFolder(folder, m_account, 0500));
        } else if (place == QStringLiteral("lock file of another")) {
            QVERIFY(MakeFolder(folder, m_account, 0700));
            QVERIFY(MakeFile(file, m_other, kLockText));
        } else if (place == QStringLiteral("lock link")) {
            QVERIFY(MakeFolder(folder, m_account, 0700));
            QVERIFY(MakeLink(file, folder + QStringLiteral("/gone"), m_account));
        }
        const QString folderBefore = Shape(folder);
        const QString fileBefore = Shape(file);
        QProcessEnvironment environment = DefaultPlace(QString(), QString());
        if (!lockDir.isEmpty())
            environment.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), lockDir == QStringLiteral("lock") ? lockDir : folder);

        Copy copy = StartCopy(program, environment, m_account);
        ServerProcess& process = copy.Process();
        refusal.replace(QStringLiteral("%folder"), folder).replace(QStringLiteral("%file"), file)
            .replace(QStringLiteral("%other"), QString::number(m_other));
        QVERIFY2(EndsSaying(process, ProgramName(program) + QStringLiteral(" cannot start: ") + refusal), qPrintable(process.Output()));
        QVERIFY2(!process.Output().contains(QStringLiteral("already running")), qPrintable(process.Output()));
        // Nothing changed there, nothing made elsewhere, and the program read nothing.
        QCOMPARE(Shape(folder), folderBefore);
        QCOMPARE(Shape(file), fileBefore);
        QCOMPARE(Shape(ownFolder + QLatin1Char('/') + LockName(program)), QStringLiteral("none"));
        QCOMPARE(Shape(copy.Files().ProgramFolder() + QStringLiteral("/lock")), QStringLiteral("none"));
        if (!lockDir.isEmpty())
            QCOMPARE(Shape(DefaultFolder(m_account)), QStringLiteral("none"));
        QVERIFY(!QDir(copy.Files().ProgramFolder() + QStringLiteral("/LogFiles")).exists());
    }

    // CORVANTIS_LOCK_DIR puts the lock elsewhere: copies of one account with folders of their own
    // run side by side, whatever else they share; with one folder the second is refused. The
    // program makes the folder (mode 0700) when it is missing.
    void lockFolderVariable_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("server, a folder each") << Program::Server << false;
        QTest::newRow("server, one folder") << Program::Server << true;
        QTest::newRow("viewer, a folder each") << Program::Viewer << false;
        QTest::newRow("viewer, one folder") << Program::Viewer << true;
    }
    void lockFolderVariable()
    {
        QFETCH(Program, program);
        QFETCH(bool, sameFolder);
        const QString temp = SharedFolder(QStringLiteral("tmp"));
        const QString firstFolder = CaseFolder(QStringLiteral("lock-1"));
        const QString secondFolder = sameFolder ? firstFolder : CaseFolder(QStringLiteral("lock-2"));
        QProcessEnvironment first;
        first.insert(QStringLiteral("TMPDIR"), temp);
        first.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        QProcessEnvironment second = first;
        first.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), firstFolder);
        second.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), secondFolder);

        Copy one = StartCopy(program, first, ::getuid());
        QVERIFY(Runs(one, firstFolder + QLatin1Char('/') + LockName(program)));
        QCOMPARE(Shape(firstFolder), FolderShape(::getuid(), 0700));
        Copy two = StartCopy(program, second, ::getuid());
        if (sameFolder) {
            QVERIFY2(Refused(program, two.Process()), qPrintable(two.Process().Output()));
        } else {
            QVERIFY2(Runs(two, secondFolder + QLatin1Char('/') + LockName(program)), qPrintable(two.Process().Output()));
            QCOMPARE(Shape(secondFolder), FolderShape(::getuid(), 0700));
        }
        QVERIFY(Runs(one, firstFolder + QLatin1Char('/') + LockName(program)));
        QVERIFY(QDir(temp).entryList({QStringLiteral("*.lock")}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty());
    }

    // A umask that takes the owner's bits away (0277) does not shape the lock folder the program
    // makes: it is the account's, mode 0700, and it serves the copies started after it with any
    // umask, the second of two still refused.
    void umaskTakesNoBitsOfTheFolderMade_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<bool>("variable");  // the folder named by CORVANTIS_LOCK_DIR, else /tmp/corvantis-<uid>
        QTest::newRow("server, the account's folder") << Program::Server << false;
        QTest::newRow("server, CORVANTIS_LOCK_DIR") << Program::Server << true;
        QTest::newRow("viewer, the account's folder") << Program::Viewer << false;
        QTest::newRow("viewer, CORVANTIS_LOCK_DIR") << Program::Viewer << true;
    }
    void umaskTakesNoBitsOfTheFolderMade()
    {
        QFETCH(Program, program);
        QFETCH(bool, variable);
        if (::getuid() != 0)
            QSKIP("the umask's bits are tried as a throwaway account, which needs root");
        const QString folder = variable ? SharedFolder(QStringLiteral("locks")) + QStringLiteral("/lock") : DefaultFolder(m_account);
        const QString lock = folder + QLatin1Char('/') + LockName(program);
        QProcessEnvironment environment = DefaultPlace(QString(), QString());
        if (variable)
            environment.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), folder);

        Copy one = StartCopy(program, environment, m_account, 0277);
        QVERIFY(Runs(one, lock));
        QCOMPARE(Shape(folder), FolderShape(m_account, 0700));
        Copy two = StartCopy(program, environment, m_account, 0022);
        QVERIFY2(Refused(program, two.Process()), qPrintable(two.Process().Output()));

        one.Process().Process().terminate();
        QVERIFY2(one.Process().Process().waitForFinished(kPatienceMs), "the first copy did not end at SIGTERM");
        Copy three = StartCopy(program, environment, m_account, 0022);
        QVERIFY2(Runs(three, lock), qPrintable(three.Process().Output()));
        QCOMPARE(Shape(folder), FolderShape(m_account, 0700));
    }

    // A lock file in the account's own folder that no running copy holds is no running copy,
    // whatever it holds: an empty one (a crash on a full disk), another text, the lock of a copy
    // on another host or of a process that is no copy. The copy started over it runs, and holds
    // it: a second copy is refused. Once the copy is killed, the next one runs.
    void lockFileNoCopyHolds_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<QByteArray>("text");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        for (const Program program : {Program::Server, Program::Viewer}) {
            const QString name = program == Program::Server ? QStringLiteral("server, ") : QStringLiteral("viewer, ");
            const auto row = [&name](const char* what) -> QTestData& { return QTest::newRow(qPrintable(name + QString::fromLatin1(what))); };
            row("empty") << program << QByteArray();
            row("other text") << program << QByteArray("not a lock\n");
            row("a copy's on another host") << program << kLockText;
            row("a process's that is no copy") << program << "1\nCorvantis\n" + host + "\n";
            row("a copy's that has ended") << program << "999999999\nCorvantis\n" + host + "\n";
        }
    }
    void lockFileNoCopyHolds()
    {
        QFETCH(Program, program);
        QFETCH(QByteArray, text);
        const QString folder = CaseFolder(QStringLiteral("lock"));
        const QString lock = folder + QLatin1Char('/') + LockName(program);
        QVERIFY(MakeFolder(folder, ::getuid(), 0700));
        QVERIFY(MakeFile(lock, ::getuid(), text));
        QProcessEnvironment environment = DefaultPlace(QString(), QString());
        environment.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), folder);

        Copy one = StartCopy(program, environment, ::getuid());
        QVERIFY2(Runs(one, lock), qPrintable(one.Process().Output()));
        QVERIFY2(!one.Process().Output().contains(QStringLiteral("already running")), qPrintable(one.Process().Output()));
        Copy two = StartCopy(program, environment, ::getuid());
        QVERIFY2(Refused(program, two.Process()), qPrintable(two.Process().Output()));

        one.Process().Kill();
        Copy three = StartCopy(program, environment, ::getuid());
        QVERIFY2(Runs(three, lock), qPrintable(three.Process().Output()));
        QVERIFY2(!three.Process().Output().contains(QStringLiteral("already running")), qPrintable(three.Process().Output()));
    }

    // A server that finds the request-log journal of its installation held by another program is
    // a second copy there, whatever its lock folder: refused as already running, before it
    // touches the installation. Once the journal is free, a copy starts there.
    void secondCopyOfAnInstallation_data()
    {
        QTest::addColumn<bool>("running");  // held by a running copy, else by another program
        QTest::newRow("a running copy") << true;
        QTest::newRow("another program") << false;
    }
    void secondCopyOfAnInstallation()
    {
        QFETCH(bool, running);
        ListeningProgram first;
        int holder = -1;
        if (running) {
            QVERIFY(first.Start(m_versions->BaseURL()));
        } else {
            holder = ::open(QFile::encodeName(first.installation.JournalPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        const QStringList logs = QDir(first.installation.ProgramFolder() + QStringLiteral("/LogFiles")).entryList(QDir::Files);
        const qint64 logSize = first.installation.NewestLogSize();

        ServerProcess second(first.installation);  // with a lock folder of its own
        QVERIFY(second.Start(m_versions->BaseURL()));
        QVERIFY2(Refused(Program::Server, second), qPrintable(second.Output()));
        QCOMPARE(QDir(first.installation.ProgramFolder() + QStringLiteral("/LogFiles")).entryList(QDir::Files), logs);
        QCOMPARE(first.installation.NewestLogSize(), logSize);
        if (running) {
            QCOMPARE(Member(Exchange(first.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                     QStringLiteral("1"));
            first.server.Process().terminate();
            QVERIFY(first.server.Process().waitForFinished(kPatienceMs));
        } else {
            ::close(holder);
        }

        // The journal is free: a copy runs there.
        QVERIFY(first.Start(m_versions->BaseURL()));
        QCOMPARE(Member(Exchange(first.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QVERIFY2(!first.installation.NewestLogText().contains(QStringLiteral("Request-log journal cannot be used")),
                 qPrintable(first.installation.NewestLogText()));
    }
};

QTEST_GUILESS_MAIN(ServerAccountTest)
#include "test_server_accounts.moc"
