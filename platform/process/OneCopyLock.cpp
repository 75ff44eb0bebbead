#include "OneCopyLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The system's word for an error, as the rest of a sentence: "permission denied".
QString ErrorText(int error)
{
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

QString Kind(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    return QStringLiteral("a special file");
}

// Why what lstat found is not the account's own folder (`folder`) or file, "" when it is.
QString Fault(const struct stat& status, bool folder)
{
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        return Kind(status.st_mode);
    if (status.st_uid != ::getuid())
        return QStringLiteral("owned by uid ") + QString::number(status.st_uid);
    if (folder && (status.st_mode & 07777) != 0700)
        return QStringLiteral("mode 0") + QString::number(status.st_mode & 07777, 8) + QStringLiteral(", not 0700");
    return QString();
}

// Opens the lock file, making it (mode 0600, whatever the umask) when it is missing; -1 with
// errno when it cannot. *writable tells whether it was opened for writing: a file left there is a
// lock whether the account may write it or not.
int OpenLockFile(const QByteArray& fileName, bool* writable)
{
    int descriptor = ::open(fileName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    *writable = descriptor >= 0;
    if (descriptor >= 0) {
        ::fchmod(descriptor, 0600);
        return descriptor;
    }
    if (errno != EEXIST)
        return -1;
    descriptor = ::open(fileName.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    *writable = descriptor >= 0;
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::open(fileName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    return descriptor;
}

}  // namespace

QString OneCopyLockFolder()
{
    const QString chosen = qEnvironmentVariable("CORVANTIS_LOCK_DIR");
    if (!chosen.isEmpty())
        return QDir::cleanPath(chosen);
    return QStringLiteral("/tmp/corvantis-") + QString::number(::getuid());
}

QString OneCopyLockPath(const QString& name)
{
    return OneCopyLockFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString AlreadyRunning(const QString& programName)
{
    return programName + QStringLiteral(" is already running.");
}

OneCopyLock::~OneCopyLock()
{
    // The file is removed while it is still this lock's; the lock goes with the descriptor.
    struct stat held {}, there {};
    if (::fstat(m_descriptor, &held) == 0 && ::lstat(m_fileName.constData(), &there) == 0 && held.st_dev == there.st_dev
        && held.st_ino == there.st_ino)
        ::unlink(m_fileName.constData());
    ::close(m_descriptor);
}

std::unique_ptr<OneCopyLock> TakeOneCopyLock(const QString& programName, const QString& path, QString* refusal, bool* running)
{
    *running = false;
    const QString folder = QFileInfo(path).path();
    const QString cannotStart = programName + QStringLiteral(" cannot start: ");
    const auto folderFault = [&](const QString& what) {
        *refusal = cannotStart + QStringLiteral("its lock folder ") + QDir::toNativeSeparators(folder) + what;
        return nullptr;
    };
    const auto fileFault = [&](const QString& what) {
        *refusal = cannotStart + QStringLiteral("its lock file ") + QDir::toNativeSeparators(path) + what;
        return nullptr;
    };
    const auto because = [](int error) { return QStringLiteral(" (") + ErrorText(error) + QStringLiteral(")."); };
    // A relative folder would give every working folder a lock of its own.
    if (!QDir::isAbsolutePath(folder))
        return folderFault(QStringLiteral(" is not an absolute path."));

    const QByteArray folderName = QFile::encodeName(folder);
    const bool made = ::mkdir(folderName.constData(), 0700) == 0;
    if (!made && errno != EEXIST)
        return folderFault(QStringLiteral(" cannot be made") + because(errno));
    // The umask cuts the mode mkdir is given (0277 makes 0500, which the check below refuses, and
    // goes on refusing once the umask is put right, since the folder stays). The folder this
    // start has just made gets 0700; one that was there is never changed, and no link is
    // followed.
    if (made)
        ::fchmodat(AT_FDCWD, folderName.constData(), 0700, AT_SYMLINK_NOFOLLOW);
    struct stat status {};
    if (::lstat(folderName.constData(), &status) != 0)
        return folderFault(QStringLiteral(" cannot be made") + because(errno));
    if (const QString fault = Fault(status, true); !fault.isEmpty())
        return folderFault(QStringLiteral(" is not a folder of the account's own (") + fault + QStringLiteral(")."));

    // Only root can put anything into the account's folder now; what it put there is not the
    // account's running copy either.
    const QByteArray fileName = QFile::encodeName(path);
    // A copy that ends removes its lock file. A copy that opened that file just before may then
    // take the lock of a file no longer there, beside which a copy starting later makes a new
    // one: the lock counts only when it is on the file at the path, and is otherwise taken again
    // on what is there now.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::lstat(fileName.constData(), &status) == 0) {
            if (const QString fault = Fault(status, false); !fault.isEmpty())
                return fileFault(QStringLiteral(" is not a file of the account's own (") + fault + QStringLiteral(")."));
        } else if (errno != ENOENT) {
            return fileFault(QStringLiteral(" cannot be made") + because(errno));
        }
        bool writable = false;
        const int descriptor = OpenLockFile(fileName, &writable);
        if (descriptor < 0)
            return fileFault(QStringLiteral(" cannot be made") + because(errno));
        const auto closing = [descriptor](auto result) {
            ::close(descriptor);
            return result;
        };
        // What was opened is what lstat saw: nothing was put in its place meanwhile.
        if (::fstat(descriptor, &status) != 0)
            return closing(fileFault(QStringLiteral(" cannot be made") + because(errno)));
        if (const QString fault = Fault(status, false); !fault.isEmpty())
            return closing(fileFault(QStringLiteral(" is not a file of the account's own (") + fault + QStringLiteral(").")));
        // Only a running copy holds the kernel's lock: what the file holds plays no part.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return closing(fileFault(QStringLiteral(" cannot be locked") + because(errno)));
            *running = true;
            *refusal = AlreadyRunning(programName);
            return closing(nullptr);
        }
        struct stat there {};
        if (::lstat(fileName.constData(), &there) != 0 || there.st_dev != status.st_dev || there.st_ino != status.st_ino) {
            ::close(descriptor);
            continue;
        }
        // For a person who looks, and for an earlier build of the programs, which judged the
        // file by its text: the process, the program and the host, as QLockFile writes them. A
        // text that cannot be written (a full disk) takes nothing from the lock.
        if (writable && ::ftruncate(descriptor, 0) == 0) {
            const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                                    + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
                                    + QSysInfo::machineHostName().toUtf8() + '\n';
            [[maybe_unused]] const ssize_t written = ::pwrite(descriptor, text.constData(), size_t(text.size()), 0);
        }
        return std::make_unique<OneCopyLock>(descriptor, fileName);
    }
    return fileFault(QStringLiteral(" cannot be made (another program keeps replacing it)."));
}

}  // namespace platform
