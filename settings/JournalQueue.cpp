#include "JournalQueue.h"

#include <algorithm>

JournalQueue::JournalQueue(std::unique_ptr<RequestJournal> file, std::vector<Record> records,
                           std::function<void(const QString&)> flushFailed)
    : m_file(std::move(file)), m_flushFailed(std::move(flushFailed)), m_records(std::make_move_iterator(records.begin()),
                                                                             std::make_move_iterator(records.end()))
{
    m_fileTakes = m_file && m_file->IsOpen();
    if (!m_fileTakes)
        return;
    // What a run before left may not have reached the disk: it is flushed as if written now.
    if (!m_records.empty()) {
        m_written = 1;
        m_flushDue = true;
        m_flushAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushMs);
    }
    m_flusher = std::thread([this] { RunFlusher(); });
}

JournalQueue::~JournalQueue()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_flusher.joinable())
        m_flusher.join();
}

QString JournalQueue::Failed(const QString& reason)
{
    if (!m_fileTakes)
        return QString();
    m_fileTakes = false;
    return reason;
}

QString JournalQueue::Add(Record record)
{
    bool wake = false;
    QString failure;
    {
        std::lock_guard lock(m_lock);
        if (m_fileTakes) {
            QString error;
            if (m_file->Append(record, &error)) {
                ++m_written;
                if (!m_flushDue) {
                    m_flushDue = true;
                    m_flushAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushMs);
                    wake = true;
                }
            } else {
                failure = Failed(error);
            }
        }
        m_records.push_back(std::move(record));
    }
    if (wake)
        m_wake.notify_one();
    return failure;
}

bool JournalQueue::Pending() const
{
    std::lock_guard lock(m_lock);
    return !m_records.empty();
}

std::vector<const JournalQueue::Record*> JournalQueue::Waiting() const
{
    std::lock_guard lock(m_lock);
    std::vector<const Record*> waiting;
    waiting.reserve(m_records.size());
    for (const Record& record : m_records)
        waiting.push_back(&record);
    return waiting;
}

QString JournalQueue::WriteMark(const Record& mark)
{
    std::lock_guard lock(m_lock);
    if (!m_fileTakes)
        return QString();
    QString error;
    if (!m_file->Append(mark, &error))
        return Failed(error);
    ++m_written;
    return QString();
}

QString JournalQueue::Flush()
{
    std::lock_guard flushing(m_flushing);
    unsigned long long target = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_fileTakes || m_flushed == m_written)
            return QString();
        target = m_written;
    }
    QString error;
    const bool flushed = m_file->Sync(&error);
    std::lock_guard lock(m_lock);
    if (!flushed)
        return Failed(error);
    m_flushed = std::max(m_flushed, target);
    return QString();
}

std::size_t JournalQueue::MovedInFile() const
{
    std::lock_guard lock(m_lock);
    return m_movedInFile;
}

bool JournalQueue::KeepsWhatCame(std::size_t count) const
{
    // Records came while the first `count` moved. Emptied and written again, the file would hold
    // them nowhere for a moment (a kill then would lose requests already answered), and only in
    // the system's cache until the next flush: it keeps them where they are, after the mark that
    // counts those in the table, unless it has grown too long.
    return m_records.size() > count && m_file->Size() < kRewriteAbove;
}

QString JournalQueue::Moved(std::size_t count)
{
    std::lock_guard flushing(m_flushing);
    std::vector<const Record*> staying;
    {
        std::lock_guard lock(m_lock);
        count = std::min(count, m_records.size());
        if (!m_fileTakes) {
            m_records.erase(m_records.begin(), m_records.begin() + static_cast<std::ptrdiff_t>(count));
            return QString();
        }
        if (KeepsWhatCame(count)) {
            m_movedInFile += count;
            m_records.erase(m_records.begin(), m_records.begin() + static_cast<std::ptrdiff_t>(count));
            return QString();
        }
        for (std::size_t i = count; i < m_records.size(); ++i)
            staying.push_back(&m_records[i]);
    }
    // The records that stay are encoded while the serving thread goes on, and the file is cut
    // only once the system has no write of it under way (cutting waits for those).
    QByteArray again;
    for (const Record* record : staying)
        again += RequestJournal::Encode(*record);
    m_file->SettleWrites();
    std::lock_guard lock(m_lock);
    QString failure;
    if (m_fileTakes && KeepsWhatCame(count)) {
        m_movedInFile += count;  // records came meanwhile
    } else if (m_fileTakes) {
        QString error;
        bool written = m_file->Clear(&error) && m_file->AppendEncoded(again, &error);
        for (std::size_t i = count + staying.size(); written && i < m_records.size(); ++i)
            written = m_file->Append(m_records[i], &error);
        if (!written)
            failure = Failed(error);
        else if (m_records.size() > count)
            ++m_written;
        m_movedInFile = 0;
    }
    m_records.erase(m_records.begin(), m_records.begin() + static_cast<std::ptrdiff_t>(count));
    return failure;
}

void JournalQueue::RunFlusher()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_flushDue; });
        m_wake.wait_until(lock, m_flushAt, [this] { return m_stop; });
        if (!m_flushDue)
            return;  // stopped with nothing written since the last flush
        // What is written from here on is due again.
        m_flushDue = false;
        const bool stop = m_stop;
        lock.unlock();
        const QString failure = Flush();
        if (!failure.isEmpty() && m_flushFailed)
            m_flushFailed(failure);
        if (stop)
            return;
        lock.lock();
    }
}
