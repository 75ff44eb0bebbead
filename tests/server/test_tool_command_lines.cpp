// The command lines a new user gets wrong, given to the commands, the scripts and the viewer
// benchmark: each answers with its exit status and a line that says what is wrong (then its
// usage), and starts nothing. The two programs started where there is no display say so.
#include "CommandRun.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {


}  // namespace

// Each test slot starts real programs or scripts with RunCommand and judges them only by what they
// return: exit status, standard error, standard output and the files left behind. m_home is one
// temporary folder shared by every row of every slot. It holds the settings store, the temporary
// and lock folders, the folders that must stay absent, and the per-row copies made by
// withoutDisplay. Because of that, a build or installation made by one row would also fail every
// later row that checks for it.
class ToolCommandLinesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // An environment of the test's own: its settings store, its temporary and lock folders, a build
    // folder that nothing has made (a script that started a build would make it), and no
    // display unless asked.
    QProcessEnvironment Environment() const
    {
        // Starting from the whole system environment keeps PATH and everything not named below, so
        // the scripts still find the shell, cmake, make and nproc. Only the variables inserted or
        // removed here differ from the caller's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The settings any command stores land under m_home, not in the user's own configuration.
        // This covers the credentials rows that run set with status 0.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("TMPDIR"), m_home.path());
        // Lock files go to the same temporary home, so they are removed with it when the test
        // ends.
        environment.insert(QStringLiteral("CORVANTIS_LOCK_DIR"), m_home.path());  // the user's own (0700)
        // BUILD_DIR names a folder nothing creates. commandLines treats its existence after a
        // scripts/ row as proof that the script began a build.
        environment.insert(QStringLiteral("BUILD_DIR"), BuildFolder());
        // Every row starts with no display variable at all. withoutDisplay puts DISPLAY or
        // QT_QPA_PLATFORM back only for the rows that name one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }
    // Only a path; no step of the test creates it, so it exists only if a script under test made
    // it.
    QString BuildFolder() const { return m_home.path() + QStringLiteral("/never-built"); }
    // A folder above the installation the demo rows name: a demo that went on would make it.
    QString NeverInstalled() const { return m_home.path() + QStringLiteral("/never-installed"); }

    // Maps the exact, case-sensitive names used in the rows to binary paths the build supplies as
    // macros. "Corvantis" and "corvantis-demo" are therefore different entries. Any other name is
    // read as a path relative to the source folder.
    static QString Program(const QString& name)
    {
        if (name == QStringLiteral("corvantis-mobile"))
            return QStringLiteral(CORVANTIS_MOBILE_BINARY);
        if (name == QStringLiteral("corvantis-request"))
            return QStringLiteral(CORVANTIS_REQUEST_BINARY);
        if (name == QStringLiteral("corvantis-credentials"))
            return QStringLiteral(CORVANTIS_CREDENTIALS_BINARY);
        if (name == QStringLiteral("corvantis-sql"))
            return QStringLiteral(CORVANTIS_SQL_BINARY);
        if (name == QStringLiteral("corvantis-demo"))
            return QStringLiteral(CORVANTIS_DEMO_BINARY);
        if (name == QStringLiteral("lodrevin-bench-viewer"))
            return QStringLiteral(LODREVIN_BENCH_VIEWER_BINARY);
        if (name == QStringLiteral("Corvantis"))
            return QStringLiteral(CORVANTIS_BINARY);
        if (name == QStringLiteral("Lodrevin"))
            return QStringLiteral(LODREVIN_BINARY);
        // This fallback is how rows such as "scripts/run" resolve to the script in the source
        // tree.
        return QStringLiteral(CORVANTIS_SOURCE_DIR) + QLatin1Char('/') + name;  // scripts/...
    }

private slots:
    // Every environment path is built on m_home, so without a valid temporary folder no row could
    // run meaningfully.
    void initTestCase() { QVERIFY(m_home.isValid()); }

    // Builds one row per wrong or borderline command line. The statuses these rows expect are 0
    // for help and success, 64 for a wrong command line, 2 for a named folder or password that
    // cannot be used, and 1 for a statement the database refuses.
    void commandLines_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("firstLine");  // the first line of standard error ("" when none, "*" not compared)
        // An empty output text is contained in any text. Rows that pass QString() here therefore
        // check only the status and the first line.
        QTest::addColumn<QString>("output");     // text that standard output and error together hold
        // A path under m_home that nothing creates, so each folder row sees it absent.
        const QString missing = m_home.path() + QStringLiteral("/no-such-folder");
        const QString mobile = QStringLiteral("corvantis-mobile");
        const QString request = QStringLiteral("corvantis-request");
        const QString credentials = QStringLiteral("corvantis-credentials");
        const QString sql = QStringLiteral("corvantis-sql");
        const QString viewer = QStringLiteral("lodrevin-bench-viewer");
        // Rows that pass none give the program no bytes on standard input. That is how the "-"
        // rows below meet empty input.
        const QByteArray none;
        // The output column is matched with contains, so this only checks that a usage text
        // follows, not its wording.
        const QString usage = QStringLiteral("Usage: ");
        const QString login = QStringLiteral(R"({"Action":"Login"})");
        // The same line answers both a missing request and a second one, so "no request" and "two
        // requests" share it.
        const QString oneRequest = QStringLiteral("Give the request as one argument (quote it), or \"-\" to read it from standard input.");

        // corvantis-mobile: a wrong command line has a status of its own, a line and the help.
        QTest::newRow("mobile: help") << mobile << QStringList{QStringLiteral("--help")} << none << 0 << QString() << usage;
        // The refused option is quoted without its leading dashes: "--mobil" is named as 'mobil'.
        QTest::newRow("mobile: unknown option")
            << mobile << QStringList{QStringLiteral("--mobil"), QStringLiteral("1"), login} << none << 64
            << QStringLiteral("Unknown option 'mobil'.") << usage;
        // Only --mobile and its value are given, so there is no request word at all.
        QTest::newRow("mobile: no request") << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1")} << none << 64
                                            << oneRequest
                                            << usage;
        QTest::newRow("mobile: two requests") << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), login, login}
                                              << none << 64
                                              << oneRequest
                                              << usage;
        // A request without --mobile is a wrong command line too: status 64 and the usage.
        QTest::newRow("mobile: no --mobile") << mobile << QStringList{login} << none << 64
                                             << QStringLiteral("--mobile is needed: the mobile number the request comes from.") << usage;
        // A port that is not a number is refused with the allowed range, 1 to 65535, and the text
        // as given.
        QTest::newRow("mobile: port not a number")
            << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), QStringLiteral("--port"), QStringLiteral("abc"), login}
            << none << 64 << QStringLiteral("--port must be a number from 1 to 65535: abc") << usage;
        // 0 is refused because the time-out must be above 0, with 86400 as the upper bound. The
        // loop below expects the same line for other spellings.
        QTest::newRow("mobile: time-out not a number")
            << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), QStringLiteral("--timeout"), QStringLiteral("0"), login}
            << none << 64 << QStringLiteral("--timeout must be a number of seconds above 0 and at most 86400: 0") << usage;
        // A time-out that is no finite number is refused as "0" is, whatever its spelling.
        for (const char* seconds : {"nan", "NaN", "-nan", "+nan", "inf", "-inf", "+inf", "infinity", "1e999", "0x10"}) {
            // The expected line repeats each spelling unchanged. For example "1e999" must appear
            // as "...at most 86400: 1e999", not as a converted value.
            const QString value = QString::fromLatin1(seconds);
            // Each spelling becomes its own row, for example "mobile: time-out -inf", so a failure
            // names the spelling.
            QTest::newRow(qPrintable(QStringLiteral("mobile: time-out ") + value))
                << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), QStringLiteral("--timeout"), value, login}
                << none << 64 << QStringLiteral("--timeout must be a number of seconds above 0 and at most 86400: ") + value << usage;
        }
        // Text that does not parse as JSON is echoed after the message, here "hello".
        QTest::newRow("mobile: request no JSON") << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), QStringLiteral("hello")}
                                                 << none << 64 << QStringLiteral("The request is not JSON: hello") << usage;
        // Valid JSON that is not an object is refused with its own message. The array "[1]" is
        // echoed.
        QTest::newRow("mobile: request no object") << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), QStringLiteral("[1]")}
                                                   << none << 64 << QStringLiteral("The request must be a JSON object: [1]") << usage;
        // "-" with empty input reads an empty request, so the expected line ends right after
        // "JSON: ".
        QTest::newRow("mobile: empty standard input")
            << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), QStringLiteral("-")} << none << 64
            << QStringLiteral("The request is not JSON: ") << usage;
        // Standard input is read in the encoding its byte-order mark says.
        QTest::newRow("mobile: UTF-16 standard input")
            << mobile << QStringList{QStringLiteral("--mobile"), QStringLiteral("1"), QStringLiteral("-")}
            << QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(QStringLiteral("[\"\u00e9\"]\r\n")))
            << 64 << QStringLiteral("The request must be a JSON object: [\"\u00e9\"]") << usage;

        // corvantis-request: a wrong command line, and a folder that is not there.
        QTest::newRow("request: unknown option") << request << QStringList{QStringLiteral("--folde"), missing, login} << none << 64
                                                 << QStringLiteral("Unknown option 'folde'.") << usage;
        // Here the second request word is refused with corvantis-request's own wording ("or on
        // standard input"), which differs from the mobile line.
        QTest::newRow("request: two requests") << request << QStringList{login, login} << none << 64
                                               << QStringLiteral("Give the request as one argument (quote it), or on standard input.")
                                               << usage;
        // A folder that does not exist is not a wrong command line. The status is 2, and the empty
        // output column leaves the rest of the output unchecked.
        QTest::newRow("request: missing folder") << request << QStringList{QStringLiteral("--folder"), missing, login} << none << 2
                                                 << QStringLiteral("No such installation folder: %1").arg(missing) << QString();
        // An empty --folder value is a command-line mistake: status 64 with the usage, unlike the
        // missing folder above with status 2.
        QTest::newRow("request: empty folder name") << request << QStringList{QStringLiteral("--folder"), QString(), login} << none << 64
                                                    << QStringLiteral("--folder was given an empty folder name.") << usage;
        // m_home exists but holds no TessarinMobileClientSettings.json, so it is refused with
        // status 2 and the folder named.
        QTest::newRow("request: folder without an installation")
            << request << QStringList{QStringLiteral("--folder"), m_home.path(), login} << none << 2
            << QStringLiteral("Not an installation folder (no TessarinMobileClientSettings.json in it): %1").arg(m_home.path()) << QString();

        // corvantis-credentials: a password read from standard input that is empty is refused.
        const QStringList server = {QStringLiteral("set"), QStringLiteral("--server"), QStringLiteral("db1"), QStringLiteral("--user"),
                                    QStringLiteral("sa")};
        // The same refusal serves both empty-input rows below.
        const QString emptyRead = QStringLiteral(
            "The password read from standard input is empty; nothing was stored (an empty password is given as --password '').");
        // No bytes on standard input gives an empty password, which is refused with status 2 and
        // nothing stored.
        QTest::newRow("credentials: password from empty input")
            << credentials << (server + QStringList{QStringLiteral("--password"), QStringLiteral("-")}) << none << 2 << emptyRead << QString();
        // Only the first line is the password. An empty first line is refused even though "second"
        // follows it.
        QTest::newRow("credentials: password from an empty line")
            << credentials << (server + QStringList{QStringLiteral("--password"), QStringLiteral("-")}) << QByteArray("\nsecond\n") << 2
            << emptyRead << QString();
        // An empty password given directly as an argument is accepted and stored, in contrast to
        // an empty one read from input.
        QTest::newRow("credentials: empty password given")
            << credentials << (server + QStringList{QStringLiteral("--password"), QString()}) << none << 0 << QString()
            << QStringLiteral("Stored the credentials");
        // The line end after "secret" is not part of what is stored: the command succeeds with
        // status 0.
        QTest::newRow("credentials: password from input")
            << credentials << (server + QStringList{QStringLiteral("--password"), QStringLiteral("-")}) << QByteArray("secret\n") << 0
            << QString() << QStringLiteral("Stored the credentials");
        // One command at a time: a word after it is refused before anything is shown, stored or removed.
        for (const QStringList& words : {QStringList{QStringLiteral("show"), QStringLiteral("clear")},
                                         QStringList{QStringLiteral("clear"), QStringLiteral("show")},
                                         QStringList{QStringLiteral("set"), QStringLiteral("--server"), QStringLiteral("db1"), QStringLiteral("clear")}}) {
            // Row names join the words, for example "credentials: clear show". The message names
            // words.last(), the word after the command.
            QTest::newRow(qPrintable(QStringLiteral("credentials: ") + words.join(QLatin1Char(' '))))
                << credentials << words << none << 64
                << QStringLiteral("One command at a time (set, show or clear); a word too many: %1").arg(words.last()) << usage;
        }
        // The show command refuses an unknown option the same way, naming it without dashes.
        QTest::newRow("credentials: unknown option") << credentials << QStringList{QStringLiteral("show"), QStringLiteral("--revael")} << none
                                                     << 64 << QStringLiteral("Unknown option 'revael'.") << usage;

        // corvantis-sql: a wrong command line as the other commands answer it; a statement the
        // database refuses keeps its own status (1).
        const QString noDatabase = QStringLiteral("--server or --connection is required.");
        // One statement shared by the sql rows that need a valid statement word.
        const QString select = QStringLiteral("SELECT 1");
        // --help answers with status 0 and nothing on standard error.
        QTest::newRow("sql: help") << sql << QStringList{QStringLiteral("--help")} << none << 0 << QString() << usage;
        // As with the other commands, the unknown option is named without dashes.
        QTest::newRow("sql: unknown option") << sql << QStringList{QStringLiteral("--bogus"), select} << none << 64
                                             << QStringLiteral("Unknown option 'bogus'.") << usage;
        // --server as the last word has no value. The message quotes the option with its dashes.
        QTest::newRow("sql: option without its value") << sql << QStringList{QStringLiteral("--server")} << none << 64
                                                       << QStringLiteral("Missing value after '--server'.") << usage;
        // --database alone does not name a server, so the statement is refused before any
        // connection.
        QTest::newRow("sql: no database named") << sql << QStringList{QStringLiteral("--database"), QStringLiteral("x"), select} << none
                                                << 64 << noDatabase << usage;
        // An empty --server value counts as no server at all and gets the same line.
        QTest::newRow("sql: empty server name") << sql << QStringList{QStringLiteral("--server"), QString(), select} << none << 64
                                                << noDatabase << usage;
        // A statement of only blanks counts as no statement, even though a server is named.
        QTest::newRow("sql: empty statement")
            << sql << QStringList{QStringLiteral("--server"), QStringLiteral("sqlite:") + missing, QStringLiteral(" ")} << none << 64
            << QStringLiteral("No statement given.") << usage;
        // Without a statement word, the statement comes from standard input. Here that input is
        // empty, so the answer matches the blank statement above.
        QTest::newRow("sql: empty standard input") << sql << QStringList{QStringLiteral("--server"), QStringLiteral("sqlite:") + missing}
                                                   << none << 64 << QStringLiteral("No statement given.") << usage;
        // The command line is valid, so the failure comes from the database and keeps status 1.
        // The message, with its number, is compared exactly.
        QTest::newRow("sql: folder without a database")
            << sql << QStringList{QStringLiteral("--server"), QStringLiteral("sqlite:") + missing, select} << none << 1
            << QStringLiteral("Error -2147467259-[SQLite] The database folder \"%1\" does not exist.").arg(missing)
            << QString();

        // corvantis-demo: a wrong command line as the other commands answer it, and no
        // installation is made.
        const QString demo = QStringLiteral("corvantis-demo");
        // Every demo row that names --install points below NeverInstalled(). commandLines then
        // checks that folder was never created.
        const QStringList install = {QStringLiteral("--install"), NeverInstalled() + QStringLiteral("/CALDERWICK/Corvantis")};
        // --help after a valid --install still only prints the usage and exits 0.
        QTest::newRow("demo: help") << demo << (install + QStringList{QStringLiteral("--help")}) << none << 0 << QString() << usage;
        // A near-miss option name is refused like any unknown one, before anything is installed.
        QTest::newRow("demo: unknown option") << demo << (install + QStringList{QStringLiteral("--force-credential")}) << none << 64
                                              << QStringLiteral("Unknown option 'force-credential'.") << usage;
        // --install as the last word has no value.
        QTest::newRow("demo: option without its value") << demo << QStringList{QStringLiteral("--install")} << none << 64
                                                        << QStringLiteral("Missing value after '--install'.") << usage;
        // A switch given a value with "=" is refused, naming the switch without its value.
        QTest::newRow("demo: value to a switch") << demo << (install + QStringList{QStringLiteral("--force-credentials=yes")}) << none
                                                 << 64 << QStringLiteral("Unexpected value after '--force-credentials'.") << usage;
        // A bare word is refused and listed after "Unexpected arguments:".
        QTest::newRow("demo: an argument") << demo << (install + QStringList{QStringLiteral("now")}) << none << 64
                                           << QStringLiteral("Unexpected arguments: now") << usage;
        // An empty install folder is a command-line mistake, not an attempt to install.
        QTest::newRow("demo: empty folder name") << demo << QStringList{QStringLiteral("--install"), QString()} << none << 64
                                                 << QStringLiteral("--install was given an empty folder name.") << usage;

        // The scripts: --help and an unknown option answer with the usage and start nothing.
        for (const QString& script : {QStringLiteral("scripts/run"), QStringLiteral("scripts/test"), QStringLiteral("scripts/build"),
                                     QStringLiteral("scripts/install-deps")}) {
            // The help must show "Usage: " followed by the script path exactly as given, for
            // example "Usage: scripts/build".
            QTest::newRow(qPrintable(script + QStringLiteral(": help")))
                << script << QStringList{QStringLiteral("--help")} << none << 0 << QString() << QStringLiteral("Usage: ") + script;
            // Unlike the programs, the scripts name the unknown option with its dashes.
            QTest::newRow(qPrintable(script + QStringLiteral(": unknown option")))
                << script << QStringList{QStringLiteral("--hlep")} << none << 64 << QStringLiteral("Unknown option: --hlep")
                << QStringLiteral("Usage: ") + script;
        }

        // The viewer benchmark: its usage, a wrong argument, and a run with no display.
        QTest::newRow("bench viewer: help") << viewer << QStringList{QStringLiteral("--help")} << none << 0 << QString() << usage;
        // The first argument is a row count. A word that is not a whole number above 0 gets status
        // 64 and the usage.
        QTest::newRow("bench viewer: rows not a number")
            << viewer << QStringList{QStringLiteral("many")} << none << 64 << QStringLiteral("The number of rows must be a whole number above 0: many")
            << usage;
        // With every display variable removed this run must still end with 0. Its output is judged
        // only by the text "Get Log Data", while the first error line is left uncompared.
        QTest::newRow("bench viewer: no display") << viewer << QStringList{QStringLiteral("20"), QStringLiteral("1")} << none << 0
                                                  << QStringLiteral("*")  // Qt's own notes of the offscreen platform
                                                  << QStringLiteral("Get Log Data");
    }

    // Runs one row. The working folder is m_home, so relative paths the program writes stay inside
    // the temporary home.
    void commandLines()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, firstLine);
        QFETCH(QString, output);
        // Program resolves the row's name, and Environment gives the shared test environment with
        // no display.
        const CommandRun run = RunCommand(Program(program), arguments, input, Environment(), m_home.path());
        // Output and error are joined, so a row's output text may appear on either stream.
        const QString all = run.out + run.err;
        // QVERIFY2 instead of QCOMPARE, so a wrong status prints everything the program said.
        QVERIFY2(run.exitCode == status, qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(all)));
        // An empty firstLine still compares: section of an empty error gives "", which equals
        // QString(). Only "*" skips the check.
        if (firstLine != QStringLiteral("*"))
            QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), firstLine);
        // On failure the whole combined output is printed.
        QVERIFY2(all.contains(output), qPrintable(all));
        // Checked after every script row. Since m_home is shared, a build folder left by one row
        // would fail each later script row as well.
        if (program.startsWith(QStringLiteral("scripts/")))
            QVERIFY2(!QFileInfo::exists(BuildFolder()), "the script started a build");
        // Any installation below NeverInstalled() fails this and every later demo row.
        if (program == QStringLiteral("corvantis-demo"))
            QVERIFY2(!QFileInfo::exists(NeverInstalled()), "the demo made an installation");
    }

    // scripts/build builds as many files at a time as -j (--jobs) or CMAKE_BUILD_PARALLEL_LEVEL
    // says, the option first, and on every core otherwise; a number of jobs that is no whole number
    // above 0 gets a line that says so, the usage and 64, and nothing is configured or built. The
    // script runs from a copy beside a project of one target, which writes down the flags that
    // make was given.
    void buildJobs_data()
    {
        // Each row gives the script's arguments, an optional CMAKE_BUILD_PARALLEL_LEVEL value, the
        // -j count make must have run with (0 meaning every core, -1 meaning refused) and, for
        // refused rows, the first error line.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("level");      // CMAKE_BUILD_PARALLEL_LEVEL ("" not set)
        QTest::addColumn<int>("jobs");           // what make ran with: 0 every core (nproc), -1 refused
        QTest::addColumn<QString>("firstLine");  // of standard error, when refused
        const QString j = QStringLiteral("-j");
        const QString jobs = QStringLiteral("--jobs");
        // No option and no environment value leaves the count to the number of cores. buildJobs
        // asks nproc for it.
        QTest::newRow("every core") << QStringList() << QString() << 0 << QString();
        QTest::newRow("-j 3") << QStringList{j, QStringLiteral("3")} << QString() << 3 << QString();
        QTest::newRow("-j3") << QStringList{QStringLiteral("-j3")} << QString() << 3 << QString();
        QTest::newRow("--jobs 2") << QStringList{jobs, QStringLiteral("2")} << QString() << 2 << QString();
        QTest::newRow("--jobs=2") << QStringList{QStringLiteral("--jobs=2")} << QString() << 2 << QString();
        QTest::newRow("environment") << QStringList() << QStringLiteral("5") << 5 << QString();
        // The option wins over the environment: 3 is used, not 5.
        QTest::newRow("option before environment") << QStringList{j, QStringLiteral("3")} << QStringLiteral("5") << 3 << QString();
        // When the option is given, a bad environment value is never checked. The row succeeds
        // with 2.
        QTest::newRow("option, environment no number") << QStringList{j, QStringLiteral("2")} << QStringLiteral("many") << 2 << QString();
        // -j as the last word has no count.
        QTest::newRow("-j without a number") << QStringList{j} << QString() << -1 << QStringLiteral("-j needs a number of jobs");
        // The word after -j is taken as its value even when it looks like an option, then refused
        // as a count.
        QTest::newRow("-j followed by an option") << QStringList{j, QStringLiteral("--help")} << QString() << -1
                                                  << QStringLiteral("-j must be a whole number above 0: --help");
        QTest::newRow("-j 0") << QStringList{j, QStringLiteral("0")} << QString() << -1
                              << QStringLiteral("-j must be a whole number above 0: 0");
        QTest::newRow("-j -2") << QStringList{j, QStringLiteral("-2")} << QString() << -1
                               << QStringLiteral("-j must be a whole number above 0: -2");
        // The attached form -jx is refused with just "x" echoed.
        QTest::newRow("-jx") << QStringList{QStringLiteral("-jx")} << QString() << -1
                             << QStringLiteral("-j must be a whole number above 0: x");
        QTest::newRow("--jobs abc") << QStringList{jobs, QStringLiteral("abc")} << QString() << -1
                                    << QStringLiteral("--jobs must be a whole number above 0: abc");
        // An empty "=" value is refused, and the echoed value is empty.
        QTest::newRow("--jobs=") << QStringList{QStringLiteral("--jobs=")} << QString() << -1
                                 << QStringLiteral("--jobs must be a whole number above 0: ");
        // Without an option, the environment value is checked and refused by its own name.
        QTest::newRow("environment no number") << QStringList() << QStringLiteral("many") << -1
                                               << QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL must be a whole number above 0: many");
        QTest::newRow("environment 0") << QStringList() << QStringLiteral("0") << -1
                                       << QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL must be a whole number above 0: 0");
    }
    // Each row builds a fresh project, so earlier rows' build folders and make flags cannot leak
    // into it.
    void buildJobs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, level);
        QFETCH(int, jobs);
        QFETCH(QString, firstLine);
        QTemporaryDir project;
        QVERIFY(project.isValid());
        // The copy sits in a scripts folder of the project, mirroring the source tree, beside the
        // CMakeLists.txt written below.
        QVERIFY(QDir().mkpath(project.filePath(QStringLiteral("scripts"))));
        const QString script = project.filePath(QStringLiteral("scripts/build"));
        QVERIFY(QFile::copy(Program(QStringLiteral("scripts/build")), script));
        QFile lists(project.filePath(QStringLiteral("CMakeLists.txt")));
        QVERIFY(lists.open(QIODevice::WriteOnly));
        // A project with LANGUAGES NONE needs no compiler. Its one target, built by default (ALL),
        // runs sh with echo "$MAKEFLAGS" into makeflags.txt in the build folder. VERBATIM passes
        // the quotes through so the shell sees them. The -j word make runs with is looked for in
        // that file.
        lists.write("cmake_minimum_required(VERSION 3.16)\n"
                    "project(jobs NONE)\n"
                    "add_custom_target(flags ALL COMMAND sh -c \"echo \\\"$MAKEFLAGS\\\" > ${CMAKE_BINARY_DIR}/makeflags.txt\" VERBATIM)\n");
        lists.close();
        const QString build = project.filePath(QStringLiteral("build"));
        QProcessEnvironment environment = Environment();
        // The build folder lies inside the row's own project, so it goes away with the
        // QTemporaryDir.
        environment.insert(QStringLiteral("BUILD_DIR"), build);
        // The Unix Makefiles generator makes the build run through make, whose MAKEFLAGS the
        // target records.
        environment.insert(QStringLiteral("CMAKE_GENERATOR"), QStringLiteral("Unix Makefiles"));
        // Flags inherited from a calling make would otherwise appear in makeflags.txt next to the
        // script's own.
        environment.remove(QStringLiteral("MAKEFLAGS"));
        // Only rows with a level set it. A value from the caller's shell must not change the
        // expected count.
        environment.remove(QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"));
        if (!level.isEmpty())
            environment.insert(QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"), level);
        // No input is given, and the script runs from the project folder.
        const CommandRun run = RunCommand(script, arguments, {}, environment, project.path());
        // Refused rows stop here. They need status 64, the exact first line, the script's usage,
        // and no build folder, which shows nothing was configured.
        if (jobs < 0) {
            QVERIFY2(run.exitCode == 64, qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.out + run.err)));
            QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), firstLine);
            QVERIFY2(run.err.contains(QStringLiteral("Usage: scripts/build")), qPrintable(run.err));
            QVERIFY2(!QFileInfo::exists(build), "the script configured a build");
            return;
        }
        // Every remaining row must succeed before the flags file is read.
        QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.out + run.err)));
        // For "every core", the expected count is whatever nproc prints; for example "8\n" becomes
        // 8, so "-j8" is wanted.
        if (jobs == 0) {
            const CommandRun cores = RunCommand(QStringLiteral("nproc"), {});
            QCOMPARE(cores.exitCode, 0);
            jobs = cores.out.trimmed().toInt();
            QVERIFY(jobs > 0);
        }
        // The file exists only if make ran the flags target.
        QFile flags(build + QStringLiteral("/makeflags.txt"));
        QVERIFY2(flags.open(QIODevice::ReadOnly), "the build did not run its target");
        // simplified turns the trailing newline and any runs of spaces into single spaces, so
        // split yields the separate flags.
        const QList<QByteArray> words = flags.readAll().simplified().split(' ');
        // The whole word must match. For 3 the word "-j3" is wanted, and "-j30" would not count.
        const QByteArray wanted = "-j" + QByteArray::number(jobs);
        QVERIFY2(words.contains(wanted), qPrintable(QStringLiteral("make ran with %1, not %2")
                                                        .arg(QString::fromUtf8(words.join(' ')), QString::fromLatin1(wanted))));
    }

    // Corvantis or Lodrevin started without a display (as a newcomer starts them over ssh) ends
    // with status 1 and one line that says so and how to run the server without its window, not
    // with Qt's abort. A display named that cannot be opened is said too, after Qt's reasons. On
    // the offscreen platform the programs start: copied out of their folder, they say so.
    void withoutDisplay_data()
    {
        // Each row names the program, an optional DISPLAY and QT_QPA_PLATFORM, the expected final
        // error line, and whether standard error must hold nothing but that line.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("display");   // DISPLAY ("" not set)
        QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM ("" not set)
        QTest::addColumn<QString>("lastLine");  // the last line of standard error
        QTest::addColumn<bool>("oneLine");      // standard error holds that line only
        const QString server = QStringLiteral("Corvantis");
        const QString viewer = QStringLiteral("Lodrevin");
        const QString offscreen = QStringLiteral("offscreen");
        // The hint strings begin with a space. Each expected line is the program name, then the
        // reason, then the hint, joined without separators.
        const QString withoutWindow = QStringLiteral(" To run the server without its window: QT_QPA_PLATFORM=offscreen ./Corvantis, as scripts/run does.");
        const QString onDesktop = QStringLiteral(" It shows the request log in a window: run it on a desktop, or over ssh -X.");
        const QString noDisplay = QStringLiteral(" cannot show its window: there is no display (DISPLAY is not set).");
        // The line a copy started outside its installation folder gives once it gets past the
        // display. The rows where the program really starts expect it.
        const QString wrongFolder = QStringLiteral("Application must be in CALDERWICK\\Corvantis Folder.");
        // With no DISPLAY, standard error must be exactly the program's one line and a newline,
        // with nothing from Qt before it.
        QTest::newRow("server, no display") << server << QString() << QString() << server + noDisplay + withoutWindow << true;
        QTest::newRow("viewer, no display") << viewer << QString() << QString() << viewer + noDisplay + onDesktop << true;
        // A named display that cannot be opened: Qt writes its own reasons first, so only the last
        // line is compared.
        QTest::newRow("server, a display that cannot be opened")
            << server << QStringLiteral(":no-such-display") << QString()
            << server + QStringLiteral(" cannot show its window on the display :no-such-display.") + withoutWindow << false;
        QTest::newRow("viewer, a display that cannot be opened")
            << viewer << QStringLiteral(":no-such-display") << QString()
            << viewer + QStringLiteral(" cannot show its window on the display :no-such-display.") + onDesktop << false;
        // With the offscreen platform, the program starts and then refuses its folder. The check
        // is by contains, and no line may mention a display.
        QTest::newRow("server, offscreen") << server << QString() << offscreen << wrongFolder << false;
        QTest::newRow("viewer, offscreen") << viewer << QString() << offscreen << wrongFolder << false;
    }
    // Each row copies the binary into its own folder and runs it there. The program therefore
    // never runs from its installation.
    void withoutDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, lastLine);
        QFETCH(bool, oneLine);
        // A copy out of the installation folder: a start that gets past the display refuses the
        // folder, and touches nothing.
        const QString folder = m_home.path() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(QDir().mkpath(folder));
        // The copy keeps the program's own name, which the final folder listing expects.
        const QString copy = folder + QLatin1Char('/') + program;
        QVERIFY(QFile::copy(Program(program), copy));
        // Owner execute permission is added so the copy can be started whatever permissions the
        // copy received.
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
        QProcessEnvironment environment = Environment();
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // No arguments and no input. The working folder is the copy's folder, so any file the
        // program wrote there would show in the listing below.
        const CommandRun run = RunCommand(copy, {}, {}, environment, folder);
        // Every row, including the offscreen ones, must end with status 1.
        QVERIFY2(run.exitCode == 1, qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.out + run.err)));
        // Trimming drops the final newline, so lines.last() is the last written line rather than
        // an empty string.
        const QStringList lines = run.err.trimmed().split(QLatin1Char('\n'));
        // Three checks in order: the exact whole error for oneLine rows, the last line for rows
        // with a display named, and containment plus no "display" for the offscreen rows.
        if (oneLine)
            QCOMPARE(run.err, lastLine + QLatin1Char('\n'));
        else if (platform.isEmpty())
            QCOMPARE(lines.last(), lastLine);
        else
            QVERIFY2(run.err.contains(lastLine) && !run.err.contains(QStringLiteral("display")), qPrintable(run.err));
        // No row may print text containing "Reinstalling".
        QVERIFY2(!run.err.contains(QStringLiteral("Reinstalling")), qPrintable(run.err));
        // The folder must still hold only the copy: whatever the program did, it created no file
        // beside itself.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{program});
    }
};

// The test itself runs with no GUI and so needs no display, even though the programs it starts do.
QTEST_GUILESS_MAIN(ToolCommandLinesTest)
#include "test_tool_command_lines.moc"
