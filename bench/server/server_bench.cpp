// corvantis-bench-server: starts the real Corvantis program in listening mode on embedded company
// databases (request logging on, as always) and drives it over loopback with 1, 8 and 200
// concurrent clients, one request per connection as the mobile app does; beside it the floor, a
// bare Qt server built with the benchmark, without and with an SQLite request log. Prints
// requests per second, latency percentiles (connect to complete reply), the server's CPU per
// request, the ratio to the floor at the same client count and the server's resident memory,
// for Login, and for CompanyList with 1 and with 12 companies.
//
// With --flush-delay MS every server it starts flushes its files that much later (a busy hard disk
// or network storage): fsync and fdatasync wait first in a shim loaded with LD_PRELOAD. With
// --journal-lag the shim records the program's writes to its request-log journal and the
// journal's flushes, and the benchmark prints how long after its write each record was on the
// disk (the end of the first flush begun after it): a tenth of a second and the flush's own time.
//
// With --soak N it only sends N Login requests (8 clients; --soak-action CompanyList: CompanyList
// requests) to the program and prints its resident memory as the count passes 10,000, 25,000,
// 50,000 and 100,000 (and N), then the request log's rows.
#include "ServerBench.h"

#include <QCommandLineParser>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace serverbench;

namespace {

// One measured run against a server process; prints one line and gives the rate.
double Measure(const char* label, qint64 pid, quint16 port, int concurrency, bool login, double seconds, double floor)
{
    const double cpuBefore = CpuSeconds(pid), servingBefore = CpuSeconds(pid, pid);
    const Result result = Run(port, concurrency, login, seconds);
    return PrintLine(label, concurrency, result, CpuSeconds(pid) - cpuBefore, floor, ResidentMiB(pid),
                     CpuSeconds(pid, pid) - servingBefore);
}

// A bare server process (the floor) on a reserved port, kept in `reservation`; its port from
// its first line. Started again on another port when it cannot listen.
bool StartBare(QProcess& process, const QString& logFolder, quint16& port, fixtures::PortReservation& reservation)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        fixtures::PortReservation next;
        QStringList args;
        if (!logFolder.isEmpty())
            args << QStringLiteral("--log") << logFolder;
        if (next.Port() != 0)
            args << QStringLiteral("--port") << QString::number(next.Port());
        process.start(QStringLiteral(CORVANTIS_BARE_BINARY), args);
        if (!process.waitForStarted(kPatienceMs))
            return false;
        (void)QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, kPatienceMs);
        port = static_cast<quint16>(process.readLine().trimmed().toUInt());
        if (port != 0) {
            reservation = std::move(next);
            return true;
        }
        process.kill();
        process.waitForFinished(kPatienceMs);
    }
    return false;
}

// Sends `total` Login requests (CompanyList requests when `login` is false, the mobiles logged in
// first) from 8 clients and prints the program's resident memory at each mark passed, then the
// rows of its request log.
int Soak(const QString& binary, qint64 total, bool login)
{
    constexpr int kClients = 8;
    VersionServer versions;
    QTemporaryDir config;
    Installation installation;
    if (!installation.Start(binary, 1, kClients, versions.BaseURL(), config.path()))
        return 2;
    const qint64 pid = installation.process.processId();
    qint64 logins = 0;
    if (!login) {
        logins = kClients;
        Run(installation.port, kClients, true, 1e9, static_cast<std::size_t>(logins));
    }
    std::printf("Soak: %lld %s requests from %d clients over loopback, one per connection\n",
                static_cast<long long>(total), login ? "Login" : "CompanyList", kClients);
    std::printf("%10s %9s %8s %9s %8s %8s %9s\n", "requests", "failed", "seconds", "req/s", "p99 ms", "RSS MB",
                "VmRSS kB");
    std::printf("%10d %9s %8s %9s %8s %8.1f %9.0f\n", 0, "", "", "", "", ResidentMiB(pid), ResidentMiB(pid) * 1024);
    std::vector<qint64> marks;
    for (qint64 mark : {10000, 25000, 50000, 100000})
        if (mark < total)
            marks.push_back(mark);
    marks.push_back(total);
    qint64 sent = 0;
    int failures = 0;
    for (qint64 mark : marks) {
        const Result result = Run(installation.port, kClients, login, 1e9, static_cast<std::size_t>(mark - sent));
        sent = mark;
        failures += result.failures;
        const double rss = ResidentMiB(pid);
        std::printf("%10lld %9d %8.1f %9.0f %8.3f %8.1f %9.0f\n", static_cast<long long>(sent), failures, result.seconds,
                    result.latenciesMs.size() / result.seconds, Percentile(result.latenciesMs, 99), rss, rss * 1024);
        std::fflush(stdout);
    }
    // The rows reach the table a moment after the last reply, from the program's journal.
    (void)QTest::qWaitFor([&] { return installation.LogRows() >= logins + sent; }, kPatienceMs);
    installation.process.terminate();
    installation.process.waitForFinished(10000);
    std::printf("request log: %lld rows\n", static_cast<long long>(installation.LogRows()));
    return failures == 0 ? 0 : 1;
}

