#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

namespace platform::db::sqlite {

// The database files this program has open through SQLite, kept for the whole process (any
// thread), and what a file left at its name once its connections here closed after it was
// deleted or replaced.
//
// SQLite finds a database's write-ahead log and its index (the "-wal" and "-shm" files) by the
// database's name. A connection closed after its file was deleted or replaced leaves both at the
// name (SQLite neither moves the log into the file nor removes it then), and another program
// with that file open keeps using them there. A file put at the name later would be opened with
// them, and SQLite would take the other file's changes for its own: the file put there would be
// destroyed. So a file is opened only once nothing here has the file that was there open, no
// other program uses the index that file left, and whatever that file left is removed first (its
// log only when it holds nothing that is not in that file).
class FileHold {
public:
    struct Record;
    explicit FileHold(Record* record, QString path);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    // After the connection has read the file: notes its write-ahead log and index as they are at
    // the name, when the name still leads to the file.
    void Opened();
    // Whether the name no longer leads to the file: deleted, renamed away, or another put there.
    bool Replaced() const;
    // Just before the connection's handle on the file (schema `schema` of `db`) is closed or
    // detached: when the file was deleted or replaced, its write-ahead log is moved into it and
    // emptied as far as other programs' readers allow, and what stays at the name is noted.
    void Closing(sqlite3* db, const char* schema);

private:
    Record* m_record;
    QString m_path;
    QByteArray m_encodedPath;
};

// Claims the file now at `path` (an absolute path) for a connection about to open it, and keeps
// the claim until the hold is dropped, after the connection is closed. Throws DatabaseError,
// naming the files and saying why, when the file must not be opened now: this program still
// has the file that was at the name before open, another program does, or that file's
// write-ahead log still holds changes of it. A file in WAL mode (or that the connection puts in
// WAL mode: `walMode`) is noted beside it as the one its write-ahead log belongs to, before the
// connection opens it; a log and index that a note names another file for, left by a program
// that ended outright, are set aside first (removed when the log holds no change).
std::unique_ptr<FileHold> ClaimFile(const QString& path, bool walMode = false);

}  // namespace platform::db::sqlite
