// Database files put in the place of those the running program has open, seen from outside: the
// request log's database swapped for a copy or another database while requests come (with a
// shell holding the file that was there, too), the viewer and the SQL command started
// meanwhile, and a company database restored, written in place or deleted.
#include "CommandRun.h"
#include "ServerTestSupport.h"
#include "SqliteShell.h"

#include "text/Ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <functional>

using namespace servertest;

namespace {

const QString kMobile1 = QStringLiteral("9000000001");
const QString kIMEI1 = QStringLiteral("IMEI-1");
// What the programs say of a file put in the place of one another program still has open.
const QString kHeldElsewhere = QStringLiteral("while another program still has the database file that was there before open");

// A CompanyList request whose row in the request log is told by its tag.
QString Tagged(const QString& tag)
{
    return QStringLiteral("{\"Action\":\"CompanyList\",\"MobileNo\":\"%1\",\"IMEINo\":\"%2\",\"UserID\":\"%3\","
                          "\"Password\":\"%4\",\"Tag\":\"%5\"}<EOF>")
        .arg(kMobile1, kIMEI1, kUserID, kPassword, tag);
}

// Sends the requests tagged `prefix` and a number from `first` up to `last`, ten together, each
// on its own connection. `whileAnswered` runs once, when the last ten are written and before
// their replies are read. What went wrong ("" when every reply has Status 1).
QString SendTagged(quint16 port, const QString& prefix, int first, int last, const std::function<void()>& whileAnswered = {})
{
    constexpr int kTogether = 10;
    for (int from = first; from < last; from += kTogether) {
        std::vector<std::unique_ptr<WireClient>> clients;
        for (int n = from; n < std::min(last, from + kTogether); ++n) {
            clients.push_back(std::make_unique<WireClient>());
            if (!clients.back()->Connect(port))
                return QStringLiteral("no connection for ") + prefix + QString::number(n);
            clients.back()->Write(platform::ansi::Encode(Tagged(prefix + QString::number(n))));
        }
        if (whileAnswered && from + kTogether >= last)
            whileAnswered();
        for (size_t k = 0; k < clients.size(); ++k) {
            const QString reply = clients[k]->ReadReply();
            if (Member(reply, QStringLiteral("Status")) != QStringLiteral("1"))
                return QStringLiteral("the reply to ") + prefix + QString::number(from + static_cast<int>(k)) + QStringLiteral(": ") + reply;
        }
    }
    return {};
}

// What a request-log database file holds, read with SQLite directly as a user's shell reads it:
// its integrity check, and how many rows each request's tag has.
struct LogFile {
    QString integrity;
    int rows = 0;
    QHash<QString, int> tags;
};

LogFile ReadLogFile(const QString& path)
{
    LogFile read;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        read.integrity = QStringLiteral("cannot be opened");
        sqlite3_close(db);
        return read;
    }
    sqlite3_stmt* st = nullptr;
    QStringList lines;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    read.integrity = lines.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : lines.join(QLatin1Char('\n'));
    static const QRegularExpression tag(QStringLiteral("\"Tag\":\"(\\w+)\""));
    if (sqlite3_prepare_v2(db, "SELECT RequestJSON FROM TessarinMobileLog", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++read.rows;
            const QRegularExpressionMatch match =
                tag.match(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            if (match.hasMatch())
                ++read.tags[match.captured(1)];
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return read;
}

// The tags `prefix`0 up to `count` that the file does not hold between `least` and `most` times
// ("" when each does).
QString TagsOutside(const LogFile& file, const QString& prefix, int count, int least, int most)
{
    QStringList wrong;
    for (int n = 0; n < count; ++n) {
        const int times = file.tags.value(prefix + QString::number(n));
        if (times < least || times > most)
            wrong << prefix + QString::number(n) + QLatin1Char('x') + QString::number(times);
    }
    return wrong.join(QLatin1Char(' '));
}

// Runs the sqlite3 shell on a file with one command; what it wrote, and its status.
CommandRun Shell(const QString& file, const QString& command)
{
    return RunCommand(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, command});
}

// Waits until every request written to the journal has moved into the table.
bool JournalEmptied(const Installation& installation)
{
    return QTest::qWaitFor([&] { return installation.JournalRecords().empty(); }, kPatienceMs);
}

bool Stopped(ListeningProgram& program)
{
    return StoppedGently(program.server);
}

// The program started and the mobile logged in, the requests a0-a9 in the table, and a copy of
// master.sqlite made then at `put`: "" when it all went so, otherwise what did not.
QString StartedWithACopy(ListeningProgram& program, const QString& versionBaseURL, const QString& put)
{
    if (!program.Start(versionBaseURL))
        return QStringLiteral("the program did not start: ") + program.server.Output();
    const Installation& installation = program.installation;
    if (Member(Exchange(program.port, LoginText(kMobile1, kIMEI1)), QStringLiteral("Status")) != QStringLiteral("1"))
        return QStringLiteral("the login was refused");
    if (const QString failed = SendTagged(program.port, QStringLiteral("a"), 0, 10); !failed.isEmpty())
        return failed;
    if (!JournalEmptied(installation))
        return QStringLiteral("the journal was not emptied: ") + LastLinesShort(installation.NewestLogText());
    const CommandRun made = Shell(installation.DataFolder() + QStringLiteral("/master.sqlite"), QStringLiteral("VACUUM INTO '%1'").arg(put));
    return made.exitCode == 0 ? QString() : QStringLiteral("the copy was not made: ") + made.err;
}

// The company list's IsBrn of a company in a CompanyList reply ("" when the reply does not list
// it).
QString IsBrnOf(const QString& reply, const QString& folder)
{
    QString json = reply;
    json.chop(json.endsWith(QStringLiteral("<EOF>")) ? 5 : 0);
    const QJsonArray data = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("Data")).toArray();
    for (const QJsonValue& company : data)
        if (company.toObject().value(QStringLiteral("FldNm")).toString() == folder)
            return company.toObject().value(QStringLiteral("IsBrn")).toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

}  // namespace

class ServerDatabaseFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<VersionServer> m_versions;

private slots:
    void initTestCase()
    {
        // The credentials each installation stores, in a store of this test's own: the account's
        // one is written by the tests that run beside this one.
        QVERIFY(m_home.isValid());
        IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_versions = std::make_unique<VersionServer>();
    }

