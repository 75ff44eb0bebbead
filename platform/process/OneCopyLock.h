#pragma once

#include <QString>

namespace platform {

// Where a program keeps the lock that lets one copy of it run per account:
// <folder>/<name>-<uid>.lock, named by the account's numeric id rather than by USER, which a
// service manager, cron or a container often leaves unset (every account would then share one
// lock). The folder is the account's runtime folder (XDG_RUNTIME_DIR) where it has one, otherwise
// the temporary folder (TMPDIR, or /tmp).
QString OneCopyLockPath(const QString& name);

}  // namespace platform