// From the shim's record of the calls ("<seconds> <thread> <event> <path> <detail>"): for each
// write to a journal, the milliseconds until the end of the first flush of that journal begun
// after it; a write that no flush followed counts as never flushed.
void PrintJournalLag(const QString& callsFile)
{
    QFile file(callsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("journal lag: no record of the calls\n");
        return;
    }
    struct Flush {
        double begin = 0, end = -1;
    };
    std::map<QString, std::vector<double>> writes;  // journal -> when each write ended
    std::map<QString, std::vector<Flush>> flushes;
    std::map<QString, Flush*> open;  // thread -> its flush under way
    for (const QByteArray& bytes : file.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(bytes).split(QLatin1Char(' '));
        if (fields.size() < 5 || !fields.at(3).endsWith(QStringLiteral("/RequestLog.journal")))
            continue;
        const double at = fields.at(0).toDouble();
        const QString& event = fields.at(2);
        if (event == QStringLiteral("write")) {
            writes[fields.at(3)].push_back(at);
        } else if (event == QStringLiteral("begin")) {
            flushes[fields.at(3)].push_back({at, -1});
            open[fields.at(1)] = &flushes[fields.at(3)].back();
        } else if (event == QStringLiteral("end") && open.count(fields.at(1))) {
            open[fields.at(1)]->end = at;
            open.erase(fields.at(1));
        }
    }
    std::vector<double> lags;
    std::size_t never = 0;
    for (const auto& [journal, times] : writes) {
        const std::vector<Flush>& made = flushes[journal];
        for (const double written : times) {
            double done = -1;
            for (const Flush& flush : made)
                if (flush.begin >= written && flush.end >= 0 && (done < 0 || flush.end < done))
                    done = flush.end;
            if (done < 0)
                ++never;
            else
                lags.push_back((done - written) * 1000);
        }
    }
    if (lags.empty()) {
        std::printf("journal lag: no journal write was flushed (%zu writes)\n", never);
        return;
    }
    std::printf("journal lag: %zu writes on the disk after p50 %.1f ms, p99 %.1f ms, max %.1f ms; %zu never flushed\n",
                lags.size(), Percentile(lags, 50), Percentile(lags, 99), *std::max_element(lags.begin(), lags.end()), never);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Drives the Corvantis program and a bare Qt server over loopback and prints "
                                                    "their throughput, latency, CPU per request and memory."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of each run (default 5)."),
                                           QStringLiteral("seconds"), QStringLiteral("5"));
    const QCommandLineOption binaryOption(QStringLiteral("binary"), QStringLiteral("The Corvantis program to run."),
                                          QStringLiteral("path"), QStringLiteral(CORVANTIS_BINARY));
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Client counts (default 1,8,200)."),
                                           QStringLiteral("list"), QStringLiteral("1,8,200"));
    const QCommandLineOption soakOption(QStringLiteral("soak"),
                                        QStringLiteral("Only send this many Login requests (8 clients) and print the "
                                                       "program's memory on the way."),
                                        QStringLiteral("requests"));
    const QCommandLineOption soakActionOption(QStringLiteral("soak-action"),
                                              QStringLiteral("The request --soak sends: Login (the default) or CompanyList."),
                                              QStringLiteral("action"), QStringLiteral("Login"));
    const QCommandLineOption flushDelayOption(QStringLiteral("flush-delay"),
                                              QStringLiteral("Every flush of the servers started (fsync, fdatasync) waits "
                                                             "this long first, as on a busy disk."),
                                              QStringLiteral("ms"));
    const QCommandLineOption journalLagOption(QStringLiteral("journal-lag"),
                                              QStringLiteral("Print how long after its write each record of the program's "
                                                             "request-log journal was on the disk."));
    parser.addOptions({secondsOption, binaryOption, clientsOption, soakOption, soakActionOption, flushDelayOption, journalLagOption});
    parser.process(app);
    QTemporaryDir callRecord;
    if (parser.isSet(journalLagOption)) {
        qputenv("CORVANTIS_FLUSH_LOG", callRecord.filePath(QStringLiteral("calls.txt")).toLocal8Bit());
        qputenv("LD_PRELOAD", QByteArrayLiteral(CORVANTIS_FLUSH_SHIM));
    }
    if (parser.isSet(flushDelayOption)) {
        if (parser.value(flushDelayOption).toInt() <= 0) {
            std::fprintf(stderr, "--flush-delay takes a number of milliseconds\n");
            return 2;
        }
        // The servers are started with this environment; this process is not slowed.
        qputenv("CORVANTIS_FLUSH_DELAY_MS", parser.value(flushDelayOption).toUtf8());
        qputenv("LD_PRELOAD", QByteArrayLiteral(CORVANTIS_FLUSH_SHIM));
    }
    if (parser.isSet(soakOption)) {
        const qint64 total = parser.value(soakOption).toLongLong();
        if (total <= 0) {
            std::fprintf(stderr, "--soak takes a number of requests\n");
            return 2;
        }
        const QString action = parser.value(soakActionOption);
        if (action.compare(QStringLiteral("Login"), Qt::CaseInsensitive) != 0
            && action.compare(QStringLiteral("CompanyList"), Qt::CaseInsensitive) != 0) {
            std::fprintf(stderr, "--soak-action takes Login or CompanyList\n");
            return 2;
        }
        return Soak(parser.value(binaryOption), total, action.compare(QStringLiteral("Login"), Qt::CaseInsensitive) == 0);
    }
    const double seconds = parser.value(secondsOption).toDouble() > 0 ? parser.value(secondsOption).toDouble() : 5;
    std::vector<int> clientCounts;
    for (const QString& item : parser.value(clientsOption).split(QLatin1Char(',')))
        if (item.toInt() > 0)
            clientCounts.push_back(item.toInt());
    const int mobiles = *std::max_element(clientCounts.begin(), clientCounts.end());

    std::printf("Over loopback, one request per connection, %.0f s per run; CPU is the server process's (user + system)\n",
                seconds);
    PrintHeader();

    // The floor: the bare server without and with the SQLite log, at each client count.
    std::map<int, double> floor;
    QTemporaryDir bareLog;
    for (bool withLog : {false, true}) {
        fixtures::PortReservation reservation;
        QProcess bare;
        quint16 port = 0;
        if (!StartBare(bare, withLog ? bareLog.path() : QString(), port, reservation)) {
            std::fprintf(stderr, "the bare server did not start\n");
            return 2;
        }
        for (int clients : clientCounts) {
            const double rate = Measure(withLog ? "bare + SQLite log" : "bare", bare.processId(), port, clients, true, seconds,
                                        withLog ? floor[clients] : 0);
            if (!withLog)
                floor[clients] = rate;
        }
        bare.kill();
        bare.waitForFinished(5000);
    }

    VersionServer versions;
    QTemporaryDir config;
    {
        Installation one;
        if (!one.Start(parser.value(binaryOption), 1, mobiles, versions.BaseURL(), config.path()))
            return 2;
        for (bool login : {true, false})
            for (int clients : clientCounts)
                Measure(login ? "Corvantis Login" : "Corvantis CompanyList x1", one.process.processId(), one.port, clients, login,
                        seconds, floor[clients]);
    }
    {
        Installation twelve;
        if (!twelve.Start(parser.value(binaryOption), 12, mobiles, versions.BaseURL(), config.path()))
            return 2;
        Run(twelve.port, mobiles, true, 2);  // every mobile logged in, as a CompanyList needs
        for (int clients : clientCounts)
            Measure("Corvantis CompanyList x12", twelve.process.processId(), twelve.port, clients, false, seconds, floor[clients]);
    }
    if (parser.isSet(journalLagOption))
        PrintJournalLag(callRecord.filePath(QStringLiteral("calls.txt")));
    return 0;
}
