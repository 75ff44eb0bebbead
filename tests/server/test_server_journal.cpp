// The request log's journal on the disk, seen from outside: the real program run under strace,
// whose record of the program's system calls tells when each journal write reached the disk
// (fdatasync), and when the journal was emptied after a move into the table.
#include "ServerTestSupport.h"

#include "text/Ansi.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>

using namespace servertest;

namespace {

const QString kMobile1 = QStringLiteral("9000000001");

// The program's calls on the journal file, and its flushes of the request-log table's
// write-ahead log: their name and when they began (seconds).
struct JournalCall {
    QString name;  // writev, fdatasync or ftruncate; "table" for a flush of the table
    double at = 0;
    QString line;
};

QList<JournalCall> JournalCalls(const QString& traceFile)
{
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "4711 1797107509.887486 fdatasync(9</…/RequestLog.journal>) = 0" (the thread, then the
    // time), a call cut in two by another thread's beginning with "<unfinished ...>".
    static const QRegularExpression call(
        QStringLiteral("^(?:\\d+ +)?(\\d+\\.\\d+) (writev|fdatasync|ftruncate)\\(\\d+<[^>]*/RequestLog\\.journal>"));
    static const QRegularExpression table(QStringLiteral("^(?:\\d+ +)?(\\d+\\.\\d+) f(data)?sync\\(\\d+<[^>]*/master\\.sqlite-wal>"));
    QList<JournalCall> calls;
    for (const QByteArray& bytes : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        QRegularExpressionMatch match = call.match(line);
        if (match.hasMatch())
            calls.append({match.captured(2), match.captured(1).toDouble(), line});
        else if ((match = table.match(line)).hasMatch())
            calls.append({QStringLiteral("table"), match.captured(1).toDouble(), line});
    }
    return calls;
}

}  // namespace

class ServerJournalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<VersionServer> m_versions;

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty(),
                 "strace is needed (scripts/install-deps installs it)");
        m_versions = std::make_unique<VersionServer>();
    }

    // Every record written to the journal is on the disk within a tenth of a second, whether
    // the records then move into the table or wait because another program holds the table;
    // before the journal is emptied after a move, what it held (the move's mark too) is on the
    // disk. The writes are flushed together, not one flush a request, and the requests are
    // answered and reach the table as before.
    void journalReachesTheDisk_data()
    {
        QTest::addColumn<bool>("held");  // the request-log table held by another program
        QTest::newRow("moved into the table") << false;
        QTest::newRow("table held by another program") << true;
    }
    void journalReachesTheDisk()
    {
        QFETCH(bool, held);
        QTemporaryDir traces;
        QVERIFY(traces.isValid());
        const QString trace = traces.filePath(QStringLiteral("calls.txt"));
        ListeningProgram program;
        // Stopped only at the calls looked at (seccomp-bpf, which needs the threads followed): a
        // stop at every call would slow the program down more than the time allowed.
        program.server.RunUnder({QStringLiteral("strace"), QStringLiteral("-D"), QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"),
                                 QStringLiteral("-ttt"), QStringLiteral("-y"),
                                 QStringLiteral("-e"), QStringLiteral("trace=writev,fdatasync,fsync,ftruncate"), QStringLiteral("-o"), trace});
        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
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
        const auto unflushed = [&trace] {
            const QList<JournalCall> calls = JournalCalls(trace);
            double lastFlush = -1;
            for (qsizetype i = calls.size() - 1; i >= 0 && lastFlush < 0; --i)
                if (calls.at(i).name == QStringLiteral("fdatasync"))
                    lastFlush = calls.at(i).at;
            return std::count_if(calls.cbegin(), calls.cend(), [&](const JournalCall& c) {
                return c.name == QStringLiteral("writev") && c.at > lastFlush;
            });
        };
        QVERIFY2(QTest::qWaitFor([&] { return unflushed() == 0; }, kPatienceMs),
                 qPrintable(QStringLiteral("%1 journal writes not flushed").arg(unflushed())));
        if (!held)
            QTRY_COMPARE_WITH_TIMEOUT(installation.RequestLogRows().size(), kRequests + 1, kPatienceMs);
        const QList<JournalCall> calls = JournalCalls(trace);
        if (held) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }

        QStringList shown;
        for (const JournalCall& c : calls)
            shown << c.line.left(160);
        const QString all = shown.join(QLatin1Char('\n'));
        const auto count = [&](const QString& name) {
            return std::count_if(calls.cbegin(), calls.cend(), [&](const JournalCall& c) { return c.name == name; });
        };
        QVERIFY2(count(QStringLiteral("writev")) >= 2 * (kRequests + 1), qPrintable(all));
        QVERIFY2(count(QStringLiteral("fdatasync")) < kRequests, qPrintable(all));
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls.at(i).name == QStringLiteral("writev")) {
                const auto flush = std::find_if(calls.cbegin() + i, calls.cend(),
                                                [](const JournalCall& c) { return c.name == QStringLiteral("fdatasync"); });
                QVERIFY2(flush != calls.cend() && flush->at - calls.at(i).at <= kFlushWithin,
                         qPrintable(QStringLiteral("not flushed in time: %1\n%2").arg(calls.at(i).line.left(160), all)));
            }
            // Emptied after a move: nothing written since the last flush, and the rows in the
            // table on the disk (its commit flushed) since then.
            if (calls.at(i).name == QStringLiteral("ftruncate") && calls.at(i).line.contains(QStringLiteral(", 0)"))) {
                bool tableFlushed = false;
                qsizetype k = i - 1;
                for (; k >= 0 && calls.at(k).name != QStringLiteral("fdatasync"); --k) {
                    tableFlushed = tableFlushed || calls.at(k).name == QStringLiteral("table");
                    QVERIFY2(calls.at(k).name != QStringLiteral("writev"),
                             qPrintable(QStringLiteral("emptied before its flush: %1\n%2").arg(calls.at(k).line.left(160), all)));
                }
                QVERIFY2(tableFlushed && k >= 0, qPrintable(QStringLiteral("emptied before the table's flush: %1\n%2").arg(calls.at(i).line.left(160), all)));
            }
        }
        QVERIFY2(held || count(QStringLiteral("ftruncate")) > 0, qPrintable(all));
    }

private:
    // A tenth of a second, and what a machine busy with other work (the whole suite at once)
    // adds to a timer's time under the tracer; far below the seconds a move waits to be tried
    // again while the table is held.
    static constexpr double kFlushWithin = 0.1 + 0.4;
};

QTEST_GUILESS_MAIN(ServerJournalTest)
#include "test_server_journal.moc"
