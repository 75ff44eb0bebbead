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
    m_path = m_file->Path();
    m_fileLists = m_records.size();
    // What a run before left may not have reached the disk: it is flushed as if written now.
    if (!m_records.empty())
        FlushDue();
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

bool JournalQueue::FlushDue()
{
    ++m_written;
    if (m_flushDue)
        return false;
    m_flushDue = true;
    m_flushAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushMs);
    return true;
}

bool JournalQueue::Write(const Record& record, QString* error)
{
    // A replacement being made gets the record first: once it takes the journal's name it must
    // hold every record that waits. One it does not take (a full disk) is the end of it: the
    // record goes to the old file, which stays the journal; while the replacement is taking the
    // name, to neither, so that no record is on the disk in the old file alone when it has.
    if (m_replacement && m_replacementFailure.isEmpty()) {
        if (m_replacement->Append(record, error)) {
            ++m_replacementHolds;
        } else {
            m_replacementFailure = *error;
            if (m_replacementRenaming)
                return false;
        }
    }
    return !m_fileTakes || m_file->Append(record, error);
}

QString JournalQueue::Add(Record record, bool handling)
{
    bool wake = false;
    QString failure;
    {
        std::lock_guard lock(m_lock);
        const bool toFile = m_fileTakes;
        QString error;
        if (!Write(record, &error)) {
            failure = Failed(error);
        } else if (toFile) {
            ++m_fileLists;
            wake = FlushDue();
        }
        if (handling && record.kind == Record::Request)
            m_handling.insert(record.ticket);
        m_records.push_back(std::move(record));
    }
    if (wake)
        m_wake.notify_one();
    return failure;
}

void JournalQueue::Handled(qint32 ticket)
{
    std::lock_guard lock(m_lock);
    m_handling.erase(ticket);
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
    for (const Record& record : m_records) {
        // A request whose reply is still to come ends what a move may take: its reply comes
        // after it, and what comes after it waits with it, so that the records keep their order.
        if (!m_handling.empty() && record.kind == Record::Request && m_handling.count(record.ticket))
            break;
        waiting.push_back(&record);
    }
    return waiting;
}

bool JournalQueue::Recover(std::size_t* holds)
{
    {
        std::lock_guard lock(m_lock);
        if (m_fileTakes || m_path.isEmpty())
            return false;  // taking records, or no file at all
    }
    QString error;
    if (!Rewrite(&error))
        return false;
    std::lock_guard lock(m_lock);
    *holds = m_fileLists;
    return m_fileTakes;
}

