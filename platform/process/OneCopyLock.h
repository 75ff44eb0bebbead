#pragma once

#include <QLockFile>
#include <QString>

namespace platform {

// Where a program keeps the lock that lets one copy of it run per account:
// <folder>/<name>-<uid>.lock, named by the account's numeric id rather than by USER, which a
// service manager, cron or a container often leaves unset (every account would then share one
// lock). The folder is the account's runtime folder (XDG_RUNTIME_DIR) where it has one of its
// own, otherwise the temporary folder (TMPDIR, or /tmp). A runtime folder is the account's own
// only when its path is absolute and it is a folder that the account owns, that only the account
// may enter (mode 0700) and that the account may write to: one inherited from another account
// (runuser, su without "-", sudo -E), one that takes no file, or a relative path (which would
// give every working folder a lock of its own) is passed over.
QString OneCopyLockPath(const QString& name);

// What a program called `programName` says when its lock was not taken: "<programName> is
// already running." when another copy holds it, otherwise that the lock file cannot be made,
// naming it.
QString OneCopyLockRefusal(const QString& programName, const QLockFile& lock);

}  // namespace platform
