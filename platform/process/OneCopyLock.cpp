#include "OneCopyLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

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

std::unique_ptr<QLockFile> TakeOneCopyLock(const QString& programName, const QString& path, QString* refusal, bool* running)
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
    // A relative folder would give every working folder a lock of its own.
    if (!QDir::isAbsolutePath(folder))
        return folderFault(QStringLiteral(" is not an absolute path."));

    const QByteArray folderName = QFile::encodeName(folder);
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
        return folderFault(QStringLiteral(" cannot be made (") + ErrorText(errno) + QStringLiteral(")."));
    struct stat status {};
    if (::lstat(folderName.constData(), &status) != 0)
        return folderFault(QStringLiteral(" cannot be made (") + ErrorText(errno) + QStringLiteral(")."));
    if (const QString fault = Fault(status, true); !fault.isEmpty())
        return folderFault(QStringLiteral(" is not a folder of the account's own (") + fault + QStringLiteral(")."));

    // Only root can put anything into the account's folder now; what it put there is not the
    // account's running copy either.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
        if (const QString fault = Fault(status, false); !fault.isEmpty())
            return fileFault(QStringLiteral(" is not a file of the account's own (") + fault + QStringLiteral(")."));
    } else if (errno != ENOENT) {
        return fileFault(QStringLiteral(" cannot be made (") + ErrorText(errno) + QStringLiteral(")."));
    }

    auto lock = std::make_unique<QLockFile>(path);
    // A lock whose copy on this host no longer runs is taken over; its age plays no part.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    switch (lock->error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        *running = true;
        *refusal = AlreadyRunning(programName);
        return nullptr;
    case QLockFile::PermissionError:
        return fileFault(QStringLiteral(" cannot be made (permission denied)."));
    case QLockFile::UnknownError:
        break;
    }
    return fileFault(QStringLiteral(" cannot be made."));
}

}  // namespace platform
