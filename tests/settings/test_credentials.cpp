// The credentials command stores what clsSetup reads: run as a person runs it, then read back.
#include "CommandRun.h"
#include "CredentialNames.h"
#include "GeneralFunction.h"
#include "clsSetup.h"
#include "core/RuntimeError.h"
#include "database/SqliteBackend.h"
#include "store/UserSettings.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Expectations are written as plain text and compared in the encoded form the store and clsSetup's
// fields hold. The key and flag are those GeneralFunction::EncodeText is given here.
QString Encoded(const QString& text)
{
    return GeneralFunction::EncodeText(text, false, 173);
}

// Runs the credentials command built for the test with the given words and standard input bytes.
// The default empty input means a "-" password reads nothing.
CommandRun Command(const QStringList& arguments, const QByteArray& input = {})
{
    return RunCommand(QStringLiteral(CREDENTIALS_COMMAND), arguments, input);
}

// Reads one value straight from the store, outside clsSetup. The value name joins this machine's
// key with a suffix such as "PRIMARYSERVER". After clear, the tests expect it to compare equal to
// QString().
QString Stored(const QString& suffix)
{
    return platform::store::GetSetting(CredentialNames::kApplication, CredentialNames::kSection,
                                       CredentialNames::ValueName(CredentialNames::MachineKey(), suffix));
}
}  // namespace

// Every slot shares one settings store, in m_config, so each test that reads it first runs set or
// clear to put it in a known state. QtTest runs the slots in declaration order.
class TestCredentials : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Given to every clsSetup as its program folder. refusedValues also creates "dataЖ" inside it,
    // and several rows pass paths beneath it.
    QTemporaryDir m_program;

