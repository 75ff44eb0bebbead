#include "SqliteFiles.h"

#include "DatabaseError.h"
#include "disk/MoveAside.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db::sqlite {

namespace {

// A file as the system knows it: its device and inode, and its birth time where the file system
// keeps one (an inode number is given to a new file once the old one is gone).
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;
    bool operator==(const FileId&) const = default;
};

// What the name leads to now.
struct FileState {
    bool exists = false;
    FileId id;
    qint64 size = 0;
    qint64 modifiedNs = 0;
};

// What the system says of the file `path` names, or (`path` empty) of the open descriptor `at`.
bool Look(int at, const char* path, struct statx* info)
{
    return ::statx(at, path, *path ? 0 : AT_EMPTY_PATH, STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, info) == 0;
}

FileId IdOf(const struct statx& info)
{
    FileId id;
    id.device = (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
    id.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        id.bornSeconds = info.stx_btime.tv_sec;
        id.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    return id;
}

FileState StateOf(const char* path)
{
    FileState state;
    struct statx info {};
    if (!Look(AT_FDCWD, path, &info))
        return state;
    state.exists = true;
    state.id = IdOf(info);
    state.size = static_cast<qint64>(info.stx_size);
    state.modifiedNs = info.stx_mtime.tv_sec * 1000000000LL + info.stx_mtime.tv_nsec;
    return state;
}

FileState StateOf(const QString& path)
{
    return StateOf(QFile::encodeName(path).constData());
}

QString WalOf(const QString& path)
{
    return path + QStringLiteral("-wal");
}

QString IndexOf(const QString& path)
{
    return path + QStringLiteral("-shm");
}

// Whether another process holds a lock on the file that a write lock on [start, start + length)
// would meet (length 0: to the end). The descriptor opened to ask is closed at once, and closing
// any descriptor of a file drops the locks this process holds on it: it is asked only of files
// that no connection of this process has open (every connection here opens its files through
// ClaimFile).
bool LockedElsewhere(const QString& path, off_t start, off_t length)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    const bool locked = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// Every process that has a write-ahead index open holds a read lock on this byte of it for as
// long as it does (SQLite's unix file system layer: the byte after the index's eight lock bytes,
// which begin at 120); a process that opens an index nobody holds so rebuilds it.
constexpr off_t kIndexInUseByte = 128;

QString Shown(const QString& path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

[[noreturn]] void Refuse(const QString& text)
{
    throw DatabaseError(err::ProviderError, QStringLiteral("[SQLite] ") + text);
}

[[noreturn]] void HeldElsewhere(const QString& path)
{
    Refuse(Shown(path) + QStringLiteral(" is not opened while another program still has the database file that was there before open (it uses ")
           + Shown(IndexOf(path)) + QStringLiteral("); it is opened once that program has closed it."));
}

// Moves `path`, which the database file that was at `database` before left there, out of the
// way under a name of its own beside it (`stamp` and, should that be taken, a number), and says
// so on standard error. What went wrong ("" when it was moved).
QString SetAside(const QString& path, const QString& database, const QString& stamp)
{
    QString aside;
    if (const QString failed = disk::MoveAside(path, QStringLiteral("replaced"), stamp, &aside); !failed.isEmpty())
        return failed;
    std::fprintf(stderr, "%s, left by the database file that was at %s before, is set aside as %s.\n", qPrintable(Shown(path)),
                 qPrintable(Shown(database)), qPrintable(Shown(aside)));
    return {};
}

// --- which file the write-ahead log at a database's name belongs to
//
// SQLite takes the write-ahead log and index at a database's name for the file's own. A
// program that ends outright (kill -9, a crash, a power loss) while the name leads to another
// file than the one it had open leaves that file's log at the name, and the next program to
// open the file there would write the other file's changes into it. So beside a database file in
// WAL mode lies a note ("<file>-walowner") naming the file, by the identity the system gives
// it, written before SQLite opens the file (and so before its log can hold anything) and on the
// disk before it returns. A log found at the name while the note names another file belongs to
// that file and is set aside; one whose note names the file at the name is its own, and SQLite
// reads it as ever. The note names itself too: one copied with its folder (whose files are all
// new ones) speaks for nothing there, and the folder's files are read as they are, as they are
// where there is no note (a folder of an earlier version, a log made by another program).

QString NoteOf(const QString& path)
{
    return path + QStringLiteral("-walowner");
}

QByteArray NoteLine(const char* what, const FileId& id)
{
    return QByteArray(what) + ' ' + QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode) + ' '
        + QByteArray::number(id.bornSeconds) + ' ' + QByteArray::number(id.bornNanoseconds) + '\n';
}

std::optional<FileId> NoteField(const QList<QByteArray>& lines, const QByteArray& what)
{
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 5 || words[0] != what)
            continue;
        FileId id;
        bool ok[4] = {};
        id.device = words[1].toULongLong(&ok[0]);
        id.inode = words[2].toULongLong(&ok[1]);
        id.bornSeconds = words[3].toLongLong(&ok[2]);
        id.bornNanoseconds = words[4].toUInt(&ok[3]);
        if (ok[0] && ok[1] && ok[2] && ok[3])
            return id;
    }
    return std::nullopt;
}

