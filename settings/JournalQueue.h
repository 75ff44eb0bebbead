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
// The records the file held at start are in the file and in memory alike. A failure of the file
// (a write, a flush or the emptying) is said once; from then on the records wait in memory only
// and reach the table as before. The file stays open (and so taken) until the queue goes.
class JournalQueue {
public:
    using Record = RequestJournal::Record;
    static constexpr int kFlushMs = 100;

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
    // the file fails ("" otherwise).
    QString Add(Record record);
    bool Pending() const;

    // --- the request log's thread
    // The records waiting, in order; each stays where it is until Moved takes it.
    std::vector<const Record*> Waiting() const;
    // Writes a move's mark to the file; why not, the first time the file fails.
    QString WriteMark(const Record& mark);
    // Puts what was written to the file so far on the disk (any thread); why not, the first
    // time the file fails.
    QString Flush();
    // The first `count` records are in the table: they leave memory. The file is emptied when
    // no other record waits; otherwise it keeps them all, the move's mark telling a start which
    // are in the table (MovedInFile), until it grows past kRewriteAbove, when it is emptied and
    // given the others again. Why the file could not be emptied, the first time it fails.
    QString Moved(std::size_t count);
    // How many records at the head of the file are in the table already (those before its marks).
    std::size_t MovedInFile() const;
    static constexpr qint64 kRewriteAbove = 8 * 1024 * 1024;

private:
    void RunFlusher();
    // Whether the file keeps its records when the first `count` are in the table (the lock held).
    bool KeepsWhatCame(std::size_t count) const;
    // The file takes no more records; the reason, when it took them until now ("" otherwise).
    QString Failed(const QString& reason);

    const std::unique_ptr<RequestJournal> m_file;
    std::function<void(const QString&)> m_flushFailed;
    mutable std::mutex m_lock;
    std::deque<Record> m_records;
    bool m_fileTakes = false;     // the file is written to
    unsigned long long m_written = 0;  // writes to the file so far
    unsigned long long m_flushed = 0;  // of them, on the disk
    std::size_t m_movedInFile = 0;     // records at the head of the file already in the table
    // One flush (or the file's emptying) at a time: the file is never cut while a flush has
    // pages of it on their way to the disk.
    std::mutex m_flushing;
    // The flusher: woken by the first write after a flush, it flushes kFlushMs after it.
    std::condition_variable m_wake;
    bool m_flushDue = false;
    std::chrono::steady_clock::time_point m_flushAt;
    bool m_stop = false;
    std::thread m_flusher;
};