QString JournalQueue::MarkMove(const Record& mark, std::size_t count, MarkOutcome* outcome)
{
    *outcome = MarkOutcome();
    QString failure;
    {
        std::lock_guard lock(m_lock);
        if (m_fileTakes) {
            QString error;
            if (m_file->Append(mark, &error))
                ++m_written;
            else
                failure = Failed(error);
        }
    }
    // The mark is on the disk before the rows are in the table for good: a power loss then
    // leaves either the records without their rows, or the rows and the mark that tells they
    // went through.
    if (failure.isEmpty())
        failure = Flush();
    std::size_t lists = 0;
    {
        std::lock_guard lock(m_lock);
        outcome->mayCommit = m_fileTakes || m_fileLists == 0;
        if (outcome->mayCommit || !m_file)
            return failure;
        lists = m_fileLists;
    }
    // The file failed, and lists records of this move: it must tell a start that they are in
    // the table, or list them no more. The serving thread no longer writes to it. Set aside, it
    // would no longer list the records that came after those the move took: the move is made
    // again, taking them too (the file takes no more).
    if (count < lists) {
        outcome->again = true;
        return failure;
    }
    QString error;
    // After a failed flush, what the file holds on the disk is not known: a mark there could
    // follow a gap that ends the journal for a reader.
    if (!m_file->SyncFailed() && m_file->Append(mark, &error) && m_file->Sync(&error)) {
        outcome->mayCommit = true;
        return failure;
    }
    if (!m_file->SetAside(&outcome->setAside, &error)) {
        outcome->blocked = error;
        return failure;
    }
    std::lock_guard lock(m_lock);
    m_fileLists = 0;
    m_movedInFile = 0;
    outcome->mayCommit = true;
    return failure;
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

void JournalQueue::Moved(std::size_t count)
{
    bool empty = false;
    {
        std::lock_guard lock(m_lock);
        count = std::min(count, m_records.size());
        m_records.erase(m_records.begin(), m_records.begin() + static_cast<std::ptrdiff_t>(count));
        // The move's mark (when the file took it) covers what the file lists.
        const std::size_t listed = std::min(count, m_fileLists);
        m_fileLists -= listed;
        m_movedInFile += listed;
        if (!m_fileTakes || (!m_records.empty() && m_file->Size() < kRewriteAbove))
            return;  // the mark tells a start which of the file's records are in the table
        empty = m_records.empty();
    }
    if (empty) {
        // Cut only once the system has no write of the file under way (cutting waits for those),
        // and no flush of it is.
        std::lock_guard flushing(m_flushing);
        m_file->SettleWrites();
        std::lock_guard lock(m_lock);
        if (!m_records.empty() || !m_fileTakes)
            return;  // records came meanwhile: the mark tells which are in the table
        QString error;
        if (m_file->Clear(&error)) {
            m_movedInFile = 0;
            m_fileLists = 0;
        }
        return;  // emptied or not, the file and its marks tell a start what it holds
    }
    // Grown long: a file that holds the records waiting takes its place. Should that not be
    // made, the file stays as it is, still whole, and grows on until a later move tries again.
    QString error;
    Rewrite(&error);
}

bool JournalQueue::Rewrite(QString* error)
{
    // The records waiting now are written while the serving thread goes on; those that came
    // meanwhile are written next, and every record that comes from then on goes to both files,
    // so that the replacement holds every record that waits when it takes the name.
    std::vector<const Record*> waiting;
    {
        std::lock_guard lock(m_lock);
        for (const Record& record : m_records)
            waiting.push_back(&record);
    }
    QByteArray bytes;
    for (const Record* record : waiting)
        bytes += RequestJournal::Encode(*record);
    // A copy that would take the last of the disk would make the journal itself fail.
    if (!RequestJournal::RoomFor(m_path, bytes.size() + kRewriteAbove, error))
        return false;
    auto replacement = std::make_unique<RequestJournal>();
    if (!replacement->TakeReplacement(m_path, error))
        return false;
    bool written = replacement->AppendEncoded(bytes, error) && replacement->Sync(error);
    if (written) {
        std::lock_guard lock(m_lock);
        for (std::size_t i = waiting.size(); written && i < m_records.size(); ++i)
            written = replacement->Append(m_records[i], error);
        if (written) {
            m_replacement = replacement.get();
            m_replacementHolds = m_records.size();
            m_replacementFailure.clear();
        }
    }
    // No flush of the old file from here until the swap: a record a flush put on the disk there
    // is then on the disk in the replacement too, before it takes the name.
    std::unique_lock flushing(m_flushing, std::defer_lock);
    if (written) {
        flushing.lock();
        written = replacement->Sync(error);
    }
    if (written) {
        std::lock_guard lock(m_lock);
        if (!m_replacementFailure.isEmpty()) {
            *error = m_replacementFailure;
            written = false;
        }
        m_replacementRenaming = written;
    }
    if (written)
        written = replacement->Replace(error);
    std::unique_lock lock(m_lock);
    m_replacement = nullptr;
    m_replacementRenaming = false;
    if (!written) {
        lock.unlock();
        replacement->Discard();
        return false;
    }
    // From here the records are written to the file at the journal's name. One the replacement
    // did not take while it took the name went to neither file, and waits in memory only, as
    // after any failure of the file (Add said so).
    replacement->TookName();
    m_file.swap(replacement);
    if (m_replacementFailure.isEmpty())
        m_fileTakes = true;
    m_fileLists = m_replacementHolds;
    m_movedInFile = 0;
    const bool wake = FlushDue();  // what was written to it after its flush
    lock.unlock();
    flushing.unlock();
    if (wake)
        m_wake.notify_one();
    return true;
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
