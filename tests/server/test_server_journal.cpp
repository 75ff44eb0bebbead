// The request log's journal on the disk, seen from outside: the real program run under strace,
// whose record of the program's system calls tells when each journal write reached the disk
// (fdatasync), and when the journal was emptied after a move into the table; and the program on
// a disk slow to flush, or one whose flushes hang until the test lets them go (the flush shim,
// tests/fixtures/flush_shim.c, loaded with LD_PRELOAD), which must not hold up its connections.
#include "Progress.h"
#include "ServerTestSupport.h"

#include "text/Ansi.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <QRandomGenerator>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using namespace servertest;

namespace {

const QString kMobile1 = QStringLiteral("9000000001");
const QString kJournalName = QStringLiteral("RequestLog.journal");
const QString kTableName = QStringLiteral("master.sqlite");

// A call of the program on the journal file, or a flush of the request-log table's write-ahead
// log: when it began and ended (seconds).
struct JournalCall {
    QString name;  // "write", "flush" or "truncate" on the journal; "table" for a flush of the table
    char kind = 0;  // the kind of record a journal write began with
    qint64 length = -1;  // what the journal was cut to
    double begin = 0;
    double end = -1;  // not yet ended
    QString line;
};

// What the table's flushes and the journal's calls are called, by the file's path and the call.
QString CallName(const QString& path, const QString& call)
{
    const bool flush = call == QStringLiteral("fdatasync") || call == QStringLiteral("fsync");
    if (path.endsWith(QLatin1Char('/') + kTableName + QStringLiteral("-wal")))
        return flush ? QStringLiteral("table") : QString();
    if (path.endsWith(QLatin1Char('/') + kJournalName + QLatin1String(RequestJournal::kReplacementSuffix))) {
        if (call == QStringLiteral("rename"))
            return QStringLiteral("rename");
        return flush ? QStringLiteral("replacement flush") : call == QStringLiteral("write") ? QStringLiteral("replacement write") : QString();
    }
    if (!path.endsWith(QLatin1Char('/') + kJournalName))
        return QString();
    if (flush)
        return QStringLiteral("flush");
    return call == QStringLiteral("ftruncate") || call == QStringLiteral("truncate") ? QStringLiteral("truncate")
                                                                                        : QStringLiteral("write");
}

// The calls in strace's record: "4711 1797107509.887486 fdatasync(9</…/RequestLog.journal>) = 0
// <0.000120>" (the thread, the time it began, the call with its file's path, and its length),
// a call cut in two by another thread's ("<unfinished ...>", then "<... fdatasync resumed>").
QList<JournalCall> TracedCalls(const QString& traceFile)
{
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression begun(
        QStringLiteral("^(?:(\\d+) +)?(\\d+\\.\\d+) (writev|fdatasync|fsync|ftruncate)\\(\\d+<([^>]*)>(.*)$"));
    static const QRegularExpression resumed(QStringLiteral("^(?:(\\d+) +)?\\d+\\.\\d+ <\\.\\.\\. \\w+ resumed>.*<(\\d+\\.\\d+)>$"));
    static const QRegularExpression length(QStringLiteral("<(\\d+\\.\\d+)>$"));
    static const QRegularExpression firstBytes(QStringLiteral("iov_base=\"((?:\\\\x[0-9a-f]{2})*)"));
    static const QRegularExpression cutTo(QStringLiteral("^, (\\d+)"));
    QList<JournalCall> calls;
    QHash<QString, qsizetype> unfinished;  // thread -> its call
    for (const QByteArray& bytes : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        QRegularExpressionMatch match = begun.match(line);
        if (match.hasMatch()) {
            JournalCall call;
            call.name = CallName(match.captured(4), match.captured(3));
            if (call.name.isEmpty())
                continue;
            call.begin = match.captured(2).toDouble();
            call.line = line.left(200);
            const QString rest = match.captured(5);
            if (call.name == QStringLiteral("write")) {
                const QString first = firstBytes.match(rest).captured(1);
                if (first.size() >= 7 * 4)
                    call.kind = static_cast<char>(first.mid(6 * 4 + 2, 2).toInt(nullptr, 16));
            } else if (call.name == QStringLiteral("truncate")) {
                call.length = cutTo.match(rest).captured(1).toLongLong();
            }
            if (rest.contains(QStringLiteral("<unfinished ...>")))
                unfinished.insert(match.captured(1), calls.size());
            else if (const QRegularExpressionMatch took = length.match(rest); took.hasMatch())
                call.end = call.begin + took.captured(1).toDouble();
            calls.append(call);
        } else if ((match = resumed.match(line)).hasMatch() && unfinished.contains(match.captured(1))) {
            JournalCall& call = calls[unfinished.take(match.captured(1))];
            call.end = call.begin + match.captured(2).toDouble();
        }
    }
    return calls;
}

// The program's disk, made slow to flush or held by the flush shim, with the shim's record of
// the calls on the request log's files.
class FlushShim {
public:
    // The environment that loads the shim into the program; every flush waits `delayMs` first.
    QProcessEnvironment Environment(int delayMs = 0) const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANTIS_FLUSH_SHIM));
        environment.insert(QStringLiteral("CORVANTIS_FLUSH_HOLD"), HoldFile());
        environment.insert(QStringLiteral("CORVANTIS_FLUSH_LOG"), m_folder.filePath(QStringLiteral("calls.txt")));
        if (delayMs > 0)
            environment.insert(QStringLiteral("CORVANTIS_FLUSH_DELAY_MS"), QString::number(delayMs));
        environment.insert(QStringLiteral("CORVANTIS_JOURNAL_FULL"), FullFile());
        return environment;
    }
    // From now on the writes to the journal's files whose path holds `text` (all when empty)
    // fail as on a full disk, until Free.
    bool Fill(const QString& text = QString()) const
    {
        QFile file(FullFile());
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }
    bool Free() const { return QFile::remove(FullFile()); }
    // From now on the flushes of the files whose path holds `text` wait until Release.
    bool Hold(const QString& text) const
    {
        QFile file(HoldFile());
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }
    bool Release() const { return QFile::remove(HoldFile()); }

    // The calls the shim saw, oldest first: "<time> <thread> <event> <path> <detail>", a flush
    // as its "begin" and its "end".
    QList<JournalCall> Calls() const
    {
        QFile file(m_folder.filePath(QStringLiteral("calls.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<JournalCall> calls;
        QHash<QString, qsizetype> flushing;  // thread -> its flush
        for (const QByteArray& bytes : file.readAll().split('\n')) {
            const QStringList fields = QString::fromUtf8(bytes).split(QLatin1Char(' '));
            if (fields.size() < 5)
                continue;
            const QString& event = fields.at(2);
            const QString& path = fields.at(3);
            const double at = fields.at(0).toDouble();
            if (event == QStringLiteral("end")) {
                if (flushing.contains(fields.at(1)))
                    calls[flushing.take(fields.at(1))].end = at;
                continue;
            }
            JournalCall call;
            call.name = CallName(path, event == QStringLiteral("begin") ? fields.at(4) : event);
            if (call.name.isEmpty())
                continue;
            call.begin = at;
            call.line = QString::fromUtf8(bytes).left(200);
            if (event == QStringLiteral("begin")) {
                flushing.insert(fields.at(1), calls.size());
            } else {
                call.end = at;
                if (call.name == QStringLiteral("write"))
                    call.kind = fields.at(4).toLatin1().at(0);
                else
                    call.length = fields.at(4).toLongLong();
            }
            calls.append(call);
        }
        return calls;
    }
    // The shim's record of the calls as it stands.
    QString Log() const
    {
        QFile file(m_folder.filePath(QStringLiteral("calls.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Whether a flush of the files whose path holds `text` has begun and not ended.
    bool Hanging(const QString& text) const
    {
        const QList<JournalCall> calls = Calls();
        return std::any_of(calls.cbegin(), calls.cend(), [&](const JournalCall& call) {
            return (call.name == QStringLiteral("flush") || call.name == QStringLiteral("table")
                    || call.name == QStringLiteral("replacement flush"))
                   && call.end < 0 && call.line.contains(text);
        });
    }

private:
    QString HoldFile() const { return m_folder.filePath(QStringLiteral("hold")); }
    QString FullFile() const { return m_folder.filePath(QStringLiteral("full")); }
    QTemporaryDir m_folder;
};

QString Shown(const QList<JournalCall>& calls)
{
    QStringList shown;
    for (const JournalCall& call : calls)
        shown << call.line;
    return shown.join(QLatin1Char('\n'));
}

// Why the journal was emptied too soon ("" when it never was): each time it is cut to nothing,
// the last move's mark was written, then on the disk (a flush of the journal begun after it and
// ended), then the table's commit on the disk (a flush of the table begun after that and ended),
// all before the journal was cut. Records written while the rows moved may come between.
QString EmptiedTooSoon(const QList<JournalCall>& calls)
{
    for (const JournalCall& cut : calls) {
        if (cut.name != QStringLiteral("truncate") || cut.length != 0)
            continue;
        const auto before = [&](const JournalCall& call) { return call.end >= 0 && call.end <= cut.begin; };
        const JournalCall* mark = nullptr;
        for (const JournalCall& call : calls)
            if (call.name == QStringLiteral("write") && call.kind == 'M' && before(call))
                mark = &call;
        if (!mark)
            return QStringLiteral("emptied without a mark: ") + cut.line;
        const JournalCall* flushed = nullptr;
        for (const JournalCall& call : calls)
            if (!flushed && call.name == QStringLiteral("flush") && call.begin >= mark->end && before(call))
                flushed = &call;
        if (!flushed)
            return QStringLiteral("emptied before the mark was flushed: ") + cut.line + QStringLiteral("\nmark: ") + mark->line;
        const bool tableFlushed = std::any_of(calls.cbegin(), calls.cend(), [&](const JournalCall& call) {
            return call.name == QStringLiteral("table") && call.begin >= flushed->end && before(call);
        });
        if (!tableFlushed)
            return QStringLiteral("emptied before the table's flush: ") + cut.line + QStringLiteral("\nmark flushed: ")
                   + flushed->line;
    }
    return QString();
}

// Why the journal was emptied while records written after the last move's mark waited in the
// program's memory alone ("" when it never was): emptied then, the file would hold them nowhere
// until they were written again, and a kill in between would lose requests already answered.
QString CutWhileRecordsWaited(const QList<JournalCall>& calls)
{
    for (const JournalCall& cut : calls) {
        if (cut.name != QStringLiteral("truncate") || cut.length != 0)
            continue;
        const JournalCall* mark = nullptr;
        for (const JournalCall& call : calls)
            if (call.name == QStringLiteral("write") && call.kind == 'M' && call.end >= 0 && call.end <= cut.begin)
                mark = &call;
        for (const JournalCall& call : calls)
            if (mark && call.name == QStringLiteral("write") && call.kind != 'M' && call.begin >= mark->end && call.end >= 0
                && call.end <= cut.begin)
                return QStringLiteral("emptied while a record written after the move's mark waited: ") + cut.line
                       + QStringLiteral("\nrecord: ") + call.line;
    }
    return QString();
}

// Why the journal's replacement took its name before all that was written to it was on the disk
// ("" when it did not): a flush of it begun after its last write ended before the rename.
QString RenamedBeforeFlushed(const QList<JournalCall>& calls)
{
    const auto rename = std::find_if(calls.cbegin(), calls.cend(), [](const JournalCall& c) { return c.name == QStringLiteral("rename"); });
    if (rename == calls.cend())
        return QStringLiteral("no replacement took the journal's name");
    double lastWrite = -1;
    for (auto call = calls.cbegin(); call != rename; ++call)
        if (call->name == QStringLiteral("replacement write"))
            lastWrite = std::max(lastWrite, call->end);
    const bool flushed = std::any_of(calls.cbegin(), rename, [&](const JournalCall& c) {
        return c.name == QStringLiteral("replacement flush") && c.begin >= lastWrite && c.end >= 0 && c.end <= rename->begin;
    });
    return flushed ? QString() : QStringLiteral("renamed before its last write was flushed: ") + rename->line;
}

// The journal writes that no flush begun after them put on the disk yet.
qsizetype Unflushed(const QList<JournalCall>& calls)
{
    double lastFlush = -1;
    for (const JournalCall& call : calls)
        if (call.name == QStringLiteral("flush") && call.end >= 0)
            lastFlush = std::max(lastFlush, call.begin);
    return std::count_if(calls.cbegin(), calls.cend(), [&](const JournalCall& call) {
        return call.name == QStringLiteral("write") && (call.end < 0 || call.end > lastFlush);
    });
}

// How many moves' marks were written to the journal.
qsizetype Marks(const QList<JournalCall>& calls)
{
    return std::count_if(calls.cbegin(), calls.cend(),
                         [](const JournalCall& call) { return call.name == QStringLiteral("write") && call.kind == 'M'; });
}

// Sends `count` requests, each on its connection, and reads their replies: "" when all came with
// Status 1, otherwise what did not.
QString Served(quint16 port, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString reply = Exchange(port, RequestText(QStringLiteral("CompanyList"), kMobile1, QStringLiteral("IMEI-1")));
        if (Member(reply, QStringLiteral("Status")) != QStringLiteral("1"))
            return QStringLiteral("request %1 of %2: reply \"%3\"").arg(i + 1).arg(count).arg(reply.left(200));
    }
    return QString();
}

// A CompanyList of the default mobile that names itself by a tag, which its row's RequestJSON
// keeps; `padding` more characters make it as long as wanted.
QByteArray TaggedRequest(const QString& tag, qsizetype padding = 0)
{
    QString text = RequestText(QStringLiteral("CompanyList"), kMobile1, QStringLiteral("IMEI-1"));
    text.insert(1, QStringLiteral("\"Tag\":\"%1\",").arg(tag)
                       + (padding > 0 ? QStringLiteral("\"Pad\":\"%1\",").arg(QString(padding, QLatin1Char('p'))) : QString()));
    return text.toLatin1();
}

// One request on a connection of its own, on this thread alone (blocking): the whole reply with
// its "<EOF>", or "" when the connection failed or ended before it came.
QByteArray BlockingExchange(quint16 port, const QByteArray& request)
{
    const int fd = ConnectRaw(port);
    if (fd < 0)
        return {};
    const timeval limit{kPatienceMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    QByteArray received;
    if (SendAll(fd, request)) {
        char buffer[65536];
        while (!received.endsWith("<EOF>")) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, n);
        }
    }
    ::close(fd);
    return received.endsWith("<EOF>") ? received : QByteArray();
}

// Sends a tagged request on a connection of its own and keeps its reply in *answered when one
// came whole; whether one did.
bool SentTagged(quint16 port, const QString& tag, qsizetype padding, std::map<QString, QByteArray>* answered)
{
    const QByteArray reply = BlockingExchange(port, TaggedRequest(tag, padding));
    if (!reply.isEmpty())
        (*answered)[tag] = reply;
    return !reply.isEmpty();
}

// Clients that send tagged requests one after another, each on its thread, and keep every reply
// that came whole: the requests a client saw answered. A client whose server went away waits
// until the test says that it is there again (Resume), and goes on. A client sends at most
// kPerRun requests to one run of the server: each connection leaves a port of the machine's
// waiting for a minute after it (TIME_WAIT), and a load without end would take them all.
class TaggedLoad {
public:
    static constexpr int kPerRun = 200;
    TaggedLoad(int clients, quint16 port, qsizetype padding = 0) : m_port(port), m_padding(padding)
    {
        for (int i = 0; i < clients; ++i)
            m_threads.emplace_back([this, i] { Run(i); });
    }
    ~TaggedLoad() { Stop(); }
    // The clients stop once their requests under way are answered or fail.
    void Stop()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }
    // The server is there again, on `port`.
    void Resume(quint16 port)
    {
        {
            std::lock_guard lock(m_lock);
            m_port = port;
            ++m_generation;
        }
        m_changed.notify_all();
    }
    std::map<QString, QByteArray> Answered() const
    {
        std::lock_guard lock(m_lock);
        return m_answered;
    }
    std::size_t AnsweredCount() const
    {
        std::lock_guard lock(m_lock);
        return m_answered.size();
    }
    // How many clients found the server gone and wait for it.
    int Waiting() const
    {
        std::lock_guard lock(m_lock);
        return m_waiting;
    }

private:
    void Run(int client)
    {
        int sentThisRun = 0;
        unsigned run = 0;
        for (int n = 0;; ++n) {
            quint16 port = 0;
            unsigned generation = 0;
            {
                std::lock_guard lock(m_lock);
                if (m_stop)
                    return;
                port = m_port;
                generation = m_generation;
            }
            if (generation != run) {
                run = generation;
                sentThisRun = 0;
            }
            if (sentThisRun++ == kPerRun) {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [&] { return m_stop || m_generation != generation; });
                continue;
            }
            const QString tag = QStringLiteral("c%1-%2").arg(client).arg(n);
            const QByteArray reply = BlockingExchange(port, TaggedRequest(tag, m_padding));
            std::unique_lock lock(m_lock);
            if (!reply.isEmpty()) {
                m_answered[tag] = reply;
                continue;
            }
            ++m_waiting;
            m_changed.wait(lock, [&] { return m_stop || m_generation != generation; });
            --m_waiting;
        }
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    quint16 m_port;
    const qsizetype m_padding;
    unsigned m_generation = 0;
    bool m_stop = false;
    int m_waiting = 0;
    std::map<QString, QByteArray> m_answered;
    std::vector<std::thread> m_threads;
};

// Why the request log's rows do not hold each answered request once, with the reply its client
// received ("" when they do). No tagged request has two rows, answered or not.
QString RowsAgainstReplies(const QList<QStringList>& rows, const std::map<QString, QByteArray>& answered)
{
    static const QRegularExpression tagOf(QStringLiteral("\"Tag\":\"([^\"]+)\""));
    std::map<QString, QList<const QStringList*>> byTag;
    for (const QStringList& row : rows) {
        const QString tag = tagOf.match(row.value(5)).captured(1);
        if (!tag.isEmpty())
            byTag[tag].append(&row);
    }
    QStringList wrong;
    for (const auto& [tag, found] : byTag)
        if (found.size() > 1)
            wrong << QStringLiteral("%1: %2 rows").arg(tag).arg(found.size());
    for (const auto& [tag, reply] : answered) {
        const auto found = byTag.find(tag);
        if (found == byTag.end()) {
            wrong << QStringLiteral("%1: answered, no row").arg(tag);
            continue;
        }
        const QStringList& row = *found->second.front();
        const QString sent = QString::fromLatin1(reply.chopped(5));
        if (row.value(7) != sent)
            wrong << QStringLiteral("%1: answered, its row's reply is \"%2\" (ResponseDateTime %3)")
                         .arg(tag, row.value(7).left(80), row.value(6));
    }
    if (wrong.isEmpty())
        return QString();
    return QStringLiteral("%1 answered requests, %2 rows; ").arg(answered.size()).arg(rows.size())
           + wrong.mid(0, 20).join(QStringLiteral("; "));
}

// Starts the program again on the installation and waits until it listens: "" when it does,
// otherwise what it wrote and the end of its text log.
QString NotStartedAgain(ServerProcess& server, const Installation& installation, const QString& versionBaseURL,
                        const QProcessEnvironment& extra = QProcessEnvironment())
{
    if (server.Start(versionBaseURL, {}, extra) && server.WaitStarted())
        return QString();
    return QStringLiteral("not started again: ") + server.Output() + QLatin1Char('\n') + LastLinesShort(installation.NewestLogText());
}

// Starts the program again on the installation and stops it: "" when it started and stopped, and
// the rows held each answered request once, with the reply its client received, while it ran and
// after; otherwise what went wrong.
QString RowsAcrossARun(const Installation& installation, const QString& versionBaseURL, const std::map<QString, QByteArray>& answered,
                       const QProcessEnvironment& extra = QProcessEnvironment())
{
    ServerProcess again(installation);
    if (const QString notStarted = NotStartedAgain(again, installation, versionBaseURL, extra); !notStarted.isEmpty())
        return notStarted;
    if (const QString wrong = RowsAgainstReplies(installation.RequestLogRows(), answered); !wrong.isEmpty())
        return QStringLiteral("started: ") + wrong;
    if (!StoppedGently(again))
        return QStringLiteral("not stopped: ") + again.Output();
    if (const QString wrong = RowsAgainstReplies(installation.RequestLogRows(), answered); !wrong.isEmpty())
        return QStringLiteral("stopped: ") + wrong;
    return QString();
}

// The environment that loads the fault shim with the settings given ("NAME=value" each).
QProcessEnvironment ShimEnvironment(const QStringList& settings)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANTIS_FLUSH_SHIM));
    for (const QString& setting : settings)
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    return environment;
}

}  // namespace

class ServerJournalTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty(),
                 "strace is needed (scripts/install-deps installs it)");
        // The credentials each installation stores, in a store of this test's own: the account's
        // one is written by the tests that run beside this one.
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
    }

    // Every record written to the journal is put on the disk by a flush asked for after it,
    // whether the records then move into the table or wait because another program holds the
    // table (the table is held until every write is flushed), and on a disk slow to flush too;
    // before the journal is emptied after a move, the move's mark is on the disk, then the
    // table's commit. The writes are flushed together, not one flush a request, and the
    // requests are answered and reach the table as before. How soon a write is flushed (a tenth
    // of a second) is a figure of the server benchmark (--flush-delay): on a machine busy with
    // other work a timer's time says nothing of the program.
    void journalReachesTheDisk_data()
    {
        QTest::addColumn<bool>("held");  // the request-log table held by another program
        QTest::addColumn<int>("flushMs");  // what each flush waits first
        QTest::newRow("moved into the table") << false << 0;
        QTest::newRow("table held by another program") << true << 0;
        QTest::newRow("moved into the table, a slow disk") << false << kSlowFlushMs;
        QTest::newRow("table held by another program, a slow disk") << true << kSlowFlushMs;
    }
    void journalReachesTheDisk()
    {
        QFETCH(bool, held);
        QFETCH(int, flushMs);
        QTemporaryDir traces;
        QVERIFY(traces.isValid());
        const QString trace = traces.filePath(QStringLiteral("calls.txt"));
        FlushShim shim;
        ListeningProgram program;
        // Stopped only at the calls looked at (seccomp-bpf, which needs the threads followed): a
        // stop at every call would slow the program down more than the time allowed. A journal
        // write shows the first bytes of the record (its kind is the seventh).
        program.server.RunUnder({QStringLiteral("strace"), QStringLiteral("-D"), QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"),
                                 QStringLiteral("-ttt"), QStringLiteral("-T"), QStringLiteral("-y"), QStringLiteral("-x"),
                                 QStringLiteral("-s"), QStringLiteral("8"), QStringLiteral("-e"),
                                 QStringLiteral("trace=writev,fdatasync,fsync,ftruncate"), QStringLiteral("-o"), trace});
        QVERIFY2(program.Start(m_versions->BaseURL(), flushMs > 0 ? shim.Environment(flushMs) : QProcessEnvironment()),
                 qPrintable(program.server.Output()));
        Installation& installation = program.installation;
        sqlite3* holder = nullptr;
        if (held) {
            QCOMPARE(sqlite3_open(qPrintable(installation.DataFolder() + QStringLiteral("/master.sqlite")), &holder), SQLITE_OK);
            QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        // A login, then requests that come together, each on its connection.
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        // The login's row moves first (a later move is not the table's first write, which the
        // table flushes in any case). Held, that move fails, and is tried again seconds later
        // only: the requests that come next wait in the journal meanwhile.
        if (held)
            QVERIFY(program.server.WaitForLog(QStringLiteral("|Error while Inserting Request in LogData.")));
        else
            QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), 1, kPatienceMs);
        constexpr int kRequests = 20;
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < kRequests; ++i) {
            clients.push_back(std::make_unique<WireClient>());
            QVERIFY(clients.back()->Connect(program.port));
        }
        for (auto& client : clients)
            client->Write(platform::ansi::Encode(RequestText(QStringLiteral("CompanyList"), kMobile1, QStringLiteral("IMEI-1"))));
        for (auto& client : clients)
            QCOMPARE(Member(client->ReadReply(), QStringLiteral("Status")), QStringLiteral("1"));

        // Every write has its flush, or the time has passed.
        QVERIFY2(QTest::qWaitFor([&] { return Unflushed(TracedCalls(trace)) == 0; }, kPatienceMs),
                 qPrintable(QStringLiteral("%1 journal writes not flushed").arg(Unflushed(TracedCalls(trace)))));
        if (!held)
            QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), kRequests + 1, kPatienceMs);
        const QList<JournalCall> calls = TracedCalls(trace);
        if (held) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }

        const QString all = Shown(calls);
        const auto count = [&](const QString& name) {
            return std::count_if(calls.cbegin(), calls.cend(), [&](const JournalCall& c) { return c.name == name; });
        };
        QVERIFY2(count(QStringLiteral("write")) >= 2 * (kRequests + 1), qPrintable(all));
        QVERIFY2(count(QStringLiteral("flush")) < kRequests, qPrintable(all));
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const JournalCall& write = calls.at(i);
            if (write.name != QStringLiteral("write"))
                continue;
            // On the disk: a flush that began once the write was done has ended.
            const auto flush = std::find_if(calls.cbegin(), calls.cend(), [&](const JournalCall& c) {
                return c.name == QStringLiteral("flush") && c.begin >= write.end && c.end >= 0;
            });
            QVERIFY2(flush != calls.cend(), qPrintable(QStringLiteral("not flushed: %1\n%2").arg(write.line, all)));
            // Before the journal was next emptied.
            const auto cut = std::find_if(calls.cbegin() + i, calls.cend(), [](const JournalCall& c) {
                return c.name == QStringLiteral("truncate") && c.length == 0;
            });
            QVERIFY2(cut == calls.cend() || flush->end <= cut->begin,
                     qPrintable(QStringLiteral("emptied before it was flushed: %1\n%2").arg(write.line, all)));
        }
        const QString tooSoon = EmptiedTooSoon(calls);
        QVERIFY2(tooSoon.isEmpty(), qPrintable(tooSoon + QLatin1Char('\n') + all));
        QVERIFY2(held || count(QStringLiteral("truncate")) > 0, qPrintable(all));
    }

    // A flush of the journal, or of the table's commit, that hangs (a disk that does not answer
    // for a while) holds up no connection: requests that come while it hangs are answered. Once
    // it goes, every request reaches the table, and the journal is emptied only after the move's
    // mark and then the table's commit are on the disk. A program killed while the flush hangs
    // brings every answered request into the table once at its next start: records written to
    // the journal after the mark of a move that went through are moved, those it took are not.
    void servedWhileAFlushHangs_data()
    {
        QTest::addColumn<QString>("held");  // the file whose flushes hang
        QTest::addColumn<bool>("killed");   // the program is killed while the flush hangs
        QTest::newRow("the journal's flush hangs, then goes") << kJournalName << false;
        QTest::newRow("the table's flush hangs, then goes") << kTableName << false;
        QTest::newRow("the journal's flush hangs, the program is killed") << kJournalName << true;
        QTest::newRow("the table's flush hangs, the program is killed") << kTableName << true;
    }
    void servedWhileAFlushHangs()
    {
        QFETCH(QString, held);
        QFETCH(bool, killed);
        FlushShim shim;
        ListeningProgram program;
        QVERIFY2(program.Start(m_versions->BaseURL(), shim.Environment()), qPrintable(program.server.Output()));
        Installation& installation = program.installation;
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), 1, kPatienceMs);

        constexpr int kRequests = 10;
        QVERIFY(shim.Hold(held));
        QString failed = Served(program.port, kRequests);
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("before the flush hung: ") + failed));
        QVERIFY2(QTest::qWaitFor([&] { return shim.Hanging(held); }, kPatienceMs),
                 qPrintable(QStringLiteral("no flush of %1 began after the requests\n%2").arg(held, Shown(shim.Calls()))));
        failed = Served(program.port, kRequests);
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("while the flush of %1 hangs: %2").arg(held, failed)));
        QVERIFY2(shim.Hanging(held), "the flush ended before the requests were answered");

        if (!killed) {
            QVERIFY(shim.Release());
            QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), 2 * kRequests + 1, kPatienceMs);
            QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(installation.JournalPath()).size() == 0; }, kPatienceMs),
                     "the journal was not emptied after the move");
            const QList<JournalCall> calls = shim.Calls();
            const QString tooSoon = EmptiedTooSoon(calls);
            QVERIFY2(tooSoon.isEmpty(), qPrintable(tooSoon + QLatin1Char('\n') + Shown(calls)));
            const QString whileWaiting = CutWhileRecordsWaited(calls);
            QVERIFY2(whileWaiting.isEmpty(), qPrintable(whileWaiting + QLatin1Char('\n') + Shown(calls)));
            QVERIFY2(std::any_of(calls.cbegin(), calls.cend(), [](const JournalCall& c) { return c.name == QStringLiteral("truncate"); }),
                     qPrintable(Shown(calls)));
            return;
        }
        program.server.Kill();
        QVERIFY(shim.Release());
        if (held == kTableName) {
            // The move took the first batch and wrote its mark; the second batch came after it.
            const std::vector<RequestJournal::Record> left = installation.JournalRecords();
            const auto mark = std::find_if(left.crbegin(), left.crend(),
                                           [](const RequestJournal::Record& r) { return r.kind == RequestJournal::Record::Mark; });
            QVERIFY2(mark != left.crend() && mark != left.crbegin(), "no record came after the move's mark");
        }
        ServerProcess again(installation);
        QVERIFY2(again.Start(m_versions->BaseURL()) && again.WaitStarted(), qPrintable(again.Output()));
        // The records left are moved at the start, before the program listens.
        QCOMPARE(installation.RequestLogRows().size(), 2 * kRequests + 1);
    }

    // A kill -9 at a chosen step of the request log's moves, under clients that send requests
    // one after another: at the next start every request a client saw answered has one row that
    // holds the reply the client received, and no request has two; a stop then changes nothing.
    // The start that takes over what the kill left can be killed at a step of its own move too.
    void answeredRequestsOutliveAKill_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("startKilledAt");  // the step of the start's take-over it is killed at ("": none)
        const QStringList atMark{QStringLiteral("CORVANTIS_KILL_AT=mark:3")};
        QTest::newRow("killed right after a mark") << atMark << QString();
        QTest::newRow("killed right after the journal was cut") << QStringList{QStringLiteral("CORVANTIS_KILL_AT=cut:2")} << QString();
        QTest::newRow("killed right after a mark, the start right after its own mark") << atMark << QStringLiteral("mark:1");
        QTest::newRow("killed right after a mark, the start right after it cut the journal") << atMark << QStringLiteral("cut:1");
    }
    void answeredRequestsOutliveAKill()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, startKilledAt);
        FlushShim shim;  // its record of the calls tells how far the moves have come
        QProcessEnvironment environment = shim.Environment();
        environment.insert(ShimEnvironment(faults));
        ListeningProgram program;
        QVERIFY2(program.Start(m_versions->BaseURL(), environment), qPrintable(program.server.Output()));
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        // The login's move is the first, and the journal's first emptying.
        QTRY_COMPARE_WITH_TIMEOUT(program.installation.RequestLogRows().size(), 1, kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(program.installation.JournalPath()).size(), 0, kPatienceMs);
        std::map<QString, QByteArray> answered;
        {
            // Killed once its moves reach the step, however long they take on a busy machine:
            // the wait goes on while requests are answered or the journal is written.
            TaggedLoad load(3, program.port);
            QProcess& process = program.server.Process();
            const bool killed = WaitWhileProgressing([&] { return process.state() == QProcess::NotRunning; },
                                                     [&] { return qint64(load.AnsweredCount()) + shim.Calls().size(); });
            QVERIFY2(killed, qPrintable(QStringLiteral("the program was not killed at %1: %2 marks written, %3 requests answered, "
                                                       "then nothing for %4 s")
                                            .arg(faults.join(QLatin1Char(' ')))
                                            .arg(Marks(shim.Calls()))
                                            .arg(load.AnsweredCount())
                                            .arg(kPatienceMs / 1000)));
            load.Stop();
            answered = load.Answered();
        }
        QCOMPARE(program.server.Process().exitStatus(), QProcess::CrashExit);
        QVERIFY2(answered.size() >= 2, "too few requests were answered before the kill");
        if (!startKilledAt.isEmpty()) {
            // The take-over moves what was left before the program listens: killed there.
            FlushShim startShim;
            QProcessEnvironment startEnvironment = startShim.Environment();
            startEnvironment.insert(QStringLiteral("CORVANTIS_KILL_AT"), startKilledAt);
            ServerProcess killed(program.installation);
            QVERIFY(killed.Start(m_versions->BaseURL(), {}, startEnvironment));
            const bool startKilled = WaitWhileProgressing([&] { return killed.Process().state() == QProcess::NotRunning; },
                                                          [&] { return qint64(startShim.Calls().size()); });
            QVERIFY2(startKilled && killed.Process().exitStatus() == QProcess::CrashExit,
                     qPrintable(QStringLiteral("the start was not killed at %1 (%2 marks written)\n")
                                    .arg(startKilledAt)
                                    .arg(Marks(startShim.Calls()))
                                + killed.Output()));
        }
        ServerProcess again(program.installation);
        const QString notStarted = NotStartedAgain(again, program.installation, m_versions->BaseURL());
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        QString wrong = RowsAgainstReplies(program.installation.RequestLogRows(), answered);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(StoppedGently(again), qPrintable(again.Output()));
        QCOMPARE(QFileInfo(program.installation.JournalPath()).size(), 0);
        wrong = RowsAgainstReplies(program.installation.RequestLogRows(), answered);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after the stop: ") + wrong));
    }

    // A journal grown past its rewrite size, with records that came while a move ran, is made
    // anew without the records in the table. A kill at any step of that loses no answered
    // request and brings none in twice: a file whose records wait is never emptied to be written
    // again, but replaced whole by one that holds them.
    void largeJournalRewrittenAcrossAKill_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<bool>("mustReach");  // the step is one that a rewrite takes
        QTest::addColumn<bool>("during");     // requests come while the new file is flushed
        QTest::addColumn<bool>("newFull");    // the new file cannot be written (the disk is full for it)
        QTest::newRow("at the first write after the journal was cut") << QStringLiteral("cut-write:2") << false << false << false;
        QTest::newRow("while the new file is written") << QStringLiteral("rewrite:1") << true << false << false;
        QTest::newRow("right after the new file took the journal's name") << QStringLiteral("rename:1") << true << false << false;
        QTest::newRow("requests came while the new file was flushed, killed after it took the name")
            << QStringLiteral("rename:1") << true << true << false;
        QTest::newRow("the new file cannot be written: the journal stays, whole") << QStringLiteral("rename:1") << false << false
                                                                                  << true;
    }
    void largeJournalRewrittenAcrossAKill()
    {
        QFETCH(QString, killAt);
        QFETCH(bool, mustReach);
        QFETCH(bool, during);
        QFETCH(bool, newFull);
        FlushShim shim;
        ListeningProgram program;
        QProcessEnvironment environment = shim.Environment();
        environment.insert(QStringLiteral("CORVANTIS_KILL_AT"), killAt);
        QVERIFY2(program.Start(m_versions->BaseURL(), environment), qPrintable(program.server.Output()));
        Installation& installation = program.installation;
        const QString replacement = kJournalName + QLatin1String(RequestJournal::kReplacementSuffix);
        if (newFull)
            QVERIFY(shim.Fill(replacement));
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), 1, kPatienceMs);

        // A move hangs at its commit while requests of 300 KB come, more than 8 MB of them.
        std::map<QString, QByteArray> answered;
        const auto send = [&](const QString& tag, qsizetype padding) { return SentTagged(program.port, tag, padding, &answered); };
        QVERIFY(shim.Hold(kTableName));
        QVERIFY2(send(QStringLiteral("first"), 0), "the request before the large ones was not answered");
        QVERIFY2(QTest::qWaitFor([&] { return shim.Hanging(kTableName); }, kPatienceMs), "no move began after the request");
        constexpr int kLarge = 32;
        for (int i = 0; i < kLarge; ++i)
            QVERIFY2(send(QStringLiteral("large-%1").arg(i), 300 * 1024), qPrintable(QStringLiteral("request %1").arg(i)));
        QVERIFY2(installation.JournalRecords().size() > 2 * kLarge, "the requests are not in the journal");
        if (during) {
            // The move goes through; the new file's flush hangs while requests come.
            QVERIFY(shim.Hold(replacement));
            QVERIFY2(QTest::qWaitFor([&] { return shim.Hanging(replacement); }, kPatienceMs),
                     qPrintable(QStringLiteral("the new file was not flushed\n") + Shown(shim.Calls())));
            for (int i = 0; i < 3; ++i)
                QVERIFY(send(QStringLiteral("during-%1").arg(i), 0));
        }
        QVERIFY(shim.Release());
        // Killed at the step, or all moved.
        QProcess& process = program.server.Process();
        QVERIFY2(WaitWhileProgressing(
                     [&] {
                         return process.state() == QProcess::NotRunning
                                || installation.RequestLogRows().size() == qsizetype(answered.size()) + 1;
                     },
                     [&] { return qint64(shim.Calls().size()); }),
                 qPrintable(QStringLiteral("neither killed nor moved, and the journal's files saw no call for %1 s\n%2")
                                .arg(kPatienceMs / 1000)
                                .arg(Shown(shim.Calls().mid(std::max<qsizetype>(0, shim.Calls().size() - 20))))));
        QVERIFY2(!mustReach || process.state() == QProcess::NotRunning,
                 qPrintable(QStringLiteral("the journal was not rewritten (no %1)\n%2").arg(killAt, Shown(shim.Calls()))));
        if (killAt.startsWith(QStringLiteral("rename")) && mustReach) {
            const QString early = RenamedBeforeFlushed(shim.Calls());
            QVERIFY2(early.isEmpty(), qPrintable(early + QLatin1Char('\n') + Shown(shim.Calls())));
        }
        if (newFull) {
            // Requests still reach the journal, which a kill now leaves whole.
            QVERIFY(send(QStringLiteral("after"), 0));
            QVERIFY2(installation.JournalRecords().size() >= 2, "the journal takes no more records");
            QVERIFY(!installation.NewestLogText().contains(QStringLiteral("|Request-log journal cannot be written")));
        }
        program.server.Kill();
        ServerProcess again(installation);
        const QString notStarted = NotStartedAgain(again, installation, m_versions->BaseURL());
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        const QString wrong = RowsAgainstReplies(installation.RequestLogRows(), answered);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(!QFileInfo::exists(installation.JournalPath() + QStringLiteral(".new")));
        QVERIFY2(StoppedGently(again), qPrintable(again.Output()));
    }

    // A full disk: the journal's writes fail for a while, the requests are answered and reach
    // the table all the same. A journal that lists a record when the disk fills can take no
    // mark for its move, so it is set aside (the text log says so) and a start does not move
    // the record again. Once the disk has room again the journal takes the records again (the
    // text log says so), so a kill then loses none. Killed or stopped, then started and stopped
    // again, the program never brings a record into the table twice.
    void fullDiskBringsNoRecordTwice_data()
    {
        QTest::addColumn<bool>("listed");  // a record waits in the journal when the disk fills
        QTest::addColumn<bool>("freed");   // the disk has room again before the end
        QTest::addColumn<bool>("killed");  // the end is a kill -9, not a stop
        QTest::newRow("freed, then stopped") << false << true << false;
        QTest::newRow("freed, then killed while the table is held") << false << true << true;
        QTest::newRow("a record waited, freed, then killed while the table is held") << true << true << true;
        QTest::newRow("a record waited, still full, stopped") << true << false << false;
        QTest::newRow("a record waited, still full, killed") << true << false << true;
    }
    void fullDiskBringsNoRecordTwice()
    {
        QFETCH(bool, listed);
        QFETCH(bool, freed);
        QFETCH(bool, killed);
        FlushShim shim;
        const QProcessEnvironment environment = shim.Environment();
        ListeningProgram program;
        QVERIFY2(program.Start(m_versions->BaseURL(), environment), qPrintable(program.server.Output()));
        Installation& installation = program.installation;
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), 1, kPatienceMs);

        std::map<QString, QByteArray> answered;
        const auto send = [&](const QString& tag) { return SentTagged(program.port, tag, 0, &answered); };
        const auto allMoved = [&] { return installation.RequestLogRows().size() == qsizetype(answered.size()) + 1; };
        QVERIFY(send(QStringLiteral("before")));
        QVERIFY2(QTest::qWaitFor(allMoved, kPatienceMs), "the request before the disk filled did not reach the table");
        sqlite3* holder = nullptr;
        if (listed) {
            // The table held by another program: the record waits in the journal.
            QCOMPARE(sqlite3_open(qPrintable(installation.DataFolder() + QStringLiteral("/master.sqlite")), &holder), SQLITE_OK);
            QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY(send(QStringLiteral("waited")));
            QVERIFY(program.server.WaitForLog(QStringLiteral("|Error while Inserting Request in LogData.")));
        }
        QVERIFY(shim.Fill());
        for (int i = 0; i < 4; ++i)
            QVERIFY(send(QStringLiteral("full-%1").arg(i)));
        QVERIFY(program.server.WaitForLog(QStringLiteral("|Request-log journal cannot be written, its records wait in memory.")));
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        QVERIFY2(QTest::qWaitFor(allMoved, kPatienceMs), "the requests did not reach the table while the disk was full");
        const QStringList aside = QDir(installation.ProgramFolder()).entryList({QStringLiteral("RequestLog.journal.failed-*")});
        QCOMPARE(aside.size(), listed ? 1 : 0);
        if (listed)
            QVERIFY(program.server.WaitForLog(QStringLiteral("|Request-log journal set aside as ")
                                              + QDir::toNativeSeparators(installation.ProgramFolder() + QLatin1Char('/') + aside.value(0))
                                              + QStringLiteral(", so that a start does not move its records again; they wait in memory.")));
        QString wrong = RowsAgainstReplies(installation.RequestLogRows(), answered);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("while the disk is full: ") + wrong));
        if (freed) {
            QVERIFY(shim.Free());
            for (int i = 0; i < 4; ++i)
                QVERIFY(send(QStringLiteral("freed-%1").arg(i)));
            QVERIFY(program.server.WaitForLog(QStringLiteral("|Request-log journal can be written again; it holds the ")));
            QVERIFY2(QTest::qWaitFor(allMoved, kPatienceMs), "the requests did not reach the table once the disk had room");
            if (killed) {
                // What comes now reaches the journal alone: the table's commit is held.
                QVERIFY(shim.Hold(kTableName));
                for (int i = 0; i < 4; ++i)
                    QVERIFY(send(QStringLiteral("held-%1").arg(i)));
                QVERIFY2(QTest::qWaitFor([&] { return shim.Hanging(kTableName); }, kPatienceMs), "no move began");
            }
        }
        if (killed) {
            program.server.Kill();
            shim.Release();
        } else {
            QVERIFY2(StoppedGently(program.server), qPrintable(program.server.Output()));
        }
        for (int run = 0; run < 2; ++run) {
            wrong = RowsAcrossARun(installation, m_versions->BaseURL(), answered, environment);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("run %1: ").arg(run + 1) + wrong));
        }
        QCOMPARE(installation.RequestLogRows().size(), qsizetype(answered.size()) + 1);
    }

    // A move whose COMMIT reports a failure, twice in a row, under clients that send requests one
    // after another: the COMMIT went through all the same (its answer lost, as with a dropped
    // connection to a database server), or it did not. The next move asks the table which, as
    // a start does with the mark, and leaves out what went through: each answered request has
    // one row, with the reply its client received; what did not go through is moved again,
    // nothing lost. A stop and a start change nothing.
    void commitWithoutItsAnswer_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("wentThrough");
        QTest::newRow("went through, then reported a failure") << QStringLiteral("after") << true;
        QTest::newRow("failed, and did not go through") << QStringLiteral("before") << false;
    }
    void commitWithoutItsAnswer()
    {
        QFETCH(QString, fault);
        QFETCH(bool, wentThrough);
        FlushShim shim;
        QProcessEnvironment environment = shim.Environment();
        // The login's move commits first; the two moves after it report a failure.
        environment.insert(QStringLiteral("CORVANTIS_COMMIT_FAIL"), fault + QStringLiteral(":2,3"));
        ListeningProgram program;
        QVERIFY2(program.Start(m_versions->BaseURL(), environment), qPrintable(program.server.Output()));
        Installation& installation = program.installation;
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), 1, kPatienceMs);
        const auto failures = [&] { return shim.Log().count(QStringLiteral(" commit-fail ")); };
        std::map<QString, QByteArray> answered;
        {
            TaggedLoad load(4, program.port);
            QVERIFY2(WaitWhileProgressing([&] { return failures() >= 2; }, [&] { return qint64(load.AnsweredCount()); }),
                     qPrintable(QStringLiteral("%1 of the 2 COMMITs failed, %2 requests answered").arg(failures()).arg(load.AnsweredCount())));
            load.Stop();
            answered = load.Answered();
        }
        const auto allMoved = [&] { return installation.RequestLogRows().size() >= qsizetype(answered.size()) + 1; };
        QVERIFY2(WaitWhileProgressing(allMoved, [&] { return qint64(installation.RequestLogRows().size()); }),
                 qPrintable(QStringLiteral("%1 rows for %2 answered requests").arg(installation.RequestLogRows().size()).arg(answered.size())));
        QString wrong = RowsAgainstReplies(installation.RequestLogRows(), answered);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(installation.RequestLogRows().size(), qsizetype(answered.size()) + 1);
        QVERIFY2(StoppedGently(program.server), qPrintable(program.server.Output()));
        // Each failure is said as the table's refusal is; one that went through, when the next
        // move (the stop's, at the latest) finds it so.
        const QString log = installation.NewestLogText();
        QCOMPARE(log.count(QStringLiteral("|Error while Inserting Request in LogData.")), 2);
        QCOMPARE(log.count(QStringLiteral("|The request-log move whose commit reported a failure went through: its ")), wentThrough ? 2 : 0);
        QCOMPARE(QFileInfo(installation.JournalPath()).size(), 0);
        wrong = RowsAcrossARun(installation, m_versions->BaseURL(), answered);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after a stop, a start: ") + wrong));
        QCOMPARE(installation.RequestLogRows().size(), qsizetype(answered.size()) + 1);
    }

    // A journal left by a kill, with requests that waited there while another program held the
    // table, then damaged before a start: one byte of a record at a third of it changed (as a
    // bad sector or a stray write does), or its length. The start keeps the damaged file whole
    // beside the journal, says where and how much of it was not read, on its output and in the
    // text log, and moves the records before the damage: nothing else comes into the table. A
    // file cut short at its end (what a kill or a power loss leaves) is cut there in silence,
    // as are zeros at its end.
    void damagedJournalKeptWhole_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a byte of a record's body at a third") << QStringLiteral("body") << true;
        QTest::newRow("the length of a record at a third") << QStringLiteral("length") << true;
        QTest::newRow("the last record cut short") << QStringLiteral("cut") << false;
        QTest::newRow("zeros after the last record") << QStringLiteral("zeros") << false;
    }
    void damagedJournalKeptWhole()
    {
        QFETCH(QString, damage);
        QFETCH(bool, kept);
        ListeningProgram program;
        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
        Installation& installation = program.installation;
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status")),
                 QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), 1, kPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(installation.JournalPath()).size(), 0, kPatienceMs);
        // The table held by another program: the requests wait in the journal.
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(installation.DataFolder() + QStringLiteral("/master.sqlite")), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::map<QString, QByteArray> answered;
        for (int i = 0; i < 30; ++i)
            QVERIFY(SentTagged(program.port, QStringLiteral("t%1").arg(i), 0, &answered));
        program.server.Kill();
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);

        QFile file(installation.JournalPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        std::vector<qsizetype> starts;  // where each record begins
        for (qsizetype at = 0; at + 6 <= bytes.size(); at += 6 + qFromLittleEndian<quint32>(bytes.constData() + at))
            starts.push_back(at);
        const std::vector<RequestJournal::Record> records = RequestJournal::Decode(bytes);
        QCOMPARE(records.size(), starts.size());
        QVERIFY2(records.size() >= 60, "the requests are not in the journal");
        std::size_t damaged = records.size();  // the first record not read
        if (damage == QStringLiteral("body") || damage == QStringLiteral("length")) {
            damaged = records.size() / 3;
            const qsizetype at = starts[damaged];
            const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at);
            if (damage == QStringLiteral("body"))
                bytes[at + 6 + length / 2] = static_cast<char>(bytes[at + 6 + length / 2] ^ 0x20);
            else
                qToLittleEndian<quint32>(length + 1, bytes.data() + at);
        } else if (damage == QStringLiteral("cut")) {
            damaged = records.size() - 1;
            bytes.truncate(starts.back() + 10);
        } else {
            bytes.append(QByteArray(4096, '\0'));
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        // What the records before the damage bring: each request's row, with its reply where
        // that came before the damage too.
        static const QRegularExpression tagOf(QStringLiteral("\"Tag\":\"([^\"]+)\""));
        std::map<QString, QString> expected;  // tag -> its row's reply
        std::map<qint32, QString> tagOfTicket;
        for (std::size_t i = 0; i < damaged; ++i) {
            const RequestJournal::Record& record = records[i];
            if (record.kind == RequestJournal::Record::Request) {
                tagOfTicket[record.ticket] = tagOf.match(record.text).captured(1);
                expected[tagOfTicket[record.ticket]] = QString();
            } else if (record.kind == RequestJournal::Record::Reply && tagOfTicket.count(record.ticket)) {
                expected[tagOfTicket[record.ticket]] = record.text;
            }
        }

        ServerProcess again(installation);
        const QString notStarted = NotStartedAgain(again, installation, m_versions->BaseURL());
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        const QStringList keptFiles = QDir(installation.ProgramFolder()).entryList({kJournalName + QStringLiteral(".damaged-*")});
        QCOMPARE(keptFiles.size(), kept ? 1 : 0);
        const QString said = QStringLiteral("Request-log journal ") + QDir::toNativeSeparators(installation.JournalPath())
                             + QStringLiteral(" is damaged at byte ");
        if (kept) {
            const QString keptPath = QDir(installation.ProgramFolder()).filePath(keptFiles.value(0));
            QFile keptFile(keptPath);
            QVERIFY(keptFile.open(QIODevice::ReadOnly));
            QVERIFY2(keptFile.readAll() == bytes, "the damaged file is not kept byte for byte");
            const QString line = said + QString::number(starts[damaged]) + QStringLiteral(": it is kept whole as ")
                                 + QDir::toNativeSeparators(keptPath) + QStringLiteral(". The ")
                                 + QString::number(bytes.size() - starts[damaged])
                                 + QStringLiteral(" bytes from the damage to its end were not read; the records before it are "
                                                  "moved into LogData.");
            QVERIFY2(again.Output().contains(line), qPrintable(again.Output()));
            QVERIFY2(installation.NewestLogText().contains(QLatin1Char('|') + line), qPrintable(LastLinesShort(installation.NewestLogText())));
        } else {
            QVERIFY2(!again.Output().contains(said), qPrintable(again.Output()));
            QVERIFY(!installation.NewestLogText().contains(said));
        }
        const auto rowsAsExpected = [&](const QString& when) {
            const QList<QStringList> rows = installation.RequestLogRows();
            std::map<QString, QString> found;
            QStringList wrong;
            for (qsizetype i = 1; i < rows.size(); ++i) {
                const QString tag = tagOf.match(rows[i].value(5)).captured(1);
                if (found.count(tag))
                    wrong << tag + QStringLiteral(": two rows");
                found[tag] = rows[i].value(7);
            }
            if (found != expected)
                wrong << QStringLiteral("%1 rows after the login's, %2 records of requests before the damage").arg(found.size()).arg(expected.size());
            for (const auto& [tag, reply] : expected)
                if (found.count(tag) && found[tag] != reply)
                    wrong << tag + QStringLiteral(": its reply is \"") + found[tag].left(60) + QLatin1Char('"');
            return wrong.isEmpty() ? QString() : when + QStringLiteral(": ") + wrong.mid(0, 10).join(QStringLiteral("; "));
        };
        QString wrong = rowsAsExpected(QStringLiteral("started"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(StoppedGently(again), qPrintable(again.Output()));
        QCOMPARE(QFileInfo(installation.JournalPath()).size(), 0);
        wrong = rowsAsExpected(QStringLiteral("stopped"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // What the rows of the answered requests before the damage hold is what their clients got.
        for (const auto& [tag, reply] : expected)
            if (!reply.isEmpty() && answered.count(tag))
                QCOMPARE(reply, QString::fromLatin1(answered[tag].chopped(5)));
    }

    // A kill -9 right before or right after the n-th call that changes the request log's files
    // or puts them on the disk (the journal's, the table's and its write-ahead log's), counted
    // from the program's start, under clients that send requests one after another; and the
    // start that takes over what it left, killed the same way at a call of its own. The start
    // after that has each answered request's row once, with the reply its client received, and
    // so after its stop. CORVANTIS_KILL_SWEEP=first-last runs every call from first to last, on
    // both sides, and the take-over killed at each of its first calls up to last.
    void killedAtEachChange_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<QString>("startKilledAt");  // "": the start is not killed
        const QStringList sweep = qEnvironmentVariable("CORVANTIS_KILL_SWEEP").split(QLatin1Char('-'));
        if (sweep.size() != 2) {
            for (const char* at : {"after-change:12", "before-change:60", "after-change:150"})
                QTest::newRow(at) << QString::fromLatin1(at) << QString();
            for (const char* at : {"before-change:2", "after-change:5"})
                QTest::addRow("after-change:150, the start at %s", at) << QStringLiteral("after-change:150") << QString::fromLatin1(at);
            return;
        }
        for (int n = sweep[0].toInt(); n <= sweep[1].toInt(); ++n) {
            for (const char* side : {"before", "after"}) {
                const QString at = QStringLiteral("%1-change:%2").arg(QLatin1String(side)).arg(n);
                QTest::newRow(qPrintable(at)) << at << QString();
                QTest::newRow(qPrintable(QStringLiteral("after-change:150, the start at ") + at))
                    << QStringLiteral("after-change:150") << at;
            }
        }
    }
    void killedAtEachChange()
    {
        QFETCH(QString, killAt);
        QFETCH(QString, startKilledAt);
        ListeningProgram program;
        Installation& installation = program.installation;
        QProcess& process = program.server.Process();
        QVERIFY(program.server.Start(m_versions->BaseURL(), {}, ShimEnvironment({QStringLiteral("CORVANTIS_KILL_AT=") + killAt})));
        std::map<QString, QByteArray> answered;
        if (program.server.WaitStarted()) {
            Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1")));
            TaggedLoad load(3, program.port);
            const bool killed = WaitWhileProgressing([&] { return process.state() == QProcess::NotRunning; },
                                                     [&] { return qint64(load.AnsweredCount()); });
            load.Stop();
            answered = load.Answered();
            QVERIFY2(killed, qPrintable(QStringLiteral("not killed at %1 (%2 requests answered)").arg(killAt).arg(answered.size())));
        }
        QVERIFY2(process.state() == QProcess::NotRunning || process.waitForFinished(kPatienceMs),
                 qPrintable(QStringLiteral("neither listening nor killed at ") + killAt));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        qInfo("killed at %s with %zu requests answered", qPrintable(killAt), answered.size());
        if (!startKilledAt.isEmpty()) {
            // Killed in its take-over, or, when that takes fewer calls, stopped once it listens:
            // then killed in its stop when that comes to the call.
            FlushShim startShim;
            QProcessEnvironment startEnvironment = startShim.Environment();
            startEnvironment.insert(QStringLiteral("CORVANTIS_KILL_AT"), startKilledAt);
            ServerProcess start(installation);
            QVERIFY(start.Start(m_versions->BaseURL(), {}, startEnvironment));
            const bool listened = start.WaitStarted();
            qInfo("the start %s", listened ? "took over in fewer calls, and listened" : "was killed in its take-over");
            if (listened)
                QVERIFY2(StoppedGently(start) || startShim.Log().contains(QStringLiteral(" kill ")), qPrintable(start.Output()));
            else
                QVERIFY2(start.Process().state() == QProcess::NotRunning || start.Process().waitForFinished(kPatienceMs),
                         qPrintable(QStringLiteral("the start neither listened nor was killed at ") + startKilledAt));
        }
        const QString wrong = RowsAcrossARun(installation, m_versions->BaseURL(), answered);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 answered: ").arg(answered.size()) + wrong));
    }

    // Kills at random moments under a load of clients, a few rounds, then a stop: every
    // request a client saw answered has one row, with the reply the client received.
    void randomKillsUnderLoad()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        ListeningProgram program;
        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
        Installation& installation = program.installation;
        const auto login = [&] {
            return Member(Exchange(program.port, LoginText(kMobile1, QStringLiteral("IMEI-1"))), QStringLiteral("Status"));
        };
        QCOMPARE(login(), QStringLiteral("1"));
        TaggedLoad load(4, program.port);
        std::unique_ptr<ServerProcess> restarted;
        ServerProcess* server = &program.server;
        constexpr int kRounds = 6;
        for (int round = 0; round <= kRounds; ++round) {
            // Killed once the clients have had a number of requests answered, not at a time.
            const std::size_t goal = load.AnsweredCount() + 20 + random.bounded(600);
            QVERIFY2(WaitWhileProgressing([&] { return load.AnsweredCount() >= goal; },
                                          [&] { return qint64(load.AnsweredCount()); }),
                     qPrintable(QStringLiteral("round %1: %2 of %3 answered").arg(round).arg(load.AnsweredCount()).arg(goal)));
            if (round == kRounds)
                break;
            server->Kill();
            restarted = std::make_unique<ServerProcess>(installation);
            server = restarted.get();
            const QString notStarted = NotStartedAgain(*server, installation, m_versions->BaseURL());
            QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
            QCOMPARE(login(), QStringLiteral("1"));
            load.Resume(program.port);
        }
        load.Stop();
        QVERIFY2(StoppedGently(*server), qPrintable(server->Output()));
        QCOMPARE(QFileInfo(installation.JournalPath()).size(), 0);
        const QString wrong = RowsAgainstReplies(installation.RequestLogRows(), load.Answered());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

private:
    // A flush of a busy hard disk or of network storage.
    static constexpr int kSlowFlushMs = 20;
};

QTEST_GUILESS_MAIN(ServerJournalTest)
#include "test_server_journal.moc"
