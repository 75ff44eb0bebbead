#pragma once

#include "database/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

struct iovec;

// An append-only file that holds the request log's rows until they are moved into the log
// table in one transaction. A record is one write (writev), so a request and its reply are in
// the system's file cache before the engine runs and before the reply leaves, at the cost of a
// system call instead of a database commit each; Sync puts what was written on the disk, for
// many records at once (a flush costs far more than a write).
//
// A record: a 4-byte little-endian length of the body, a 2-byte checksum of the body, the body.
// A record cut short at the end of the file (the program stopped in the middle of a write, or the
// machine lost power) is dropped when the file is opened. A record damaged with more of the file
// after it (a bad sector, a stray write) ends what is read too, but the file is first kept whole
// beside the journal under a name of its own: nothing after the damage is taken for a record,
// since a request's own text could hold what looks like one.
class RequestJournal {
public:
    struct Record {
        // A mark is written just before a move commits; its text is the highest row of the
        // table before the move, so that a program stopped after the commit and before the
        // file was emptied can tell that the move went through. Its ticket is the number of
        // records the move took: the first that many requests and replies of the file (records
        // written while the move ran may come before the mark). A mark of an earlier version has
        // ticket 0 and counts only at the end of the file, for every record before it.
        enum Kind : char { Request = 'Q', Reply = 'R', Mark = 'M' };
        Kind kind = Request;
        qint32 ticket = 0;   // pairs a reply with its request
        QDateTime time;      // to the second, as the log table keeps it
        QString action, mobileNo, userID, folderName, ipAddress;  // a request's columns
        QString text;        // the request (password masked) or the reply
        // A reply taken as the bytes the server sent instead of `text`: their first utf8Size
        // bytes in UTF-8 (the rest is the message's end mark), shared with the reply, not copied.
        QByteArray utf8;
        qsizetype utf8Size = 0;
        bool HasUtf8() const { return !utf8.isNull(); }
        QByteArrayView Utf8View() const { return QByteArrayView(utf8.constData(), utf8Size); }
        QString Text() const { return HasUtf8() ? QString::fromUtf8(Utf8View()) : text; }
        // The text as a value to bind: the UTF-8 bytes as they are (shared while the record lives).
        platform::db::Value TextValue() const
        {
            return HasUtf8() ? platform::db::Value::FromUtf8(QByteArray::fromRawData(utf8.constData(), utf8Size))
                             : platform::db::Value(text);
        }
    };

    // A journal found damaged before its end by Read: kept whole as `keptAs`, the damage at byte
    // `offset`, the `unread` bytes from there to its end not read. None: offset -1.
    struct Damage {
        QString keptAs;
        qint64 offset = -1;
        qint64 unread = 0;
    };
    const Damage& FoundDamage() const { return m_foundDamage; }
    static constexpr const char* kDamagedLabel = "damaged";

    RequestJournal() = default;
    ~RequestJournal();
    RequestJournal(const RequestJournal&) = delete;
    RequestJournal& operator=(const RequestJournal&) = delete;

    // Opens (or makes) the file and reads the records it holds; a damaged tail is cut off.
    // False with the reason in *error when the file cannot be used, or is in use by another
    // program.
    bool Open(const QString& path, QString* error);
    // Open in two steps. Take opens (or makes) the file and takes it for this program alone:
    // false with the reason in *error when it cannot, *inUse telling whether another program
    // holds it. Read then reads the records of the file taken, as Open does.
    bool Take(const QString& path, QString* error, bool* inUse = nullptr);
    // A journal found damaged before its end is kept whole (FoundDamage) and `kept` told so
    // before anything of it is cut.
    bool Read(QString* error, const std::function<void(const Damage&)>& kept = {});
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    QString Path() const { return m_path; }
    // The records found by Open, in order.
    const std::vector<Record>& Found() const { return m_found; }
    void ForgetFound() { m_found.clear(); }

    // One record, one write; false (with errno's text in *error) when it did not all go.
    bool Append(const Record& record, QString* error);
    // Records already encoded (Encode), one write, as Append.
    bool AppendEncoded(QByteArrayView records, QString* error);
    // Empties the file once its records are in the table.
    bool Clear(QString* error);

    // A journal made anew beside the one at `journalPath` (at kReplacementSuffix), to take its
    // place once it holds the records that wait: made empty and taken for this program alone.
    // What a replacement stopped short left there goes first.
    bool TakeReplacement(const QString& journalPath, QString* error);
    static constexpr const char* kReplacementSuffix = ".new";
    // Puts the replacement at the journal's name in one step, so that whenever the program stops
    // the name leads to the old file or to this one, each whole; then puts the folder on the disk.
    bool Replace(QString* error) const;
    // The replacement is the journal now (Path is the journal's name): said once it is in use as
    // that, where nothing reads Path meanwhile.
    void TookName();
    // A replacement that is not put in place: removed.
    void Discard();
    // Whether the disk of the journal at `path` has `bytes` free (false with why in *error).
    static bool RoomFor(const QString& path, qint64 bytes, QString* error);
    // Renames the journal away beside it (".failed-<date>-<time>"), so that a start does not take
    // its records for records still waiting; the name it has now in *aside.
    bool SetAside(QString* aside, QString* error);
    // The file's length in bytes (-1 when it cannot be told).
    qint64 Size() const;
    // Puts what was appended on the disk (fdatasync). It may run on a thread of its own while
    // records are appended; those it did not find in time wait for the next. False (with
    // errno's text in *error) when the disk did not take it: from then on SyncFailed.
    bool Sync(QString* error);
    // A flush failed: what the file holds on the disk is not known, whatever later flushes say.
    bool SyncFailed() const { return m_syncFailed; }
    // Waits until writes of the file that the system has under way to the disk are done, so
    // that a Clear after it finds none to wait for.
    void SettleWrites() const;

    // The bytes of one record and the records of a journal's bytes (up to the first damaged one).
    static QByteArray Encode(const Record& record);
    // qChecksum (CRC-16, ISO 3309) continued over more bytes: `state` starts at 0xFFFF, and the
    // checksum is ~state. The same figure eight bytes a step, for a reply of megabytes.
    static quint16 ChecksumStep(quint16 state, QByteArrayView bytes);
    static std::vector<Record> Decode(const QByteArray& bytes, qsizetype* goodLength = nullptr);

private:
    bool Write(const iovec* pieces, int count, qsizetype total, QString* error);
    bool Lock(int fd, const QString& path, QString* error, bool* inUse);
    void SyncFolder() const;
    // Keeps the file whole under a name of its own and tells `kept`, then puts a file that holds
    // its first `good` bytes at its name and takes that one.
    bool KeepDamaged(const QByteArray& bytes, qsizetype good, const std::function<void(const Damage&)>& kept, QString* error);
    int m_fd = -1;
    QString m_path;
    QString m_replaces;  // a replacement: the journal whose place it takes
    bool m_damaged = false;     // ends in part of a record that could not be cut off
    bool m_syncFailed = false;  // a flush failed
    std::vector<Record> m_found;
    Damage m_foundDamage;
};