    // master.sqlite replaced while requests come (rm, then a rename of the new file onto its
    // name, as a restore does): the file put there is taken with none of the old file's
    // write-ahead log, keeps what it held, and takes every request sent after it, once. A shell
    // that still has the old file open keeps the new one waiting (the requests wait in the
    // journal, and the text log says why) until it lets go. The README's way, the file deleted
    // and a copy put back once the server has said it has none, works as before.
    void logDatabaseReplaced_data()
    {
        QTest::addColumn<bool>("copy");    // the copy made earlier; otherwise an empty database
        QTest::addColumn<bool>("held");    // a shell has the old file open
        QTest::addColumn<bool>("waited");  // deleted, and put back once the server said it had none
        QTest::newRow("a copy swapped in") << true << false << false;
        QTest::newRow("a copy swapped in, a shell holding the old file") << true << true << false;
        QTest::newRow("an empty database swapped in") << false << false << false;
        QTest::newRow("deleted, a copy put back after the server said there is none") << true << false << true;
    }
    void logDatabaseReplaced()
    {
        QFETCH(bool, copy);
        QFETCH(bool, held);
        QFETCH(bool, waited);
        ListeningProgram program;
        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
        const Installation& installation = program.installation;
        const QString file = installation.DataFolder() + QStringLiteral("/master.sqlite");
        const auto logTail = [&] { return LastLinesShort(installation.NewestLogText()).toLocal8Bit(); };
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, kIMEI1)), QStringLiteral("Status")), QStringLiteral("1"));

        constexpr int kBefore = 50, kBetween = 300, kAfter = 50;
        QCOMPARE(SendTagged(program.port, QStringLiteral("a"), 0, kBefore), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QTemporaryDir aside;
        const QString put = aside.filePath(QStringLiteral("put.sqlite"));
        const CommandRun made = copy ? Shell(file, QStringLiteral("VACUUM INTO '%1'").arg(put))
                                     : Shell(put, QStringLiteral("PRAGMA user_version=0;"));
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        const LogFile putThere = ReadLogFile(put);
        QCOMPARE(TagsOutside(putThere, QStringLiteral("a"), kBefore, copy ? 1 : 0, copy ? 1 : 0), QString());

        // The swap comes while the last requests sent before it are being answered.
        SqliteShell shell;
        QString swapped;
        QCOMPARE(SendTagged(program.port, QStringLiteral("b"), 0, kBetween, [&] {
                     if (held && (!shell.Open(file) || shell.Ask(QStringLiteral("SELECT count(*) > 0 FROM TessarinMobileLog;")) != QStringLiteral("1")))
                         swapped = QStringLiteral("the shell does not read the old file");
                     if (!QFile::remove(file) || (!waited && !QFile::rename(put, file)))
                         swapped = QStringLiteral("the file cannot be replaced");
                 }),
                 QString());
        QCOMPARE(swapped, QString());
        if (waited) {
            QVERIFY2(program.server.WaitForLog(QStringLiteral("There is no database at")), logTail().constData());
            QVERIFY(QFile::rename(put, file));
        }
        QCOMPARE(SendTagged(program.port, QStringLiteral("c"), 0, kAfter), QString());
        if (held) {
            // Not taken while the shell has the old file open: the text log says why, the
            // requests wait in the journal, and the shell reads its file as before.
            QVERIFY2(program.server.WaitForLog(kHeldElsewhere), logTail().constData());
            QVERIFY(!installation.JournalRecords().empty());
            QCOMPARE(shell.Ask(QStringLiteral("SELECT count(*) > %1 FROM TessarinMobileLog;").arg(kBefore)), QStringLiteral("1"));
            QVERIFY(shell.Close());
        }
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QVERIFY(Stopped(program));

        const LogFile stored = ReadLogFile(file);
        QCOMPARE(stored.integrity, QStringLiteral("ok"));
        QCOMPARE(TagsOutside(stored, QStringLiteral("a"), kBefore, copy ? 1 : 0, copy ? 1 : 0), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("b"), kBetween, 0, 1), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("c"), kAfter, 1, 1), QString());
        QVERIFY2(!program.server.Output().contains(QStringLiteral("Message box: ")), qPrintable(program.server.Output()));
    }

    // The server stopped while a shell still has the file that was at master.sqlite open, in a
    // read that keeps the server's last changes from being moved into that file: what the file
    // left at the name (its -wal holding those changes, and its -shm) is set aside as the server
    // ends, under names of their own beside it. The file put there is then read as it is, by a
    // program of the user's and by the server started again, which takes the new requests.
    void stoppedWhileAShellHoldsTheOldFile()
    {
        ListeningProgram program;
        QTemporaryDir aside;
        const QString put = aside.filePath(QStringLiteral("put.sqlite"));
        QCOMPARE(StartedWithACopy(program, m_versions->BaseURL(), put), QString());
        const Installation& installation = program.installation;
        const QString file = installation.DataFolder() + QStringLiteral("/master.sqlite");
        const auto logTail = [&] { return LastLinesShort(installation.NewestLogText()).toLocal8Bit(); };

        SqliteShell shell;
        QVERIFY(shell.Open(file));
        QCOMPARE(shell.Ask(QStringLiteral("BEGIN; SELECT count(*) > 0 FROM TessarinMobileLog;")), QStringLiteral("1"));
        QCOMPARE(SendTagged(program.port, QStringLiteral("b"), 0, 10), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(put, file));
        QVERIFY(Stopped(program));
        QVERIFY(shell.Close());

        const QDir data(installation.DataFolder());
        const QStringList setAside = data.entryList({QStringLiteral("master.sqlite-*.replaced-2*")}, QDir::Files);
        QVERIFY2(setAside.size() == 2 && !data.exists(QStringLiteral("master.sqlite-wal")),
                 qPrintable(data.entryList(QDir::Files).join(QLatin1Char(' '))));
        LogFile stored = ReadLogFile(file);
        QCOMPARE(stored.integrity, QStringLiteral("ok"));
        QCOMPARE(TagsOutside(stored, QStringLiteral("a"), 10, 1, 1), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("b"), 10, 0, 0), QString());

        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, kIMEI1)), QStringLiteral("Status")), QStringLiteral("1"));
        QCOMPARE(SendTagged(program.port, QStringLiteral("c"), 0, 10), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QVERIFY(Stopped(program));
        stored = ReadLogFile(file);
        QCOMPARE(stored.integrity, QStringLiteral("ok"));
        QCOMPARE(TagsOutside(stored, QStringLiteral("a"), 10, 1, 1), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("c"), 10, 1, 1), QString());
        // Nothing more is set aside by a stop with nothing replaced.
        QCOMPARE(data.entryList({QStringLiteral("master.sqlite-*.*")}, QDir::Files), setAside);
        QVERIFY2(!program.server.Output().contains(QStringLiteral("Message box: ")), qPrintable(program.server.Output()));
    }

    // The server killed outright (kill -9; a power loss ends it so too) after master.sqlite was
    // replaced by a copy made earlier (rm, then a rename onto its name), before its next
    // request-log move: the old file's write-ahead log, holding the rows that came after the
    // copy, is still at the name. The next start opens the copy without it: the copy's rows and
    // no more, whole, and the log set aside beside it (kept, under a name of its own), which the
    // program says. So too when the viewer is the first program started. A shell that still has
    // the old file open at the start keeps the copy waiting until it lets go, as while the server
    // runs.
    void killedWithTheOldFilesLogAtTheName_data()
    {
        QTest::addColumn<bool>("held");    // a shell has the old file open through the kill and the start
        QTest::addColumn<bool>("viewer");  // the viewer is started first
        QTest::newRow("killed after the swap") << false << false;
        QTest::newRow("killed after the swap, the viewer started first") << false << true;
        QTest::newRow("killed after the swap, a shell holding the old file") << true << false;
    }
    void killedWithTheOldFilesLogAtTheName()
    {
        QFETCH(bool, held);
        QFETCH(bool, viewer);
        ListeningProgram program;
        QTemporaryDir aside;
        const QString put = aside.filePath(QStringLiteral("put.sqlite"));
        QCOMPARE(StartedWithACopy(program, m_versions->BaseURL(), put), QString());
        Installation& installation = program.installation;
        const QString file = installation.DataFolder() + QStringLiteral("/master.sqlite");
        const QString wal = file + QStringLiteral("-wal");
        const auto logTail = [&] { return LastLinesShort(installation.NewestLogText()).toLocal8Bit(); };
        const int copied = ReadLogFile(put).rows;
        QVERIFY(copied > 0);

        SqliteShell shell;
        if (held) {
            QVERIFY(shell.Open(file));
            QCOMPARE(shell.Ask(QStringLiteral("SELECT count(*) > 0 FROM TessarinMobileLog;")), QStringLiteral("1"));
        }
        constexpr int kBetween = 300;
        QCOMPARE(SendTagged(program.port, QStringLiteral("b"), 0, kBetween), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(put, file));
        program.server.Kill();
        QCOMPARE(program.server.Process().exitStatus(), QProcess::CrashExit);
        const qint64 walSize = QFileInfo(wal).size();
        QVERIFY2(walSize > 0, "the old file's write-ahead log is not at the name after the kill");

        const QDir data(installation.DataFolder());
        const QString setAsideFiles = QStringLiteral("master.sqlite-*.replaced-2*");
        if (held) {
            // Nothing is moved while the shell uses what the old file left: the start is refused
            // and says why, and the shell reads its file as before.
            QVERIFY2(!program.Start(m_versions->BaseURL()), "the program started on the copy while the shell had the old file open");
            QVERIFY2(program.server.Output().contains(kHeldElsewhere), qPrintable(program.server.Output()));
            QCOMPARE(data.entryList({setAsideFiles}, QDir::Files), QStringList());
            QCOMPARE(shell.Ask(QStringLiteral("SELECT count(*) > %1 FROM TessarinMobileLog;").arg(copied)), QStringLiteral("1"));
            QVERIFY(shell.Close());
        }
        ServerProcess first(installation, QStringLiteral(LODREVIN_BINARY), QStringLiteral("Lodrevin"));
        ServerProcess& setting = viewer ? first : program.server;
        if (viewer) {
            QVERIFY(first.Start(m_versions->BaseURL()));
            (void)QTest::qWaitFor([&] { return first.Output().contains(QStringLiteral("is set aside as"))
                                               || first.Process().state() == QProcess::NotRunning; }, kPatienceMs);
            QVERIFY2(first.Output().contains(QStringLiteral("is set aside as")) && first.Process().state() == QProcess::Running,
                     qPrintable(first.Output()));
            QVERIFY2(StoppedGently(first), qPrintable(first.Output()));
        }
        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
        // A request answered now lands in the copy.
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, kIMEI1)), QStringLiteral("Status")), QStringLiteral("1"));
        QCOMPARE(SendTagged(program.port, QStringLiteral("c"), 0, 1), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QVERIFY(Stopped(program));

        const LogFile stored = ReadLogFile(file);
        QCOMPARE(stored.integrity, QStringLiteral("ok"));
        QCOMPARE(TagsOutside(stored, QStringLiteral("a"), 10, 1, 1), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("b"), kBetween, 0, 0), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("c"), 1, 1, 1), QString());
        QCOMPARE(stored.rows, copied + 2);  // the login and c0
        // The old file's log is kept whole beside the copy, and the program said where.
        const QStringList setAside = data.entryList({setAsideFiles}, QDir::Files, QDir::Name);
        QVERIFY2(setAside.size() == 2, qPrintable(data.entryList(QDir::Files).join(QLatin1Char(' '))));
        const QString walAside = data.filePath(setAside.value(1));
        QVERIFY2(walAside.startsWith(wal + QStringLiteral(".replaced-")), qPrintable(walAside));
        if (!held)
            QCOMPARE(QFileInfo(walAside).size(), walSize);
        const QString said = QStringLiteral("\"%1\", left by the database file that was at \"%2\" before, is set aside as \"%3\".")
                                 .arg(wal, file, walAside);
        QVERIFY2(setting.Output().contains(said), qPrintable(setting.Output()));
        if (!held)
            QVERIFY2(!setting.Output().contains(QStringLiteral("Message box: ")), qPrintable(setting.Output()));
    }

    // What a kill -9 leaves is still read at the next start: the write-ahead log at the name is
    // the file's own, and the rows only it holds are the file's. So too after the file was
    // replaced while the server was stopped (nothing left at the name then), and when the whole
    // folder is restored from a copy of it made after the kill.
    void ownLogReadAfterAKill_data()
    {
        QTest::addColumn<bool>("swappedWhileStopped");
        QTest::addColumn<bool>("folderCopied");
        QTest::newRow("killed") << false << false;
        QTest::newRow("killed, the file replaced by a copy before, while the server was stopped") << true << false;
        QTest::newRow("killed, the folder restored from a copy of it") << false << true;
    }
    void ownLogReadAfterAKill()
    {
        QFETCH(bool, swappedWhileStopped);
        QFETCH(bool, folderCopied);
        ListeningProgram program;
        QTemporaryDir aside;
        const QString put = aside.filePath(QStringLiteral("put.sqlite"));
        QCOMPARE(StartedWithACopy(program, m_versions->BaseURL(), put), QString());
        Installation& installation = program.installation;
        const QString file = installation.DataFolder() + QStringLiteral("/master.sqlite");
        const QString wal = file + QStringLiteral("-wal");
        const auto logTail = [&] { return LastLinesShort(installation.NewestLogText()).toLocal8Bit(); };
        const QDir data(installation.DataFolder());
        if (swappedWhileStopped) {
            QVERIFY(Stopped(program));
            QVERIFY2(!QFileInfo::exists(wal), "a write-ahead log is left after a stop");
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(put, file));
            QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
            QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, kIMEI1)), QStringLiteral("Status")), QStringLiteral("1"));
        }

        QCOMPARE(SendTagged(program.port, QStringLiteral("b"), 0, 20), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        program.server.Kill();
        QCOMPARE(program.server.Process().exitStatus(), QProcess::CrashExit);
        // The rows are in the log only: the file read without it has none of them.
        const QString alone = aside.filePath(QStringLiteral("alone.sqlite"));
        QVERIFY(QFile::copy(file, alone));
        QCOMPARE(TagsOutside(ReadLogFile(alone), QStringLiteral("b"), 20, 0, 0), QString());
        QVERIFY(QFileInfo(wal).size() > 0);
        if (folderCopied) {
            const QString killed = installation.DataFolder() + QStringLiteral("-killed");
            QVERIFY(QDir().rename(installation.DataFolder(), killed));
            QVERIFY(QDir().mkdir(installation.DataFolder()));
            for (const QString& name : QDir(killed).entryList(QDir::Files | QDir::Hidden))
                QVERIFY(QFile::copy(killed + QLatin1Char('/') + name, data.filePath(name)));
        }

        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, kIMEI1)), QStringLiteral("Status")), QStringLiteral("1"));
        QCOMPARE(SendTagged(program.port, QStringLiteral("c"), 0, 1), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QVERIFY(Stopped(program));
        const LogFile stored = ReadLogFile(file);
        QCOMPARE(stored.integrity, QStringLiteral("ok"));
        QCOMPARE(TagsOutside(stored, QStringLiteral("a"), 10, 1, 1), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("b"), 20, 1, 1), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("c"), 1, 1, 1), QString());
        QCOMPARE(data.entryList({QStringLiteral("master.sqlite-*.replaced-*")}, QDir::Files), QStringList());
        QVERIFY2(!program.server.Output().contains(QStringLiteral("set aside")), qPrintable(program.server.Output()));
    }

    // While the server still has the file that was at master.sqlite open, the viewer and the
    // SQL command do not read the file put there through the old one's write-ahead index: they
    // say why. Once the server has let go of the old file (its next requests), both read the
    // file put there as it is: the copy's rows and the new ones.
    void othersWaitForTheServerToLetGo()
    {
        ListeningProgram program;
        QTemporaryDir aside;
        const QString put = aside.filePath(QStringLiteral("put.sqlite"));
        QCOMPARE(StartedWithACopy(program, m_versions->BaseURL(), put), QString());
        Installation& installation = program.installation;
        const QString file = installation.DataFolder() + QStringLiteral("/master.sqlite");
        const auto logTail = [&] { return LastLinesShort(installation.NewestLogText()).toLocal8Bit(); };
        QCOMPARE(SendTagged(program.port, QStringLiteral("b"), 0, 10), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(put, file));

        const QStringList count = {QStringLiteral("--server"), QStringLiteral("sqlite:") + installation.DataFolder(),
                                   QStringLiteral("SELECT COUNT(*) FROM TessarinMobileLog")};
        const CommandRun refused = RunCommand(QStringLiteral(CORVANTIS_SQL_BINARY), count);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(kHeldElsewhere), qPrintable(refused.out + refused.err));
        ServerProcess viewer(installation, QStringLiteral(LODREVIN_BINARY), QStringLiteral("Lodrevin"));
        QVERIFY(viewer.Start(m_versions->BaseURL()));
        QVERIFY2(viewer.Process().waitForFinished(kPatienceMs), "the viewer started on the file put there");
        QCOMPARE(viewer.Process().exitCode(), 1);
        QVERIFY2(viewer.Output().contains(kHeldElsewhere), qPrintable(viewer.Output()));

        QCOMPARE(SendTagged(program.port, QStringLiteral("c"), 0, 10), QString());
        QVERIFY2(JournalEmptied(installation), logTail().constData());
        const CommandRun read = RunCommand(QStringLiteral(CORVANTIS_SQL_BINARY), count);
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1), QStringLiteral("21"));  // the login, a0-a9, c0-c9
        QVERIFY(Stopped(program));
        const LogFile stored = ReadLogFile(file);
        QCOMPARE(stored.integrity, QStringLiteral("ok"));
        QCOMPARE(TagsOutside(stored, QStringLiteral("a"), 10, 1, 1), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("b"), 10, 0, 0), QString());
        QCOMPARE(TagsOutside(stored, QStringLiteral("c"), 10, 1, 1), QString());
    }

    // A company database changed while the server runs is what the next request reads: a copy
    // restored in its place (rm, then rename), or the file written in place by another program;
    // a database deleted gives the failure of one that cannot be opened, and one put back is
    // read again. In either journal mode of the company file.
    void companyDatabaseChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("wal");
        for (const bool wal : {false, true}) {
            const char* mode = wal ? ", WAL mode" : ", rollback journal";
            QTest::addRow("restored from a copy%s", mode) << "restored" << wal;
            QTest::addRow("written in place%s", mode) << "written" << wal;
            QTest::addRow("deleted, then put back%s", mode) << "deleted" << wal;
        }
    }
    void companyDatabaseChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, wal);
        ListeningProgram program;
        const QString file = program.installation.DataFolder() + QLatin1Char('/') + kCompany + QStringLiteral(".sqlite");
        if (wal)
            QCOMPARE(Shell(file, QStringLiteral("PRAGMA journal_mode=WAL;")).out.trimmed(), QStringLiteral("wal"));
        QVERIFY2(program.Start(m_versions->BaseURL()), qPrintable(program.server.Output()));
        QCOMPARE(Member(Exchange(program.port, LoginText(kMobile1, kIMEI1)), QStringLiteral("Status")), QStringLiteral("1"));
        const auto companyList = [&] { return Exchange(program.port, RequestText(QStringLiteral("CompanyList"), kMobile1, kIMEI1)); };
        // The second request takes the connection the first one kept.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(IsBrnOf(companyList(), kCompany), QStringLiteral("false"));

        const QString branchRequired = QStringLiteral("UPDATE Company SET BranchRequired = 'True';");
        QTemporaryDir aside;
        const QString copy = aside.filePath(QStringLiteral("copy.sqlite"));
        if (change != QStringLiteral("written")) {
            QCOMPARE(Shell(file, QStringLiteral("VACUUM INTO '%1'").arg(copy)).exitCode, 0);
            QCOMPARE(Shell(copy, branchRequired).exitCode, 0);
            QVERIFY(QFile::remove(file));
        }
        if (change == QStringLiteral("written"))
            QCOMPARE(Shell(file, branchRequired).exitCode, 0);
        if (change == QStringLiteral("restored"))
            QVERIFY(QFile::rename(copy, file));
        if (change == QStringLiteral("deleted")) {
            const QString reply = companyList();
            QCOMPARE(Member(reply, QStringLiteral("Status")), QStringLiteral("0"));
            QVERIFY2(Member(reply, QStringLiteral("Message"))
                         .contains(QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(kCompany)),
                     qPrintable(reply));
            QVERIFY(QFile::rename(copy, file));
        }
        QCOMPARE(IsBrnOf(companyList(), kCompany), QStringLiteral("true"));
        QCOMPARE(IsBrnOf(companyList(), kCompany), QStringLiteral("true"));
        QVERIFY(Stopped(program));
        QCOMPARE(Shell(file, QStringLiteral("PRAGMA integrity_check;")).out.trimmed(), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(ServerDatabaseFilesTest)
#include "test_server_database_files.moc"
