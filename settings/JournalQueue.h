#pragma once

#include "RequestJournal.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// The request-log records that wait for the table, in order: in memory, and in the journal file
// while it takes them. Three threads share them. The thread that serves the connections adds
// each record with one write to the file; the request log's own thread moves them into the table
// and then takes them out of the file; a flusher of its own puts what was written on the disk
// within kFlushMs of the write. Only the last two wait for the disk: the serving thread waits at
// most for the lock, which is held for writes to the file cache and for emptying the file once
// the system has no write of it under way.
//
// Whatever moment the program is killed at, the file at the journal's name tells a start every
// record that is not in the table, and which of its records are (the marks): records are taken
// out of it only by emptying it when none waits, or by putting a file that holds those that wait
// in its place in one step (a rename).
//
// A failure of the file (a write, a flush) is said once; from then on the records wait in memory
// only and reach the table as before. Each move then first tries to make the file anew with the
// records that wait (the disk may have room again); when it cannot and the file still lists
// records that the move takes, the move writes its mark there, or else sets the file aside, so
// that a start never brings a record into the table twice.
class JournalQueue {
public:
    using Record = RequestJournal::Record;
    static constexpr int kFlushMs = 100;
    static constexpr qint64 kRewriteAbove = 8 * 1024 * 1024;

    // `file` is the journal taken and read (null: the records wait in memory only), `records`
    // the requests and replies it held. `flushFailed` is told, on the flusher's thread, why a
    // flush the flusher made failed.
    JournalQueue(std::unique_ptr<RequestJournal> file, std::vector<Record> records,
                 std::function<void(const QString&)> flushFailed);
    ~JournalQueue();
    JournalQueue(const JournalQueue&) = delete;
    JournalQueue& operator=(const JournalQueue&) = delete;

    // --- the serving thread
    // Writes the record to the file and queues it; why the file took it not, the first time
    // the file fails ("" otherwise). A request whose reply is still to come (`handling`) waits,
    // and with it every record after it, until Handled says its handling has ended: a move
    // never takes a request without the reply it is going to have.
    QString Add(Record record, bool handling = false);
    void Handled(qint32 ticket);
    bool Pending() const;

    // --- the request log's thread
    // Before a move, when the file has failed: tries to make it anew, holding the records that
    // wait. Whether it did so now (then *holds is how many it holds).
    bool Recover(std::size_t* holds);
    // The records a move may take, in order; each stays where it is until Moved takes it.
    std::vector<const Record*> Waiting() const;
    // Writes a move's mark to the file and puts the file on the disk: why the file failed, the
    // first time it fails. The move of the first `count` records waiting may go through
    // (mayCommit) when the mark is on the disk, or the file lists none of the records. When the
    // mark cannot be written to a file that lists some, the file is set aside (its new name in
    // setAside), or, when it lists records the move does not take, the move is to be made
    // again (again), taking them too; when it cannot be set aside, why (blocked).
    struct MarkOutcome {
        bool mayCommit = false;
        bool again = false;
        QString setAside;
        QString blocked;
    };
    QString MarkMove(const Record& mark, std::size_t count, MarkOutcome* outcome);
    // Puts what was written to the file so far on the disk (any thread); why not, the first
    // time the file fails.
    QString Flush();
    // The first `count` records are in the table: they leave memory, and the file is emptied
    // when no other record waits; otherwise it keeps them all, the move's mark telling a start
    // which are in the table (MovedInFile), until it grows past kRewriteAbove, when a file that
    // holds only those that wait takes its place.
    void Moved(std::size_t count);
    // How many records at the head of the file are in the table already (those before its marks).
    std::size_t MovedInFile() const;

private:
    void RunFlusher();
    // The file takes no more records; the reason, when it took them until now ("" otherwise).
    QString Failed(const QString& reason);
    // A write to the file is to be flushed (the lock held); whether the flusher must be woken.
    bool FlushDue();
    // Makes a file that holds the records waiting take the journal's place.
    bool Rewrite(QString* error);
    // Writes a record to the file, and to a replacement being made (the lock held).
    bool Write(const Record& record, QString* error);

    std::unique_ptr<RequestJournal> m_file;  // swapped only with both locks held
    QString m_path;                          // the journal's name
    std::function<void(const QString&)> m_flushFailed;
    mutable std::mutex m_lock;
    std::deque<Record> m_records;
    std::set<qint32> m_handling;  // requests whose reply is still to come
    bool m_fileTakes = false;     // the file is written to
    std::size_t m_fileLists = 0;  // records the file lists (after its head) that are not in the table
    unsigned long long m_written = 0;  // writes to the file so far
    unsigned long long m_flushed = 0;  // of them, on the disk
    std::size_t m_movedInFile = 0;     // records at the head of the file already in the table
    // A replacement being made: records added meanwhile are written to it too.
    RequestJournal* m_replacement = nullptr;
    std::size_t m_replacementHolds = 0;  // the records written to it
    QString m_replacementFailure;        // why a record could not be written to it
    bool m_replacementRenaming = false;  // it is taking the journal's name
    // One flush (or the file's emptying, or the swap for its replacement) at a time: the file
    // is never cut, or closed, while a flush has pages of it on their way to the disk.
    std::mutex m_flushing;
    // The flusher: woken by the first write after a flush, it flushes kFlushMs after it.
    std::condition_variable m_wake;
    bool m_flushDue = false;
    std::chrono::steady_clock::time_point m_flushAt;
    bool m_stop = false;
    std::thread m_flusher;
};
