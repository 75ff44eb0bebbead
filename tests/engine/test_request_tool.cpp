// corvantis-request, run as support runs it: an installation folder with its settings file, the
// stored credentials pointing at an embedded database folder, and one request per run.

#include "CommandRun.h"
#include "Patience.h"
#include "CoreTestSupport.h"
#include "database/SqliteBackend.h"

#include <QDirIterator>
#include <QProcessEnvironment>
#include <QtTest>

namespace {

}  // namespace

// Every slot runs the request command as a separate process and checks its exit code, standard
// output and standard error. Exit code 0 goes with a reply of Status 1, and 1 with a reply of
// Status 0. Code 2 means a failure that produced no reply, and 64 a wrong command line.
class TestRequestTool : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every run. The settings isolation, stored credentials and settings file
    // must exist before any slot starts the command. The company database gets one company and one
    // user whose sign-in matches the default that CompanyList builds.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        coretest::IsolateUserSettings(m_dir);
        fixtures::StoreCredentials(DatabaseFolder());
        fixtures::WriteSettingsFile(ProgramFolder());

        // The company's period and its branch flag reappear in the company list reply as StDt,
        // LtDt and IsBrn.
        fixtures::CompanyDatabase alpha(DatabaseFolder(), QStringLiteral("ALPHA"));
        alpha.AddCompany({.CompanyName = QStringLiteral("Alpha Traders"), .StartDate = QDate(2025, 4, 1),
                          .LastDate = QDate(2026, 3, 31), .BranchRequired = true});
        alpha.AddUser({.UserID = QStringLiteral("ADMIN"), .Password = QStringLiteral("Secret")});

        // Environment passes this file's path to every run. The QFile is closed, and its text
        // written, when it goes out of scope at the end of this slot.
        QFile clock(m_dir.filePath(QStringLiteral("clock.txt")));
        QVERIFY(clock.open(QIODevice::WriteOnly));
        clock.write("2025-06-15T10:30:00\n");
    }

    void answersFromTheArgument()
    {
        // The request is the last argument, so standard input is not read.
        const CommandRun run = Run({QStringLiteral("--folder"), ProgramFolder(), QStringLiteral("--log"), CompanyList()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out,
                 QStringLiteral("{\"Action\":\"CompanyList\",\"MobileNo\":\"9876543210\",\"Status\":1,\"Message\":\"Success\","
                                "\"EnterpriseEdition\":true,\"Data\":[{\"CmpNm\":\"Alpha Traders\",\"StDt\":\"2025-04-01\","
                                "\"LtDt\":\"2026-03-31\",\"FldNm\":\"ALPHA\",\"IsBrn\":true,\"IsSer\":false}]}<EOF>\n"));
        // The request's steps went to a text log of the installation.
        const QStringList logs = QDir(ProgramFolder() + QStringLiteral("/LogFiles")).entryList({QStringLiteral("Log_*.txt")});
        // Exactly one text log must have been written into the installation's log folder by this
        // run.
        QCOMPARE(logs.size(), 1);
        QFile log(ProgramFolder() + QStringLiteral("/LogFiles/") + logs.first());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The line must contain the mobile number and folder of the request, which ties the log to
        // this run.
        QVERIFY(log.readAll().contains("|Mobile No.9876543210 Checking Companies Parameter for ALPHA"));
    }

    // Without the request argument, or with "-" in its place, the request is read from standard
    // input: a byte-order mark says its encoding (as Windows editors save "Unicode", UTF-16 with
    // its mark), UTF-8 otherwise. Nothing there (or blanks only) is no request at all, a wrong
    // command line.
    void standardInput_data()
    {
        // The exit status follows the slot's rules. Only the beginning of standard output is
        // compared, so the rows that reach the database need not spell out the whole company list.
        QTest::addColumn<QStringList>("arguments");  // after --folder
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // what standard output begins with
        QTest::addColumn<QString>("err");  // the first line of standard error
        const QStringList none;
        const QStringList dash{QStringLiteral("-")};
        // This is the shared head of every successful company list reply in these rows.
        const QString listed = QStringLiteral("{\"Action\":\"CompanyList\",\"MobileNo\":\"9876543210\",\"Status\":1,");
        // The non-ASCII action shows that decoding worked. An improper action is echoed back
        // exactly as it was read.
        const QString cafe = QStringLiteral("{\"Action\":\"Caf\u00e9 \u20ac\",\"MobileNo\":\"98\"}");
        const QString cafeReply = QStringLiteral("{\"Action\":\"Caf\u00e9 \u20ac\",\"MobileNo\":\"98\",\"Status\":0,\"Message\":\"Improper Action.\"}<EOF>\n");
        // Encodes the text with a byte-order mark, as the stated encoding writes it.
        const auto marked = [](QStringConverter::Encoding encoding, const QString& text) {
            return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(text));
        };
        // Standard input can carry the "<EOF>" end mark after the request. The reply shows that
        // the request was still parsed, with its blank-led action echoed.
        QTest::newRow("a request") << none << QByteArray("{\"Action\":\" DashBoard\",\"MobileNo\":\"98\"}<EOF>") << 1  // Status 0
                                   << QStringLiteral("{\"Action\":\" DashBoard\",\"MobileNo\":\"98\",\"Status\":0,\"Message\":\"Improper Action.\"}<EOF>\n")
                                   << QString();
        QTest::newRow("a request and a line end") << none << (CompanyList() + QStringLiteral("\n")).toUtf8() << 0 << listed << QString();
        QTest::newRow("UTF-8 without a mark") << none << cafe.toUtf8() << 1 << cafeReply << QString();
        QTest::newRow("UTF-8 with its mark") << none << marked(QStringConverter::Utf8, CompanyList()) << 0 << listed << QString();
        // A line end after the request is tolerated here too, even in UTF-16 with CRLF.
        QTest::newRow("UTF-16 with its mark") << none << marked(QStringConverter::Utf16LE, CompanyList() + QStringLiteral("\r\n")) << 0
                                              << listed << QString();
        QTest::newRow("UTF-16 big-endian with its mark") << none << marked(QStringConverter::Utf16BE, cafe) << 1 << cafeReply << QString();
        QTest::newRow("UTF-32 with its mark") << none << marked(QStringConverter::Utf32LE, cafe) << 1 << cafeReply << QString();
        // Text that is no JSON object is answered as the server answers it: as an empty request.
        QTest::newRow("no JSON") << none << QByteArray("hello") << 1
                                 << QStringLiteral("{\"Action\":\"\",\"MobileNo\":\"\",\"Status\":0,\"Message\":\"Improper Action.\"}<EOF>\n")
                                 << QString();
        QTest::newRow("\"-\" and a request") << dash << CompanyList().toUtf8() << 0 << listed << QString();
        QTest::newRow("\"-\" and UTF-16 with its mark") << dash << marked(QStringConverter::Utf16LE, cafe) << 1 << cafeReply << QString();
        // Empty or blank input gives this first line of standard error and exit status 64, with
        // nothing on standard output.
        const QString empty = QStringLiteral("No request: give it as one argument, or on standard input (which was empty).");
        QTest::newRow("empty") << none << QByteArray() << 64 << QString() << empty;
        QTest::newRow("blank lines") << none << QByteArray(" \n\t\r\n") << 64 << QString() << empty;
        QTest::newRow("\"-\" and nothing") << dash << QByteArray() << 64 << QString() << empty;
    }
    // Runs the command with the row's extra arguments after the folder, feeding the row's bytes to
    // standard input. A blank expected output means output must be empty. Otherwise only its
    // beginning is compared. On a usage error, the text from the third line of standard error on
    // must start with the usage text.
    void standardInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const CommandRun run = RunCommand(QStringLiteral(CORVANTIS_REQUEST_PATH), QStringList{QStringLiteral("--folder"), ProgramFolder()} + arguments,
                                          input, Environment());
        QVERIFY2(run.exitCode == status, qPrintable(QStringLiteral("status %1: %2%3").arg(run.exitCode).arg(run.out, run.err)));
        if (out.isEmpty())
            QCOMPARE(run.out, QString());
        else
            QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
        QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), err);
        if (status == 64)
            QVERIFY2(run.err.section(QLatin1Char('\n'), 2).startsWith(QStringLiteral("Usage: ")), qPrintable(run.err));
    }

    // A folder that cannot be used is said at once, before standard input is read: from a
    // terminal, whose input ends only when the user ends it, the command would otherwise wait.
    void folderSaidBeforeStandardInput_data()
    {
        // An empty folder name is a wrong command line (64). A missing folder, or one without the
        // settings file, exits with 2.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");  // the first line of standard error
        QTest::newRow("empty folder name") << QString() << 64 << QStringLiteral("--folder was given an empty folder name.");
        QTest::newRow("no such folder") << QStringLiteral("/nonexistent/corvantis") << 2
                                        << QStringLiteral("No such installation folder: /nonexistent/corvantis");
        QTest::newRow("not an installation") << QStringLiteral("/") << 2
                                             << QStringLiteral("Not an installation folder (no TessarinMobileClientSettings.json in it): /");
    }
    // QProcess is used directly so that standard input stays open and empty, as a terminal's
    // would. The command must end within the patience limit on its own.
    void folderSaidBeforeStandardInput()
    {
        QFETCH(QString, folder);
        QFETCH(int, status);
        QFETCH(QString, err);
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QStringLiteral(CORVANTIS_REQUEST_PATH), {QStringLiteral("--folder"), folder});
        QVERIFY(process.waitForStarted(kPatienceMs));
        // Standard input stays open, with nothing on it.
        const bool ended = process.waitForFinished(kPatienceMs);
        // Closing standard input lets a command that waited end, so the extra wait below does not
        // leave a process running. The test still fails in that case, because it did not end by
        // itself.
        process.closeWriteChannel();
        if (!ended)
            process.waitForFinished(kPatienceMs);
        QVERIFY2(ended, "the command waited for standard input");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).section(QLatin1Char('\n'), 0, 0), err);
    }

    void wrongPassword()
    {
        // A password the stored user does not have gives a reply of Status 0 with exit status 1,
        // not a failure without a reply.
        const CommandRun run = Run({QStringLiteral("--folder"), ProgramFolder(), QStringLiteral("--test-mode"),
                                 CompanyList(QStringLiteral("wrong"))});
        QCOMPARE(run.exitCode, 1);  // a reply with Status 0
        QCOMPARE(run.out, QStringLiteral("{\"Action\":\"CompanyList\",\"MobileNo\":\"9876543210\",\"Status\":0,"
                                         "\"Message\":\"No Company found to work.\"}<EOF>\n"));
    }

    void familyNotBuilt()
    {
        // A lower-case action of a family that is not built yet is still dispatched. Without its
        // dates, the request fails with the type mismatch of its first date.
        const CommandRun run = Run({QStringLiteral("--folder"), ProgramFolder(),
                                 QStringLiteral("{\"Action\":\"itemsummary\",\"MobileNo\":\"98\",\"FolderName\":\"ALPHA\"}")});
        QCOMPARE(run.exitCode, 1);  // a reply with Status 0
        QCOMPARE(run.out, QStringLiteral("{\"Action\":\"itemsummary\",\"MobileNo\":\"98\",\"Status\":0,"
                                         "\"Message\":\"Error while getting Item Summary.\\r\\n\\r\\nError 13-Type mismatch\"}<EOF>\n"));
    }

    void withoutCredentialsTheListFails()
    {
        // An empty config folder has no stored credentials. The list then fails without a reply:
        // exit status 2, empty standard output, and the handler's failure text on standard error.
        QTemporaryDir otherConfig;
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), otherConfig.path());
        const CommandRun run = Run({QStringLiteral("--folder"), ProgramFolder(), CompanyList()}, QString(), environment);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(QLatin1String("Error while getting Company List.")), qPrintable(run.err));
    }

    // Credentials that name a data folder without its database: the company list says, naming
    // the file, that there is no database there, and nothing is made in the folder. A folder
    // with the database but no company in it gets the list's own failure.
    void dataFolderWithoutDatabase_data()
    {
        // A true value makes the master SQLite database in the data folder before the run.
        QTest::addColumn<bool>("made");  // the folder's database made first
        QTest::addColumn<QString>("error");  // %1: the folder
        QTest::newRow("no database") << false
                                     << QStringLiteral("-2147467259-[SQLite] There is no database at \"%1/master.sqlite\": the file does not exist.");
        QTest::newRow("no company") << true << QStringLiteral("-2147217908-Command text was not set for the command object.");
    }
    void dataFolderWithoutDatabase()
    {
        QFETCH(bool, made);
        QFETCH(QString, error);
        QTemporaryDir data;
        QTemporaryDir config;
        QVERIFY(data.isValid() && config.isValid());
        // The database is made before the data folder is listed, so only the run itself is checked
        // for writing files.
        if (made)
            platform::db::CreateSqliteMaster(data.path());
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // Credentials are stored through the credentials command, into this run's own config
        // folder, and point at the data folder.
        const CommandRun set = RunCommand(QStringLiteral(CORVANTIS_CREDENTIALS_PATH), {QStringLiteral("set"), QStringLiteral("--sqlite"), data.path()},
                                          {}, environment);
        QVERIFY2(set.exitCode == 0, qPrintable(set.err));
        const QStringList before = QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const CommandRun run = Run({QStringLiteral("--folder"), ProgramFolder(), CompanyList()}, QString(), environment);
        QVERIFY2(run.exitCode == 2, qPrintable(QStringLiteral("status %1: %2%3").arg(run.exitCode).arg(run.out, run.err)));
        QCOMPARE(run.out, QString());
        // Standard error holds the failure line, CRLF, "Error " and the row's error text. Every
        // "%1" in the error text is replaced with the data folder's path, and one newline follows.
        QCOMPARE(run.err, QStringLiteral("Error while getting Company List.\r\nError ") + QString(error).replace(QStringLiteral("%1"), data.path())
                              + QLatin1Char('\n'));
        // The listing after the run equals the one before it, which includes hidden files. This
        // shows that the failing open made no database file.
        QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    // A folder that holds no settings file is no installation: it is refused and named before
    // anything is answered or written in it, though the stored credentials alone would answer.
    // An installation folder is taken however it is named.
    void folderWithoutInstallation_data()
    {
        // The second row gives the folder as "." from a working directory inside it. The third row
        // already has a log folder in place.
        QTest::addColumn<QString>("inside");  // a folder made in it first ("" none)
        QTest::addColumn<bool>("relative");   // given as "." from inside it
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("empty, as .") << QString() << true;
        QTest::newRow("a text log folder only") << QStringLiteral("LogFiles") << false;
    }
    void folderWithoutInstallation()
    {
        QFETCH(QString, inside);
        QFETCH(bool, relative);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!inside.isEmpty())
            QVERIFY(QDir(folder.path()).mkdir(inside));
        // Lists every entry below the folder, hidden ones included, so that a file written in any
        // subfolder would change the list.
        const auto entries = [&folder] {
            QStringList names;
            QDirIterator it(folder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                names << it.next();
            return names;
        };
        const QStringList before = entries();
        // The working directory is the folder itself, so "." names the same folder as its full
        // path. --log is given, so this run would write a log if the folder were accepted.
        const CommandRun run = RunCommand(QStringLiteral(CORVANTIS_REQUEST_PATH),
                                          {QStringLiteral("--folder"), relative ? QStringLiteral(".") : folder.path(),
                                           QStringLiteral("--log"), CompanyList()},
                                          {}, Environment(), folder.path());
        QVERIFY2(run.exitCode == 2, qPrintable(QStringLiteral("status %1: %2%3").arg(run.exitCode).arg(run.out, run.err)));
        QCOMPARE(run.out, QString());
        // The message names the folder by its full path, even when it was given as ".".
        QCOMPARE(run.err,
                 QStringLiteral("Not an installation folder (no TessarinMobileClientSettings.json in it): %1\n").arg(folder.path()));
        // Even with a log folder already there and --log given, no log is written into it.
        QCOMPARE(entries(), before);  // nothing written in it
    }

    void installationFolderAsDot()
    {
        // "." is resolved against the working directory, here the installation folder, and the
        // list is answered with nothing on standard error.
        const CommandRun run = RunCommand(QStringLiteral(CORVANTIS_REQUEST_PATH), {QStringLiteral("--folder"), QStringLiteral("."), CompanyList()},
                                          {}, Environment(), ProgramFolder());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.startsWith(QStringLiteral("{\"Action\":\"CompanyList\",\"MobileNo\":\"9876543210\",\"Status\":1,")),
                 qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }

private:
    // Both folders lie inside the temporary folder, so they are removed with it.
    QString ProgramFolder() const { return m_dir.filePath(QStringLiteral("CALDERWICK/Corvantis")); }
    QString DatabaseFolder() const { return m_dir.filePath(QStringLiteral("databases")); }

    // The default password is the one given to the fixture user, so a run with it lists the
    // company.
    static QString CompanyList(const QString& password = QStringLiteral("Secret"))
    {
        return QStringLiteral("{\"Action\":\"CompanyList\",\"MobileNo\":\"9876543210\",\"UserID\":\"ADMIN\",\"Password\":\"")
               + password + QStringLiteral("\"}");
    }

    // Starts from the system environment and points the config folder and the clock file at the
    // temporary folder. Runs therefore read the stored credentials and clock made by initTestCase.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("CORVANTIS_CLOCK_FILE"), m_dir.filePath(QStringLiteral("clock.txt")));
        return environment;
    }

    // An empty environment stands for the default from Environment. A caller that passes one must
    // pass a full environment, built from Environment. The input text is sent as UTF-8.
    CommandRun Run(const QStringList& arguments, const QString& input = QString(),
                const QProcessEnvironment& environment = QProcessEnvironment())
    {
        return RunCommand(QStringLiteral(CORVANTIS_REQUEST_PATH), arguments, input.toUtf8(),
                          environment.isEmpty() ? Environment() : environment);
    }

    // Holds the installation, database, config and clock file for every run, and is removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestRequestTool)
#include "test_request_tool.moc"
