// The request log's journal when its file fails (a disk that takes no more), seen through the
// file: a move may go through only once the file tells a start which records are in the table,
// or lists none of them; set aside, it holds what it listed; made anew, what waits. The file is
// made to fail by the system itself: a limit on the size of the files this process writes.
#include "JournalQueue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

using Record = RequestJournal::Record;

Record Request(qint32 ticket)
{
    Record record;
    record.ticket = ticket;
    record.time = QDateTime(QDate(2026, 3, 1), QTime(9, 0, ticket));
    record.action = QStringLiteral("Login");
    record.mobileNo = QStringLiteral("98") + QString::number(ticket);
    record.ipAddress = QStringLiteral("10.0.0.1");
    record.text = QStringLiteral("{\"Action\":\"Login\",\"MobileNo\":\"%1\"}").arg(record.mobileNo);
    return record;
}

Record Mark(qint32 counted)
{
    Record mark;
    mark.kind = Record::Mark;
    mark.ticket = counted;
    mark.time = QDateTime(QDate(2026, 3, 1), QTime(9, 1));
    mark.text = QStringLiteral("0");
    return mark;
}

// The tickets of the requests a journal file holds, and its marks as "M<count>", in order.
QStringList Listed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no file)")};
    QStringList listed;
    for (const Record& record : RequestJournal::Decode(file.readAll()))
        listed << (record.kind == Record::Mark ? QStringLiteral("M%1").arg(record.ticket) : QString::number(record.ticket));
    return listed;
}

// While it lives, this process writes no file past the size it has now (a full disk for the
// file, which grows no more); writes past it fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_before.rlim_max};
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    bool IsSet() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};

// A queue on a journal made at `path`.
std::unique_ptr<JournalQueue> QueueAt(const QString& path)
{
    auto file = std::make_unique<RequestJournal>();
    QString error;
    if (!file->Open(path, &error))
        qFatal("%s", qPrintable(error));
    return std::make_unique<JournalQueue>(std::move(file), std::vector<Record>(), nullptr);
}

}  // namespace

class TestJournalQueue : public QObject {
    Q_OBJECT

private slots:
    // A move took request 1; request 2 came and was written to the file; then the file failed.
    // Set aside, the file would no longer tell a start of request 2, which it held: the move is
    // to be made again, taking it too. The move that takes all the file lists sets the file
    // aside (it holds them as they were) and goes through. The next move makes the journal anew
    // with the records waiting.
    void failedFileIsSetAsideWithAllItLists()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("RequestLog.journal"));
        const auto owned = QueueAt(path);
        JournalQueue& queue = *owned;
        QCOMPARE(queue.Add(Request(1)), QString());
        const std::size_t taken = queue.Waiting().size();
        QCOMPARE(queue.Add(Request(2)), QString());
        QCOMPARE(Listed(path), (QStringList{"1", "2"}));
        {
            FileSizeLimit full(static_cast<rlim_t>(QFileInfo(path).size()));
            QVERIFY(full.IsSet());
            QVERIFY2(!queue.Add(Request(3)).isEmpty(), "the file took a record past its limit");
            QCOMPARE(queue.Add(Request(4)), QString());  // said once

            JournalQueue::MarkOutcome outcome;
            queue.MarkMove(Mark(static_cast<qint32>(taken)), taken, &outcome);
            QVERIFY(!outcome.mayCommit);
            QVERIFY(outcome.again);
            QVERIFY(outcome.setAside.isEmpty());
            QCOMPARE(Listed(path), (QStringList{"1", "2"}));

            const std::size_t all = queue.Waiting().size();
            QCOMPARE(all, std::size_t(4));
            queue.MarkMove(Mark(static_cast<qint32>(all)), all, &outcome);
            QVERIFY(outcome.mayCommit);
            QVERIFY(!outcome.setAside.isEmpty());
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(Listed(outcome.setAside), (QStringList{"1", "2"}));
            queue.Moved(all);
            QVERIFY(!queue.Pending());
            QCOMPARE(queue.Add(Request(5)), QString());
        }
        std::size_t holds = 0;
        QVERIFY(queue.Recover(&holds));
        QCOMPARE(holds, std::size_t(1));
        QCOMPARE(Listed(path), QStringList{"5"});
        QCOMPARE(queue.Add(Request(6)), QString());
        QCOMPARE(Listed(path), (QStringList{"5", "6"}));
    }

    // A file that failed, and that lists records when the disk takes a little again, takes the
    // move's mark: it is not set aside, and tells a start which of its records are in the table.
    void failedFileTakesTheMarkWhenItCan()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("RequestLog.journal"));
        const auto owned = QueueAt(path);
        JournalQueue& queue = *owned;
        QCOMPARE(queue.Add(Request(1)), QString());
        {
            FileSizeLimit full(static_cast<rlim_t>(QFileInfo(path).size()));
            QVERIFY2(!queue.Add(Request(2)).isEmpty(), "the file took a record past its limit");
        }
        JournalQueue::MarkOutcome outcome;
        queue.MarkMove(Mark(2), 2, &outcome);
        QVERIFY(outcome.mayCommit);
        QVERIFY(outcome.setAside.isEmpty());
        QCOMPARE(Listed(path), (QStringList{"1", "M2"}));
    }
};

QTEST_GUILESS_MAIN(TestJournalQueue)
#include "test_journal_queue.moc"