private slots:
    void initTestCase()
    {
        // Set before any test, so the store that Stored and clsSetup read lies in m_config. The
        // commands' values must be found in the same place for the checks to hold.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    // set --sqlite stores an embedded folder as the server and turns ODBC off. clsSetup then reads
    // those values back, with an empty user.
    void embeddedFolder()
    {
        QTemporaryDir data;
        // A valid, existing folder is required; a folder that is missing is refused instead (see
        // clearAndRefuse).
        const CommandRun run = Command({"set", "--sqlite", data.path()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Stored"), qPrintable(run.out + run.err));

        // The folder is stored with a "sqlite:" prefix as the server value itself.
        QCOMPARE(Stored("PRIMARYSERVER"), Encoded("sqlite:" + data.path()));
        QCOMPARE(Stored("ODBC"), Encoded("False"));

        clsSetup setup(m_program.path());
        QCOMPARE(setup.DB_ODBC, false);
        QCOMPARE(setup.DB_SERVER, Encoded("sqlite:" + data.path()));
        // With no login given, the user is stored as an encoded empty text.
        QCOMPARE(setup.DB_USERID, Encoded(""));
        // The log connection text uses the decoded server, with its "sqlite:" prefix, and leaves
        // User ID and Password empty.
        QCOMPARE(setup.GetLogConnectionString(),
                 "Provider=SQLOLEDB;Server=sqlite:" + data.path() + ";Database=master;User ID=;Password=;");
        // The stored folder takes the request log, once it has its database: none is made there.
        QVERIFY(!setup.CheckLogData());
        QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // Once the database exists, the same object finds the log data without being rebuilt.
        platform::db::CreateSqliteMaster(data.path());
        QVERIFY(setup.CheckLogData());
    }

    void sqlServer()
    {
        // The password comes from standard input as "-". Its trailing newline is not part of the
        // stored value.
        const CommandRun run = Command({"set", "--server", "db1\\TESSARIN,1433", "--user", "sa", "--password", "-", "--timeout", "30",
                                 "--secondary-server", "db2"},
                                "p;w}d=1\n");
        QCOMPARE(run.exitCode, 0);

        clsSetup setup(m_program.path());
        // The primary values are also copied into the plain DB_ fields; DB_TIMEOUT below equals
        // the primary 30.
        QCOMPARE(setup.DB_PRIMARYSERVER, Encoded("db1\\TESSARIN,1433"));
        QCOMPARE(setup.DB_PRIMARYUSERID, Encoded("sa"));
        QCOMPARE(setup.DB_PRIMARYPASSWORD, Encoded("p;w}d=1"));
        QCOMPARE(setup.DB_PRIMARYTIMEOUT, Encoded("30"));
        QCOMPARE(setup.DB_SECONDARYSERVER, Encoded("db2"));
        QCOMPARE(setup.DB_TIMEOUT, Encoded("30"));
        // A value holding ';' or '}' is wrapped in braces with each '}' doubled, so "p;w}d=1"
        // becomes "{p;w}}d=1}".
        QCOMPARE(setup.GetLogConnectionString(),
                 QStringLiteral("Provider=SQLOLEDB;Server=db1\\TESSARIN,1433;Database=master;User ID=sa;Password={p;w}}d=1};"));

        // show lines its labels up to one width. The password appears only as ***** in both the
        // value list and the connection text, unless --reveal is given.
        const CommandRun shown = Command({"show"});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.contains("PRIMARYSERVER:     db1\\TESSARIN,1433"), qPrintable(shown.out));
        QVERIFY(shown.out.contains("PRIMARYUSERID:     sa"));
        QVERIFY(shown.out.contains("PRIMARYPASSWORD:   *****"));
        QVERIFY(shown.out.contains("Password=*****;"));
        QVERIFY(!shown.out.contains("p;w}d"));
        QVERIFY(Command({"show", "--reveal"}).out.contains("PRIMARYPASSWORD:   p;w}d=1"));
    }

    // Each "-" takes the next line of standard input, in option order: primary, then secondary.
    void passwordsFromStandardInput_data()
    {
        // Each row gives the input bytes and the two passwords expected from its first and second
        // lines.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        // Spaces and semicolons inside a line belong to the password.
        QTest::newRow("two lines") << QByteArray("first secret\nsecond;secret\n") << "first secret" << "second;secret";
        // A CR before each LF is dropped, so Windows line ends give "p1" and "p2".
        QTest::newRow("CR LF") << QByteArray("p1\r\np2\r\n") << "p1" << "p2";
        // A last line without a line end is still read.
        QTest::newRow("no last line end") << QByteArray("p1\np2") << "p1" << "p2";
        // With only one line, the secondary "-" gets an empty password, and the command still
        // succeeds.
        QTest::newRow("one line only") << QByteArray("p1\n") << "p1" << "";
        // A UTF-8 byte-order mark before the first line is not part of the first password.
        QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBFp1\np2\n") << "p1" << "p2";
    }
    void passwordsFromStandardInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        // Both passwords are "-", read in option order: the first line for --password, the second
        // for --secondary-password.
        const CommandRun run = Command({"set", "--server", "db1", "--user", "sa", "--password", "-", "--secondary-server", "db2",
                                 "--secondary-password", "-"},
                                input);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        clsSetup setup(m_program.path());
        QCOMPARE(setup.DB_PRIMARYPASSWORD, Encoded(primary));
        QCOMPARE(setup.DB_SECONDARYPASSWORD, Encoded(secondary));
        // The plain DB_PASSWORD takes the primary's value.
        QCOMPARE(setup.DB_PASSWORD, Encoded(primary));
    }

    // Checks that clear removes the stored values, and that a folder that does not exist is a
    // runtime failure rather than a wrong command line.
    void clearAndRefuse()
    {
        // A value is stored first, so clear has something to remove.
        QCOMPARE(Command({"set", "--server", "db1"}).exitCode, 0);
        QCOMPARE(Command({"clear"}).exitCode, 0);
        clsSetup setup(m_program.path());
        // clear leaves both clsSetup's server and the raw stored value empty.
        QCOMPARE(setup.DB_SERVER, QString());
        QCOMPARE(Stored("PRIMARYSERVER"), QString());

        // A folder that is not there is no wrong command line: the command ran, and found none.
        const CommandRun missing = Command({"set", "--sqlite", m_program.path() + "/missing"});
        // Status 1, not the usage status 64, and the error is the exact single line naming the
        // folder.
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.err, "No such folder: " + m_program.path() + "/missing\n");
        // The refused set stored nothing, so the server stays empty from the clear above.
        QCOMPARE(Stored("PRIMARYSERVER"), QString());
    }

    // Each value is stored as the codes of its characters in Windows-1252. A value that cannot be
    // stored as it is (a character the code page lacks, a line of standard input that is no UTF-8)
    // is refused with a line that says so, and every value stored before is kept.
    void refusedValues_data()
    {
        // Each row gives the arguments, standard input and the exact error line expected for a
        // value that must not be stored.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");  // the line on standard error
        const QStringList server = {"set", "--server", "db9", "--user", "sa9"};
        // %2 is empty for password values, so the message never repeats part of a password. Other
        // fields name the first character that the code page lacks.
        const QString lacking = "The value of %1 holds a character that Windows-1252 lacks%2; nothing was stored.";
        QTest::newRow("password") << server + QStringList{"--password", "pЖ"} << QByteArray() << lacking.arg("--password", "");
        // A character outside the basic plane (a surrogate pair) is refused the same way.
        QTest::newRow("password, outside the basic plane") << server + QStringList{"--password", "p\U0001F600"} << QByteArray()
                                                           << lacking.arg("--password", "");
        QTest::newRow("server") << QStringList{"set", "--server", "dbЖ"} << QByteArray() << lacking.arg("--server", " (\"Ж\")");
        QTest::newRow("user") << QStringList{"set", "--server", "db9", "--user", "Ωmega"} << QByteArray()
                              << lacking.arg("--user", " (\"Ω\")");
        // Full-width digits are not ASCII digits, and the first one is named.
        QTest::newRow("time-out") << QStringList{"set", "--server", "db9", "--timeout", "３０"} << QByteArray()
                                  << lacking.arg("--timeout", " (\"３\")");
        // The en dash is in Windows-1252 and the check mark is not, so the check mark is named.
        // The named character is the first one lacking, not the first non-ASCII one.
        QTest::newRow("secondary server") << QStringList{"set", "--server", "db9", "--secondary-server", "db–2✓"} << QByteArray()
                                          << lacking.arg("--secondary-server", " (\"✓\")");
        QTest::newRow("secondary user") << QStringList{"set", "--server", "db9", "--secondary-user", "ŝa"} << QByteArray()
                                        << lacking.arg("--secondary-user", " (\"ŝ\")");
        QTest::newRow("secondary password") << QStringList{"set", "--server", "db9", "--secondary-password", "Ж"} << QByteArray()
                                            << lacking.arg("--secondary-password", "");
        // ½ is in the code page, so the first character lacking is the Ж after it.
        QTest::newRow("secondary time-out") << QStringList{"set", "--server", "db9", "--secondary-timeout", "1½½Ж"} << QByteArray()
                                            << lacking.arg("--secondary-timeout", " (\"Ж\")");
        // refusedValues creates this folder, so the refusal comes from the character rather than
        // from a missing folder.
        QTest::newRow("embedded folder") << QStringList{"set", "--sqlite", m_program.path() + "/dataЖ"} << QByteArray()
                                         << lacking.arg("--sqlite", " (\"Ж\")");
        // Control characters get their own message. For non-password fields, %2 gives the
        // character's code rather than the character.
        const QString control = "The value of %1 holds a control character%2, which cannot be stored; nothing was stored.";
        QTest::newRow("password with a tab") << server + QStringList{"--password", "a\tb"} << QByteArray() << control.arg("--password", "");
        QTest::newRow("server with a control character") << QStringList{"set", "--server", "db\x01"} << QByteArray()
                                                         << control.arg("--server", " (code 1)");
        // A tab inside a line read from standard input is refused like a typed one.
        QTest::newRow("password read with a tab") << server + QStringList{"--password", "-"} << QByteArray("a\tb\n")
                                                  << control.arg("--password", "");
        // The length 4 is given so the NUL byte stays in the input instead of ending the literal.
        QTest::newRow("password read with a NUL") << server + QStringList{"--password", "-"} << QByteArray("a\0b\n", 4)
                                                  << control.arg("--password", "");
        // Valid UTF-8 that holds a character the code page lacks gets the code-page message, not
        // the UTF-8 one.
        QTest::newRow("password read") << server + QStringList{"--password", "-"} << QByteArray("pЖ\n") << lacking.arg("--password", "");
        const QString notUtf8 = "The %1 read from standard input is not UTF-8 text; nothing was stored.";
        // Bytes that are not valid UTF-8 are refused as a whole line, naming which value was being
        // read.
        QTest::newRow("password read, no UTF-8") << server + QStringList{"--password", "-"} << QByteArray("p\xff\xfe\n")
                                                 << notUtf8.arg("password");
        // The byte for é in a single-byte code page is not valid UTF-8 here, so it is refused
        // rather than read as Windows-1252.
        QTest::newRow("password read, Windows-1252") << server + QStringList{"--password", "-"} << QByteArray("caf\xe9\n")
                                                     << notUtf8.arg("password");
        // The first line is fine, but the second is a lone lead byte, so the message names the
        // secondary password.
        QTest::newRow("secondary password read, no UTF-8")
            << server + QStringList{"--password", "-", "--secondary-password", "-"} << QByteArray("first\n\xc3\n")
            << notUtf8.arg("secondary password");
    }
    // Stores a full set of values, runs the refused command, then checks that the store and show
    // output did not change at all.
    void refusedValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        // mkpath also succeeds when the folder already exists, so every row can call it.
        QVERIFY(QDir(m_program.path()).mkpath("dataЖ"));
        // "old €" is valid in the code page, so before covers a non-Latin-1 character that must
        // survive each refusal.
        const QStringList before = {"set", "--server", "db1", "--user", "sa", "--password", "old secret", "--timeout", "30",
                                    "--secondary-server", "db2", "--secondary-user", "su", "--secondary-password", "old €",
                                    "--secondary-timeout", "15"};
        QCOMPARE(Command(before).exitCode, 0);
        const CommandRun shownBefore = Command({"show", "--reveal"});
        // Confirms that the euro sign was stored and shows back before the refusal is tried.
        QVERIFY2(shownBefore.out.contains("SECONDARYPASSWORD: old €"), qPrintable(shownBefore.out));

        const CommandRun refused = Command(arguments, input);
        // Refused values get status 2, not the usage status 64.
        QVERIFY2(refused.exitCode == 2, qPrintable(QStringLiteral("status %1: %2%3").arg(refused.exitCode).arg(refused.out, refused.err)));
        QCOMPARE(refused.err, message + "\n");
        // A refusal prints nothing on standard output, not even the usage.
        QCOMPARE(refused.out, QString());

        const CommandRun shownAfter = Command({"show", "--reveal"});
        QCOMPARE(shownAfter.exitCode, 0);
        // Identical show --reveal output proves every stored field, secondary ones included, was
        // kept.
        QCOMPARE(shownAfter.out, shownBefore.out);
        QCOMPARE(Stored("PRIMARYPASSWORD"), Encoded("old secret"));
    }

    // What the code page holds is stored as it is: its letters beyond Latin-1 too, typed or read
    // as UTF-8 from standard input.
    void codePageValues_data()
    {
        // Each row gives the arguments, standard input, and the server and password expected to be
        // stored.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        // €, Š, Œ, Ÿ and ™ lie outside Latin-1 but inside Windows-1252, so they must be stored
        // rather than refused.
        QTest::newRow("typed") << QStringList{"set", "--server", "dbé€Šÿ", "--user", "sa", "--password", "p€ŒŸ™ñ"} << QByteArray()
                               << "dbé€Šÿ" << "p€ŒŸ™ñ";
        // The bytes are UTF-8 for "café €" with a CR LF ending. The CR is dropped and the rest is
        // stored.
        QTest::newRow("read") << QStringList{"set", "--server", "db1", "--user", "sa", "--password", "-"}
                              << QByteArray("caf\xc3\xa9 \xe2\x82\xac\r\n") << "db1" << "café €";
    }
    void codePageValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, server);
        QFETCH(QString, password);
        const CommandRun run = Command(arguments, input);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QCOMPARE(Stored("PRIMARYSERVER"), Encoded(server));
        QCOMPARE(Stored("PRIMARYPASSWORD"), Encoded(password));
        const CommandRun shown = Command({"show", "--reveal"});
        // Each revealed value must be followed directly by its line end, so no trailing character
        // was added.
        QVERIFY2(shown.out.contains("PRIMARYSERVER:     " + server + "\n"), qPrintable(shown.out));
        QVERIFY2(shown.out.contains("PRIMARYPASSWORD:   " + password + "\n"), qPrintable(shown.out));
    }

    // A wrong command line is answered with one line saying what is wrong, the usage and the
    // usage status, before anything is shown, stored or removed.
    void wrongCommandLines_data()
    {
        // Each row gives the arguments and the first error line expected.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");  // the first line of standard error
        const QString tooMany = "One command at a time (set, show or clear); a word too many: %1";
        // An empty command line asks for a command, as does a line of options alone.
        QTest::newRow("no command") << QStringList{} << "Give a command: set, show or clear.";
        QTest::newRow("options only") << QStringList{"--server", "db9"} << "Give a command: set, show or clear.";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "Unknown command: frobnicate (set, show or clear).";
        // Commands are matched case-sensitively, so "CLEAR" is unknown.
        QTest::newRow("command in capitals") << QStringList{"CLEAR"} << "Unknown command: CLEAR (set, show or clear).";
        QTest::newRow("unknown option") << QStringList{"show", "--revael"} << "Unknown option 'revael'.";
        QTest::newRow("unknown option of clear") << QStringList{"clear", "--all"} << "Unknown option 'all'.";
        QTest::newRow("option without its value") << QStringList{"set", "--server"} << "Missing value after '--server'.";
        QTest::newRow("set without a server") << QStringList{"set", "--user", "sa9"} << "set needs either --server or --sqlite.";
        QTest::newRow("set with both") << QStringList{"set", "--server", "db9", "--sqlite", "/tmp"} << "set takes --server or --sqlite, not both.";
        // A server of only blanks counts as no name.
        QTest::newRow("set with an empty server") << QStringList{"set", "--server", " ", "--password", "x"} << "--server needs a name.";
        QTest::newRow("set with an empty folder") << QStringList{"set", "--sqlite", ""} << "--sqlite needs a folder.";
        QTest::newRow("clear show") << QStringList{"clear", "show"} << tooMany.arg("show");
        QTest::newRow("show clear") << QStringList{"show", "clear"} << tooMany.arg("clear");
        QTest::newRow("set then clear") << QStringList{"set", "--server", "db9", "clear"} << tooMany.arg("clear");
        // An option the command does not take is named, the first one given.
        const QString folder = m_program.path();
        // When several login options accompany --sqlite, the first one given is named. In the row
        // below, --password comes before --user.
        const QString noLogin = "set --sqlite does not take %1: the embedded database has no login.";
        QTest::newRow("set --sqlite with --user") << QStringList{"set", "--sqlite", folder, "--user", "sa"} << noLogin.arg("--user");
        QTest::newRow("set --sqlite with --password") << QStringList{"set", "--sqlite", folder, "--password", "-"} << noLogin.arg("--password");
        QTest::newRow("set --sqlite with a login")
            << QStringList{"set", "--password", "secret", "--sqlite", folder, "--user", "sa"} << noLogin.arg("--password");
        QTest::newRow("set with --reveal") << QStringList{"set", "--server", "db9", "--reveal"} << "set does not take --reveal.";
        QTest::newRow("clear with --sqlite") << QStringList{"clear", "--sqlite", "X"} << "clear does not take --sqlite.";
        // --reveal before the command is still checked against that command.
        QTest::newRow("clear with --reveal") << QStringList{"--reveal", "clear"} << "clear does not take --reveal.";
        QTest::newRow("show with --password") << QStringList{"show", "--password", "x"} << "show does not take --password.";
        QTest::newRow("show with --server") << QStringList{"show", "--reveal", "--server", "db9"} << "show does not take --server.";
    }
    // Every refused line must leave the stored values exactly as they were and print nothing on
    // standard output.
    void wrongCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        // Stores known values so the final comparison can detect any change.
        QCOMPARE(Command({"set", "--server", "db1", "--user", "sa", "--password", "x"}).exitCode, 0);
        const CommandRun shownBefore = Command({"show", "--reveal"});
        // A password line is available on standard input, so a refusal cannot come from empty
        // input. The check is that it happens before any reading.
        const CommandRun run = Command(arguments, "secret\n");
        QVERIFY2(run.exitCode == 64, qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.err)));
        QCOMPARE(run.err.section('\n', 0, 0), line);
        // From the third line on, standard error must start with the usage.
        QVERIFY2(run.err.section('\n', 2).startsWith("Usage: "), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(Command({"show", "--reveal"}).out, shownBefore.out);
    }

    // What is not a wrong command line goes on as before: the help, a command given with the
    // options it takes, options before the command.
    void rightCommandLines_data()
    {
        // Each row gives the arguments and the text standard output must begin with.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output");  // what standard output begins with
        QTest::newRow("help") << QStringList{"--help"} << "Usage: ";
        QTest::newRow("show") << QStringList{"show"} << "Store: ";
        QTest::newRow("show --reveal") << QStringList{"--reveal", "show"} << "Store: ";
        // Options before the command are accepted; the command word may come last.
        QTest::newRow("set, options first") << QStringList{"--server", "db2", "set"} << "Stored the credentials";
        QTest::newRow("clear") << QStringList{"clear"} << "Removed the credentials";
        // --sqlite accepts the time-out and every secondary option, just not a primary login.
        QTest::newRow("set --sqlite with what it takes")
            << QStringList{"set", "--sqlite", m_program.path(), "--timeout", "30", "--secondary-server", "db2", "--secondary-user", "sa",
                           "--secondary-password", "x", "--secondary-timeout", "15"}
            << "Stored the credentials";
        QTest::newRow("set --server with what it takes")
            << QStringList{"set", "--server", "db2", "--user", "sa", "--password", "x", "--timeout", "30", "--secondary-server", "db3",
                           "--secondary-user", "sa", "--secondary-password", "y", "--secondary-timeout", "15"}
            << "Stored the credentials";
    }
    void rightCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        const CommandRun run = Command(arguments);
        // Success means status 0 and nothing at all on standard error.
        QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.err)));
        QVERIFY2(run.out.startsWith(output), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }

    // With the ODBC flag set no credential is read, and a connection says why it cannot open.
    void odbcFlag()
    {
        // Stores a server login first, so the flag is shown to hide values that do exist.
        QCOMPARE(Command({"set", "--server", "db1", "--user", "sa", "--password", "x"}).exitCode, 0);
        const QString key = CredentialNames::MachineKey();
        // The ODBC value is written straight into the store in its encoded form, bypassing the
        // command.
        platform::store::SaveSetting("Tessarin", "ServerInfo", CredentialNames::ValueName(key, "ODBC"), Encoded("True"));
        clsSetup setup(m_program.path());
        QVERIFY(setup.DB_ODBC);
        // The password call still reports success, yet no server was read.
        QVERIFY(setup.GetSQLServerDatabasePassword());
        QCOMPARE(setup.DB_SERVER, QString());
        // Building a connection text must throw a RuntimeError whose description mentions ODBC.
        try {
            setup.GetLogConnectionString();
            QFAIL("a connection text without credentials");
        } catch (const platform::RuntimeError& e) {
            QVERIFY2(e.Description().contains("ODBC"), qPrintable(e.Description()));
        }
        QStringList messages;
        // The lambda collects only the message text from each Message signal, ignoring the other
        // arguments.
        connect(&setup, &clsSetup::Message, this,
                [&](const QString&, const QString&, qint32, const QString& text, qint32, qint32, bool*, bool) { messages << text; });
        // GetCompanyList fails with exactly one message, carrying its fixed prefix and the ODBC
        // reason.
        QVERIFY(!setup.GetCompanyList());
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith("Error while getting Company List.\r\nError "));
        QVERIFY(messages[0].contains("ODBC"));
        // A later set with --server turns the flag off again, which a fresh clsSetup confirms.
        QCOMPARE(Command({"set", "--server", "db1"}).exitCode, 0);
        QVERIFY(!clsSetup(m_program.path()).DB_ODBC);
    }

    // With no server name stored, the company list (the first thing both programs read) keeps
    // its message and number, and its description says what is missing and how to store it:
    // the commands it names, run as they read with their places filled, are taken.
    void noServerNameStored()
    {
        // The store is emptied so no server name exists.
        QCOMPARE(Command({"clear"}).exitCode, 0);
        clsSetup setup(m_program.path());
        QCOMPARE(setup.DB_SERVER, QString());
        QStringList messages;
        connect(&setup, &clsSetup::Message, this,
                [&](const QString&, const QString&, qint32, const QString& text, qint32, qint32, bool*, bool) { messages << text; });
        QVERIFY(!setup.GetCompanyList());
        QCOMPARE(messages.size(), 1);
        // The fixed prefix, with its number, must stay unchanged; only the description after it is
        // examined.
        const QString prefix = QStringLiteral("Error while getting Company List.\r\nError -2147467259-");
        QVERIFY2(messages[0].startsWith(prefix), qPrintable(messages[0]));
        const QString description = messages[0].mid(prefix.size());
        QVERIFY2(description.contains("No SQL Server name is stored"), qPrintable(description));
        // The description names the store's location in the platform's own path form.
        QVERIFY2(description.contains(QDir::toNativeSeparators(platform::store::Location(CredentialNames::kApplication))),
                 qPrintable(description));
        QVERIFY(!description.contains("DBNETLIB"));

        // Captures each "set ..." command that follows the command name. The match stops before
        // ',', ';', '(', ')' or a line end and may not end on a space, so trailing punctuation is
        // left out.
        const QRegularExpression commandPattern(QStringLiteral("corvantis-credentials (set [^,;()\\r\\n]*[^,;() \\r\\n])"));
        QStringList commands;
        for (auto it = commandPattern.globalMatch(description); it.hasNext();)
            commands << it.next().captured(1);
        // Exactly two commands must be offered.
        QCOMPARE(commands.size(), 2);
        QTemporaryDir data;
        for (QString command : commands) {
            // The placeholders are filled in, and none may remain, so each command runs exactly as
            // written in the message.
            command.replace("<host>", "db1").replace("<login>", "sa").replace("<folder>", data.path());
            QVERIFY2(!command.contains(u'<'), qPrintable(command));
            // The words are split on single spaces, and a "-" password reads "secret".
            const CommandRun run = Command(command.split(u' '), "secret\n");
            QVERIFY2(run.exitCode == 0, qPrintable(command + ": " + run.err));
        }
        // After both ran, the store holds the embedded folder's server value.
        QCOMPARE(Stored("PRIMARYSERVER"), Encoded("sqlite:" + data.path()));
        QVERIFY(!clsSetup(m_program.path()).DB_SERVER.isEmpty());
        // Leaves the store empty again once the check is done.
        QCOMPARE(Command({"clear"}).exitCode, 0);
    }

    // A stored value that does not decode does not stop the object; connections report it.
    void damagedValue()
    {
        // A plain server is stored first, so only the ODBC value is damaged below.
        QCOMPARE(Command({"set", "--server", "db1"}).exitCode, 0);
        const QString key = CredentialNames::MachineKey();
        // A value not in the encoded form is written where the ODBC flag is read.
        platform::store::SaveSetting("Tessarin", "ServerInfo", CredentialNames::ValueName(key, "ODBC"), "garbage");
        // Constructing the object must not throw; only building a connection does.
        clsSetup setup(m_program.path());
        try {
            setup.GetLogConnectionString();
            QFAIL("a connection text from damaged credentials");
        } catch (const platform::RuntimeError& e) {
            // The description says a stored value cannot be read.
            QVERIFY2(e.Description().contains("cannot be read"), qPrintable(e.Description()));
        }
        // The set rewrites the damaged value, leaving a readable store.
        QCOMPARE(Command({"set", "--server", "db1"}).exitCode, 0);
    }

    // The text itself: decoded values, brace-quoted where they need it, ending with ";".
    void connectionText_data()
    {
        // Each row gives a server, user and password, and the exact connection text expected from
        // them.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "db1" << "sa" << "secret" << "Provider=SQLOLEDB;Server=db1;Database=master;User ID=sa;Password=secret;";
        // A semicolon inside the password forces braces, so "Database=x" cannot be read as a
        // separate key.
        QTest::newRow("semicolon") << "db1" << "sa" << "a;Database=x" << "Provider=SQLOLEDB;Server=db1;Database=master;User ID=sa;Password={a;Database=x};";
        // Only '}' is doubled, and '{' is kept as is: "s{a}" becomes "{s{a}}}" and "}" becomes
        // "{}}}".
        QTest::newRow("braces") << "db1" << "s{a}" << "}" << "Provider=SQLOLEDB;Server=db1;Database=master;User ID={s{a}}};Password={}}};";
        // A leading or trailing blank also forces braces, so the blank is kept.
        QTest::newRow("outer blanks") << "db1" << " sa" << "x " << "Provider=SQLOLEDB;Server=db1;Database=master;User ID={ sa};Password={x };";
        // Empty values get no braces, leaving "Server=;" and the like.
        QTest::newRow("empty") << "" << "" << "" << "Provider=SQLOLEDB;Server=;Database=master;User ID=;Password=;";
    }
    // The fields are set directly in encoded form after construction, so the text comes only from
    // these values, whatever the store holds.
    void connectionText()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        clsSetup setup(m_program.path());
        setup.DB_SERVER = Encoded(server);
        setup.DB_USERID = Encoded(user);
        setup.DB_PASSWORD = Encoded(password);
        QCOMPARE(setup.GetLogConnectionString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestCredentials)
#include "test_credentials.moc"
