#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>

namespace platform {

// The folder of the locks that let one copy of each program run per account: a folder of the
// account's own in the system's temporary folder, /tmp/corvantis-<uid>, named by the account's
// numeric id rather than by USER (which a service manager, cron or a container often leaves
// unset). It is fixed by the account alone: XDG_RUNTIME_DIR, TMPDIR and the working folder differ
// between a desktop, cron, ssh, su, sudo and a service, and would let each of them run a copy of
// its own. CORVANTIS_LOCK_DIR, when set, names another folder, for copies run apart on purpose.
QString OneCopyLockFolder();

// <OneCopyLockFolder()>/<name>.lock
QString OneCopyLockPath(const QString& name);

// The lock of the running copy: the kernel's lock (flock) on the lock file, held while this
// object lives, and the file removed when it goes. The kernel drops the lock when the process
// ends in any way (a crash, SIGKILL), so a lock file that no running copy holds (one left by a
// crash, empty or not, however old) is no running copy.
class OneCopyLock {
public:
    OneCopyLock(int descriptor, QByteArray fileName) : m_descriptor(descriptor), m_fileName(std::move(fileName)) {}
    ~OneCopyLock();
    OneCopyLock(const OneCopyLock&) = delete;
    OneCopyLock& operator=(const OneCopyLock&) = delete;

private:
    int m_descriptor;
    QByteArray m_fileName;
};

// Takes the lock at `path` for the program that messages call `programName`. Its folder is made
// for the account alone (mode 0700, whatever the umask) when it is missing; an existing one is
// never changed. Before the lock is taken, lstat must find there a folder (not a link) that the
// account owns, of mode 0700, and no lock file or a plain file of the account's: anything else
// was not made by the account, and is not taken for a running copy. Null when the lock is not
// taken, with what the program says in *refusal: "<programName> is already running." when a
// running copy holds it (then *running is set), otherwise why it cannot start, naming the folder
// or the file.
std::unique_ptr<OneCopyLock> TakeOneCopyLock(const QString& programName, const QString& path, QString* refusal,
                                             bool* running);

// "<programName> is already running."
QString AlreadyRunning(const QString& programName);

}  // namespace platform
