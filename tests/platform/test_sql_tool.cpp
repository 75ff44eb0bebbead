// The corvantis-sql command, run as a process against a database file reached through the
// SQLite ODBC driver, and against an embedded database folder.
#include "CommandRun.h"
#include "database/SqliteBackend.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the tool named by CORVANTIS_SQL_TOOL as a separate process and returns its CommandRun. The
// fields used are exitCode, out and err. When input is not empty it is written to the tool's
// standard input, which statementFromStandardInput relies on.
CommandRun RunTool(const QStringList& arguments, const QByteArray& input = {})
{
    return RunCommand(QStringLiteral(CORVANTIS_SQL_TOOL), arguments, input);
}

}  // namespace

// Each slot starts the tool anew. The only state shared between slots is the database file made
// under m_dir by initTestCase, so slots that read Items depend on that setup having succeeded.
class TestSqlTool : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // ODBC connection string for the SQLite3 driver, set once in initTestCase. Sql and failures
    // pass it after --connection, so it must be filled in before any other slot runs.
    QString m_connection;

    // The statement goes last, as the one positional argument. A statement that fails still
    // returns normally; callers check err and exitCode themselves.
    CommandRun Sql(const QString& statement) { return RunTool({QStringLiteral("--connection"), m_connection, statement}); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The database file sits inside the temporary folder, so it is removed together with m_dir
        // and no run leaves files behind.
        m_connection = QStringLiteral("Driver={SQLite3};Database=") + m_dir.filePath(QStringLiteral("tool.db")) + QLatin1Char(';');
        // One column per declared kind: INTEGER, REAL, TEXT, DATETIME and BIT. The typed rows case
        // can then check how the tool prints each one.
        const CommandRun create = Sql(QStringLiteral("CREATE TABLE Items (Id INTEGER, Amount REAL, Name TEXT, Stamp DATETIME, Posted BIT)"));
        QCOMPARE(create.err, QString());
        QCOMPARE(create.exitCode, 0);
        // Two rows go in through one INSERT ... SELECT ... UNION ALL. The second row has a NULL
        // Amount and a Name holding a real tab character (the C++ escape), so the printed output
        // can show how NULL and tabs are written.
        const CommandRun insert = Sql(QStringLiteral(
            "INSERT INTO Items SELECT 1, 2.5, 'Widget', '2024-03-05 10:11:12', 1 "
            "UNION ALL SELECT 2, NULL, 'tab\there', '2024-03-06 00:00:00', 0"));
        QCOMPARE(insert.err, QString());
        // A change prints its affected-row count instead of rows: both rows of the UNION ALL
        // count, giving 2.
        QCOMPARE(insert.out, QStringLiteral("2 row(s) affected\n"));
    }

    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("output");
        // Output is a tab-separated header line followed by one tab-separated line per row. NULL
        // prints as the word NULL and BIT as True or False. A tab inside a value is written as a
        // backslash and t, so a row always splits on real tabs into exactly five fields.
        QTest::newRow("typed rows") << "SELECT Id, Amount, Name, Stamp, Posted FROM Items ORDER BY Id"
                                    << "Id\tAmount\tName\tStamp\tPosted\n"
                                       "1\t2.5\tWidget\t2024-03-05 10:11:12\tTrue\n"
                                       "2\tNULL\ttab\\there\t2024-03-06 00:00:00\tFalse\n";
        // Even with no rows, the header line is printed.
        QTest::newRow("no rows") << "SELECT Id FROM Items WHERE Id < 0" << "Id\n";
        // A leading block comment must not stop the tool from treating the statement as a query.
        // The header comes from the alias N.
        QTest::newRow("leading comment") << "/* the count */ SELECT COUNT(*) AS N FROM Items" << "N\n2\n";
        // The row still counts as affected even though its value does not change. The next case
        // matches no row and prints 0.
        QTest::newRow("update") << "UPDATE Items SET Name = Name WHERE Id = 1" << "1 row(s) affected\n";
        QTest::newRow("update none") << "UPDATE Items SET Name = Name WHERE Id = 9" << "0 row(s) affected\n";
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, output);
        const CommandRun run = Sql(statement);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, output);
        QCOMPARE(run.exitCode, 0);
    }

    void statementFromStandardInput()
    {
        // With no statement argument, the tool reads the statement from standard input, including
        // a leading "--" comment line.
        const CommandRun run = RunTool({QStringLiteral("--connection"), m_connection}, "-- one name\nSELECT Name FROM Items WHERE Id = 1\n");
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QStringLiteral("Name\nWidget\n"));
        QCOMPARE(run.exitCode, 0);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("errPattern");
        // The error text starts with "Error", then a number that may be negative, a hyphen and the
        // driver's message. The second case shows a change statement failing the same way.
        QTest::newRow("failing statement") << QStringList{QStringLiteral("SELECT * FROM Missing")}
                                           << "^Error -?\\d+-.*no such table: Missing";
        QTest::newRow("failing change") << QStringList{QStringLiteral("DELETE FROM Missing")}
                                        << "^Error -?\\d+-.*no such table";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, errPattern);
        // (A wrong command line is among the commands' in test_tool_command_lines.)
        const CommandRun run = RunTool(QStringList{QStringLiteral("--connection"), m_connection} + arguments);
        // A failure gives exit code 1 and writes nothing to standard output. QVERIFY2 prints err
        // when the pattern does not match.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(QRegularExpression(errPattern).match(run.err).hasMatch(), qPrintable(run.err));
    }

    void help()
    {
        // Help exits with 0 and names both ways of choosing a database, plus the word "required".
        const CommandRun run = RunTool({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QLatin1String("--server")));
        QVERIFY(run.out.contains(QLatin1String("--connection")));
        QVERIFY(run.out.contains(QLatin1String("required")));
    }

    // The embedded folder gets the statement translated as the system translates it; a folder
    // without its database gets none made, and is told so.
    void embeddedFolder_data()
    {
        // When true, CreateSqliteMaster makes the folder's database before the tool runs. When
        // false, the folder stays empty.
        QTest::addColumn<bool>("made");  // the folder's database made first
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");  // %1: the folder
        // The query uses TOP and IsNull. It gives the header V and the value x only if the tool's
        // statement goes through the system's translation before it reaches SQLite.
        QTest::newRow("made") << true << 0 << QStringLiteral("V\nx\n") << QString();
        // The expected text keeps %1 in place of the folder. embeddedFolder fills in the temporary
        // path before comparing.
        QTest::newRow("not made") << false << 1 << QString()
                                  << QStringLiteral("Error -2147467259-[SQLite] There is no database at \"%1/master.sqlite\": the file does not exist.\n");
    }
    void embeddedFolder()
    {
        QFETCH(bool, made);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (made)
            platform::db::CreateSqliteMaster(folder.path());
        // The file list taken before the run is compared again at the end. In both cases the tool
        // must leave exactly the same files, so a missing master.sqlite is never created by
        // opening it.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        const CommandRun run = RunTool({QStringLiteral("--server"), QStringLiteral("sqlite:") + folder.path(),
                                 QStringLiteral("SELECT TOP 1 IsNull(NULL, 'x') AS V")});
        // QString(err) copies the fetched text before replace, so the placeholder is filled in on
        // the copy.
        QCOMPARE(run.err, QString(err).replace(QStringLiteral("%1"), folder.path()));
        QCOMPARE(run.out, out);
        QCOMPARE(run.exitCode, status);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), before);
    }
};

QTEST_GUILESS_MAIN(TestSqlTool)
#include "test_sql_tool.moc"
