#include "OneCopyLock.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsOwnRuntimeFolder(const QString& folder)
{
    // A runtime folder that is named but missing (a session that has ended) is passed over too.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()
           && (status.st_mode & 07777) == 0700 && ::access(path.constData(), W_OK | X_OK) == 0;
}

}  // namespace

QString OneCopyLockPath(const QString& name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!IsOwnRuntimeFolder(folder))
        folder = QDir::tempPath();
    return QDir::cleanPath(folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid())
                           + QStringLiteral(".lock"));
}

QString OneCopyLockRefusal(const QString& programName, const QLockFile& lock)
{
    switch (lock.error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        return programName + QStringLiteral(" is already running.");
    case QLockFile::PermissionError:
        return programName + QStringLiteral(" cannot start: its lock file ") + QDir::toNativeSeparators(lock.fileName())
               + QStringLiteral(" cannot be made (permission denied).");
    case QLockFile::UnknownError:
        break;
    }
    return programName + QStringLiteral(" cannot start: its lock file ") + QDir::toNativeSeparators(lock.fileName())
           + QStringLiteral(" cannot be made.");
}

}  // namespace platform