// The note beside a database: whether there is one, and the file it names when it is one
// written there (not a copy, nor anything else of that name).
struct Note {
    bool there = false;
    std::optional<FileId> file;
};

Note ReadNote(const QString& path)
{
    Note note;
    const int fd = ::open(QFile::encodeName(NoteOf(path)).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return note;
    note.there = true;
    struct statx info {};
    char text[512];
    const ssize_t length = Look(fd, "", &info) ? ::pread(fd, text, sizeof text, 0) : -1;
    ::close(fd);
    if (length <= 0)
        return note;
    const QList<QByteArray> lines = QByteArray(text, length).split('\n');
    if (NoteField(lines, "note") == IdOf(info))
        note.file = NoteField(lines, "file");
    return note;
}

// Writes the note naming `file` in place of whatever is there, whole or not at all, and on the
// disk when it returns true; `folder` is the database's folder, open.
bool WriteNote(const QString& path, const FileId& file, int folder)
{
    QSaveFile note(NoteOf(path));
    struct statx self {};
    if (!note.open(QIODevice::WriteOnly) || !Look(note.handle(), "", &self))
        return false;
    note.write("# The write-ahead log and index at this database's name (\"-wal\", \"-shm\") belong to the file below.\n"
               + NoteLine("file", file) + NoteLine("note", IdOf(self)));
    // The note is put in place whole, its content on the disk first; the folder's entry follows.
    return note.commit() && ::fsync(folder) == 0;
}

// Whether SQLite's header of the database file says it is in WAL mode (its file format
// versions, two bytes at 18, are 2 then). Asked only of files no connection here has open (see
// LockedElsewhere).
bool InWalMode(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    unsigned char versions[2] = {};
    const bool read = ::pread(fd, versions, sizeof versions, 18) == sizeof versions;
    ::close(fd);
    return read && versions[0] == 2 && versions[1] == 2;
}

// The database's folder, open, and locked (flock) so that no two of these programs look at a
// note and at what lies at the name at once: one could set aside a log the other has just begun
// to use. Each holds it for a moment. Where the folder's file system does not lock, the look is
// made all the same.
class FolderLock {
public:
    explicit FolderLock(const QString& path)
        : m_fd(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
};

// A write-ahead log shorter than this holds no change: its header and one frame of the
// smallest page.
constexpr qint64 kLeastLogWithChanges = 32 + 24 + 512;

// The write-ahead log and index at `path` when the note names another file than the one at
// the name, nothing here having that open: set aside as a program that ends sets aside what a
// file it had open left (removed when the log holds no change). What another program uses is
// left as it is: a program that has the file at the name open uses them for it (SQLite holds a
// lock on a database file for as long as it uses its index); otherwise the file is not opened
// until that program lets go. Throws when the file must not be opened.
void SetAsideForeignLog(const QString& path)
{
    const QString walPath = WalOf(path);
    const QString indexPath = IndexOf(path);
    const FileState wal = StateOf(walPath);
    const FileState index = StateOf(indexPath);
    if (!wal.exists && !index.exists)
        return;
    const auto indexInUse = [&] { return index.exists && LockedElsewhere(indexPath, kIndexInUseByte, 1); };
    // Asked again after the file: a program that let go of both meanwhile holds nothing.
    if (indexInUse()) {
        if (LockedElsewhere(path, 0, 0))
            return;
        if (indexInUse())
            HeldElsewhere(path);
    }
    const bool spent = !wal.exists || wal.size < kLeastLogWithChanges;
    const QString stamp = disk::AsideStamp();
    for (const auto& [there, left] : {std::pair(wal.exists, walPath), std::pair(index.exists, indexPath)}) {
        if (!there)
            continue;
        const QString failed = spent ? (::unlink(QFile::encodeName(left).constData()) == 0 || errno == ENOENT
                                            ? QString()
                                            : QString::fromLocal8Bit(std::strerror(errno)))
                                     : SetAside(left, path, stamp);
        if (!failed.isEmpty())
            Refuse(Shown(path) + QStringLiteral(" is not opened while ") + Shown(left)
                   + QStringLiteral(", left by the database file that was there before, cannot be set aside: ") + failed
                   + QLatin1Char('.'));
    }
}

// Before a connection opens the file at `path` (`current`), nothing here having it open:
// what lies at its name is set aside when the note names another file, and the note is made to
// name this one when it is in WAL mode (or `walMode`: the connection puts it in WAL mode), or
// when a note is there at all. Throws when the file must not be opened.
void KeepNoteInStep(const QString& path, const FileState& current, bool walMode)
{
    const Note seen = ReadNote(path);
    if (seen.file == current.id || (!seen.there && !walMode && !InWalMode(path)))
        return;
    const FolderLock folder(path);
    const Note note = ReadNote(path);
    if (note.file == current.id)
        return;
    if (note.file)
        SetAsideForeignLog(path);
    // A note that cannot be written does not stay naming another file (the log this file is
    // given next would be taken for that one's).
    if (!WriteNote(path, current.id, folder.Descriptor()) && note.there)
        ::unlink(QFile::encodeName(NoteOf(path)).constData());
}

}  // namespace

struct FileHold::Record {
    QString path;
    FileId file;
    int open = 0;  // holds not yet dropped
    // The write-ahead log and index at the name, as last seen while the name led to the file.
    FileId wal;
    FileId index;
    // Its last connection here closed while the name no longer led to it: what it left at the
    // name is known by the two above.
    bool replacedAtClose = false;
    // The write-ahead log as it was when everything it held was found in the file (size -1:
    // never).
    qint64 spentSize = -1;
    qint64 spentModifiedNs = 0;
};

namespace {

// Whether the write-ahead log at the name, the file's own, holds changes that are not in the
// file: it does unless it is empty or as it was when everything in it was found in the file.
bool HoldsChanges(const FileHold::Record& owner, const FileState& wal)
{
    return wal.size > 0 && !(wal.size == owner.spentSize && wal.modifiedNs == owner.spentModifiedNs);
}

std::mutex g_mutex;
std::list<FileHold::Record> g_records;  // their places stay put while holds point at them

// As the program ends: what files closed here after they were deleted or replaced left at their
// names. While the program ran it knew them for another file's; a program started later (this
// one again, a user's shell) would take them for the file now at the name, and SQLite would write
// the other file's changes into it. What holds nothing of that file's is removed; a log with
// changes of it, or what another program still uses, is set aside under a name of its own
// beside it (the other program goes on with the files it has open, which the name no longer
// leads to), so that the changes are kept and nothing is read with the file at the name.
void SetAsideLeftBehind()
{
    const std::lock_guard<std::mutex> locked(g_mutex);
    const QString stamp = disk::AsideStamp();
    for (const FileHold::Record& record : g_records) {
        if (record.open > 0 || !record.replacedAtClose)
            continue;
        const QString walPath = WalOf(record.path);
        const QString indexPath = IndexOf(record.path);
        const FileState wal = StateOf(walPath);
        const FileState index = StateOf(indexPath);
        const bool ownersLog = wal.exists && wal.id == record.wal;
        const bool ownersIndex = index.exists && index.id == record.index;
        if (!ownersLog && !ownersIndex)
            continue;
        const bool spent = !ownersLog || !HoldsChanges(record, wal);
        const bool indexInUse = ownersIndex && LockedElsewhere(indexPath, kIndexInUseByte, 1);
        // A program with the file at the name open uses that index for it by now: moved away,
        // the next program would make another beside it.
        if (indexInUse && LockedElsewhere(record.path, 0, 0))
            continue;
        const std::array<std::pair<bool, QString>, 2> left = {{{ownersLog, walPath}, {ownersIndex, indexPath}}};
        for (const auto& [owners, path] : left) {
            if (!owners)
                continue;
            if (spent && !indexInUse) {
                ::unlink(QFile::encodeName(path).constData());
                continue;
            }
            if (const QString failed = SetAside(path, record.path, stamp); !failed.isEmpty())
                std::fprintf(stderr, "%s, left by the database file that was at %s before, cannot be set aside: %s.\n",
                             qPrintable(Shown(path)), qPrintable(Shown(record.path)), qPrintable(failed));
        }
    }
}

// Made after the records, so ended before them.
struct LeftBehindAtExit {
    ~LeftBehindAtExit() { SetAsideLeftBehind(); }
} g_leftBehindAtExit;

// What files that were at `path` before the one there now (`current`) left at the name, looked
// at while nothing here has the current file open. Throws when the file at the name must wait;
// removes what a file closed here left once nothing uses it and it holds nothing of that file's
// that is not in the file. Called with the records locked.
void ClearLeftBehind(const QString& path, const FileState& current)
{
    const QString walPath = WalOf(path);
    const QString indexPath = IndexOf(path);
    const FileState wal = StateOf(walPath);
    const FileState index = StateOf(indexPath);
    if (!wal.exists && !index.exists)
        return;
    const FileHold::Record* owner = nullptr;
    for (const FileHold::Record& record : g_records)
        if (record.path == path && !(current.exists && record.file == current.id) && record.replacedAtClose
            && ((wal.exists && record.wal == wal.id) || (index.exists && record.index == index.id)))
            owner = &record;
    const auto indexInUse = [&] { return index.exists && LockedElsewhere(indexPath, kIndexInUseByte, 1); };
    if (!owner) {
        // Not known here. An index another program uses belongs to the file at the name only
        // when that program has the file open too: SQLite holds a lock on a database file for
        // as long as it uses its index (taken before, given back after). Asked in that order, and
        // the index again, a program opening or closing the file meanwhile is not taken for one
        // holding another file.
        if (indexInUse() && !(current.exists && LockedElsewhere(path, 0, 0)) && indexInUse())
            HeldElsewhere(path);
        return;
    }
    if (indexInUse())
        HeldElsewhere(path);
    const bool ownersLog = wal.exists && wal.id == owner->wal;
    if (ownersLog && HoldsChanges(*owner, wal))
        Refuse(Shown(path) + QStringLiteral(" is not opened while ") + Shown(walPath)
               + QStringLiteral(" holds changes of the database file that was there before, which SQLite would write into it: move ")
               + Shown(walPath) + QStringLiteral(" away (beside that file, to keep them) and it is opened."));
    if (ownersLog && ::unlink(QFile::encodeName(walPath).constData()) != 0 && errno != ENOENT)
        Refuse(Shown(path) + QStringLiteral(" is not opened while ") + Shown(walPath)
               + QStringLiteral(", the write-ahead log of the database file that was there before, cannot be removed: ")
               + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.'));
    // An index nobody uses is rebuilt by the next program to open the file in any case.
    if (index.exists && index.id == owner->index)
        ::unlink(QFile::encodeName(indexPath).constData());
}

}  // namespace

std::unique_ptr<FileHold> ClaimFile(const QString& path, bool walMode)
{
    const FileState current = StateOf(path);
    const std::lock_guard<std::mutex> locked(g_mutex);
    FileHold::Record* same = nullptr;
    for (FileHold::Record& record : g_records) {
        if (record.path != path)
            continue;
        if (current.exists && record.file == current.id)
            same = &record;
        else if (record.open > 0)
            Refuse(Shown(path)
                   + QStringLiteral(" is not opened while this program still has the database file that was there before open; it is "
                                    "opened once that connection is closed."));
    }
    // While the file is open here, what lies at its name is its own.
    if (!same || same->open == 0) {
        ClearLeftBehind(path, current);
        // What the files that were there before left is gone now, or was never seen here.
        g_records.remove_if([&](const FileHold::Record& record) { return record.path == path && &record != same; });
        if (current.exists)
            KeepNoteInStep(path, current, walMode);
    }
    if (!current.exists)
        return std::make_unique<FileHold>(nullptr, path);
    if (!same) {
        same = &g_records.emplace_back();
        same->path = path;
        same->file = current.id;
    }
    ++same->open;
    same->replacedAtClose = false;
    same->spentSize = -1;
    return std::make_unique<FileHold>(same, path);
}

FileHold::FileHold(Record* record, QString path) : m_record(record), m_path(std::move(path)), m_encodedPath(QFile::encodeName(m_path)) {}

FileHold::~FileHold()
{
    if (!m_record)
        return;
    const std::lock_guard<std::mutex> locked(g_mutex);
    // A file closed while the name still led to it left nothing behind that is not its own.
    if (--m_record->open == 0 && !m_record->replacedAtClose)
        g_records.remove_if([&](const Record& record) { return &record == m_record; });
}

void FileHold::Opened()
{
    if (!m_record || StateOf(m_path).id != m_record->file)
        return;
    const FileState wal = StateOf(WalOf(m_path));
    const FileState index = StateOf(IndexOf(m_path));
    const std::lock_guard<std::mutex> locked(g_mutex);
    if (wal.exists)
        m_record->wal = wal.id;
    if (index.exists)
        m_record->index = index.id;
}

bool FileHold::Replaced() const
{
    if (!m_record)
        return true;
    // Asked each time a kept connection is taken: the name is encoded once.
    const FileState state = StateOf(m_encodedPath.constData());
    return !state.exists || state.id != m_record->file;
}

void FileHold::Closing(sqlite3* db, const char* schema)
{
    if (!m_record)
        return;
    int moved = 0;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) {
        const std::lock_guard<std::mutex> locked(g_mutex);
        m_record->replacedAtClose = false;
        return;
    }
    // The name no longer leads to the file: closing, SQLite neither moves the write-ahead log
    // into the file nor removes it and the index. Moved now (without waiting on other programs:
    // a reader of the file keeps the log from being emptied, not from being moved), it leaves
    // an empty log at the name, or one whose content is all in the file.
    sqlite3_busy_timeout(db, 0);
    int logFrames = -1;
    int moveFrames = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &moveFrames);
    const FileState wal = StateOf(WalOf(m_path));
    const std::lock_guard<std::mutex> locked(g_mutex);
    m_record->replacedAtClose = true;
    if (wal.exists && wal.id == m_record->wal && (rc == SQLITE_OK || (logFrames >= 0 && logFrames == moveFrames))) {
        m_record->spentSize = wal.size;
        m_record->spentModifiedNs = wal.modifiedNs;
    }
}

}  // namespace platform::db::sqlite
