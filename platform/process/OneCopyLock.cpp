#include "OneCopyLock.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace platform {

QString OneCopyLockPath(const QString& name)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A runtime folder that is named but missing (a session that has ended) is passed over.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    return QDir::cleanPath(folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid())
                           + QStringLiteral(".lock"));
}

}  // namespace platform
