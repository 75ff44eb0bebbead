// Database files of the embedded database put in the place of files open here or in another
// program: a file put there is never read through the write-ahead log or index the file that
// was there left behind, and it is opened once nothing has that file open any more. The
// write-ahead log of a file itself (left by a program that crashed) is still read.

#include "database/DatabaseError.h"
#include "database/SqliteBackend.h"
#include "SqliteShell.h"
#include "SqliteTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <thread>

using namespace platform;
using namespace platform::db;
using sqlitetest::MakeDatabase;
using sqlitetest::RowsText;

namespace {

// What the opening of a database says: "refused: <why>" when it is not opened, otherwise the
// rows of `query` on it ("a|b;c|d").
QString Opened(const QString& folder, const QString& database, const QString& query = QStringLiteral("SELECT A FROM Kept ORDER BY A"))
{
    try {
        return RowsText(OpenSqlite(folder, database)->Query(query));
    } catch (const DatabaseError& e) {
        return QStringLiteral("refused: ") + e.Description();
    }
}

// The file's integrity check as the sqlite3 library gives it.
QString Integrity(const QString& path)
{
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

const QString kHeldHere = QStringLiteral("while this program still has the database file that was there before open");
const QString kHeldElsewhere = QStringLiteral("while another program still has the database file that was there before open");

}  // namespace

class SqliteFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_aside;
    int m_case = 0;

    QString File(const QString& database) const { return m_folder + QLatin1Char('/') + database + QStringLiteral(".sqlite"); }

    // A database of the folder holding Kept(A) = 'old', in WAL mode when `wal`; master is made
    // as the demo maker makes it.
    void MakeOld(const QString& database, bool wal)
    {
        if (database == QStringLiteral("master"))
            CreateSqliteMaster(m_folder);
        MakeDatabase(File(database), {QStringLiteral("CREATE TABLE Kept (A TEXT)"), QStringLiteral("INSERT INTO Kept VALUES ('old')")});
        if (wal)
            MakeDatabase(File(database), {QStringLiteral("PRAGMA journal_mode=WAL")});
    }
    // Puts a database holding Kept(A) = 'new' in the place of `database` as a restore does:
    // the file removed, then the new one renamed onto its name.
    void PutNew(const QString& database)
    {
        const QString made = m_aside + QStringLiteral("/new.sqlite");
        QFile::remove(made);
        MakeDatabase(made, {QStringLiteral("CREATE TABLE Kept (A TEXT)"), QStringLiteral("INSERT INTO Kept VALUES ('new')")});
        QVERIFY(!QFileInfo::exists(File(database)) || QFile::remove(File(database)));
        QVERIFY(QFile::rename(made, File(database)));
    }

private slots:
    void init()
    {
        // A folder of its own for each case: nothing one case leaves behind meets the next.
        m_folder = m_dir.filePath(QStringLiteral("case%1").arg(++m_case));
        m_aside = m_folder + QStringLiteral("-aside");
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QDir().mkpath(m_aside));
    }

    // A file put in the place of one a connection of this program still has open (the request
    // log's writer, a kept company connection) is not opened, from this thread or another,
    // until that connection is closed; then it is read as it is, none of the old file's
    // changes in it.
    void replacedWhileOpenHere_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("wal");
        QTest::newRow("master, WAL mode") << "master" << true;
        QTest::newRow("company, rollback journal") << "ALPHA" << false;
        QTest::newRow("company, WAL mode") << "ALPHA" << true;
    }
    void replacedWhileOpenHere()
    {
        QFETCH(QString, database);
        QFETCH(bool, wal);
        MakeOld(database, wal);
        auto old = OpenSqlite(m_folder, database);
        old->Execute(QStringLiteral("INSERT INTO Kept VALUES ('changed')"));
        QCOMPARE(RowsText(old->Query(QStringLiteral("SELECT A FROM Kept ORDER BY A"))), QStringLiteral("changed;old"));
        PutNew(database);

        QString here = Opened(m_folder, database);
        QVERIFY2(here.startsWith(QStringLiteral("refused: ")) && here.contains(kHeldHere) && here.contains(File(database)), qPrintable(here));
        QVERIFY(old->FilesReplaced());
        QString there;
        std::thread([&] { there = Opened(m_folder, database); }).join();
        QCOMPARE(there, here);
        // The connection open on the old file reads it as before.
        QCOMPARE(RowsText(old->Query(QStringLiteral("SELECT A FROM Kept ORDER BY A"))), QStringLiteral("changed;old"));

        old.reset();
        QCOMPARE(Opened(m_folder, database), QStringLiteral("new"));
        QCOMPARE(Integrity(File(database)), QStringLiteral("ok"));
    }

    // The file put there after the old one's last connection here has closed: what the old
    // file's connection left at the file's name is not read into the new one, whether the
    // old file was replaced or deleted before a new one came.
    void leftBehindByTheOldFile_data()
    {
        QTest::addColumn<bool>("deletedFirst");  // closed while no file was there
        QTest::newRow("replaced, then closed") << false;
        QTest::newRow("deleted, closed, then put back") << true;
    }
    void leftBehindByTheOldFile()
    {
        QFETCH(bool, deletedFirst);
        MakeOld(QStringLiteral("master"), true);
        auto old = OpenSqlite(m_folder, QStringLiteral("master"));
        for (int i = 0; i < 50; ++i)
            old->Execute(QStringLiteral("INSERT INTO Kept VALUES (randomblob(500))"));
        if (deletedFirst) {
            QVERIFY(QFile::remove(File(QStringLiteral("master"))));
            old.reset();
            QVERIFY(Opened(m_folder, QStringLiteral("master")).contains(QStringLiteral("There is no database at")));
        }
        PutNew(QStringLiteral("master"));
        old.reset();
        QCOMPARE(Opened(m_folder, QStringLiteral("master")), QStringLiteral("new"));
        QCOMPARE(Integrity(File(QStringLiteral("master"))), QStringLiteral("ok"));
    }

    // Another program (here the sqlite3 shell) that has the old file open keeps the file put
    // there from being opened, whether or not this program had the old file open too: its
    // write-ahead index (the "-shm" file) is still at the name, and SQLite would take it for
    // the new file's. Once it has closed the old file, the new one is opened as it is; one
    // that still has changes of the old file in the write-ahead log it left is named, and
    // opened once that log is moved away.
    void heldByAnotherProgram_data()
    {
        QTest::addColumn<bool>("openHere");  // this program had the old file open too
        QTest::addColumn<QString>("shell");  // what the shell does: "idle", "reading" (a transaction open) or "writing" after the swap
        QTest::newRow("a shell only") << false << "idle";
        QTest::newRow("a shell and this program") << true << "idle";
        QTest::newRow("a shell reading while this program lets go") << true << "reading";
        QTest::newRow("a shell writing to the old file after the swap") << true << "writing";
    }
    void heldByAnotherProgram()
    {
        QFETCH(bool, openHere);
        QFETCH(QString, shell);
        const QString master = QStringLiteral("master");
        MakeOld(master, true);
        std::unique_ptr<Backend> old;
        if (openHere) {
            old = OpenSqlite(m_folder, master);
            old->Execute(QStringLiteral("INSERT INTO Kept VALUES ('changed')"));
        }
        SqliteShell holder;
        QVERIFY(holder.Open(File(master)));
        const QString count = QStringLiteral("SELECT count(*) FROM Kept;");
        QCOMPARE(holder.Ask(shell == QStringLiteral("reading") ? QStringLiteral("BEGIN; ") + count : count), QString::number(openHere ? 2 : 1));
        PutNew(master);
        old.reset();
        if (shell == QStringLiteral("writing"))
            QCOMPARE(holder.Ask(QStringLiteral("INSERT INTO Kept VALUES ('after'); SELECT count(*) FROM Kept;")), QString::number(3));

        const QString refused = Opened(m_folder, master);
        QVERIFY2(refused.startsWith(QStringLiteral("refused: ")) && refused.contains(kHeldElsewhere)
                     && refused.contains(File(master) + QStringLiteral("-shm")),
                 qPrintable(refused));
        QVERIFY(holder.Close());
        // A reader kept the log from being emptied, not from being moved into the old file: the
        // log left behind is not empty, and all of it is in that file.
        if (shell == QStringLiteral("reading"))
            QVERIFY(QFileInfo(File(master) + QStringLiteral("-wal")).size() > 0);
        if (shell == QStringLiteral("writing")) {
            // The old file's last change is in the log it left: named, never written into the
            // new file.
            const QString wal = File(master) + QStringLiteral("-wal");
            const QString named = Opened(m_folder, master);
            QVERIFY2(named.startsWith(QStringLiteral("refused: ")) && named.contains(wal + QStringLiteral("\" holds changes")),
                     qPrintable(named));
            QVERIFY(QFile::rename(wal, m_aside + QStringLiteral("/old.sqlite-wal")));
        }
        QCOMPARE(Opened(m_folder, master), QStringLiteral("new"));
        QCOMPARE(Integrity(File(master)), QStringLiteral("ok"));
    }

    // What must still be read: the write-ahead log a program left by a crash belongs to the file
    // at that name, and its changes are the file's (here after this program had the file open
    // and closed it), and a file written in place by another program is the same file.
    void theFileItselfIsReadAsBefore()
    {
        const QString master = QStringLiteral("master");
        MakeOld(master, true);
        {
            auto here = OpenSqlite(m_folder, master);
            here->Execute(QStringLiteral("INSERT INTO Kept VALUES ('here')"));
        }
        auto kept = OpenSqlite(m_folder, master);
        SqliteShell crashing;
        QVERIFY(crashing.Open(File(master)));
        QCOMPARE(crashing.Ask(QStringLiteral("INSERT INTO Kept VALUES ('crashed'); SELECT count(*) FROM Kept;")), QStringLiteral("3"));
        QVERIFY(!kept->FilesReplaced());
        kept.reset();
        crashing.Kill();
        QVERIFY(QFileInfo(File(master) + QStringLiteral("-wal")).size() > 0);
        QCOMPARE(Opened(m_folder, master), QStringLiteral("crashed;here;old"));
        QCOMPARE(Integrity(File(master)), QStringLiteral("ok"));
    }

    // A file deleted is no longer the connection's, nor is one renamed away; a file written in
    // place still is.
    void filesReplacedSeen()
    {
        MakeOld(QStringLiteral("ALPHA"), false);
        MakeOld(QStringLiteral("BETA"), false);
        auto alpha = OpenSqlite(m_folder, QStringLiteral("ALPHA"));
        MakeDatabase(File(QStringLiteral("ALPHA")), {QStringLiteral("INSERT INTO Kept VALUES ('written')")});
        QVERIFY(!alpha->FilesReplaced());
        QCOMPARE(RowsText(alpha->Query(QStringLiteral("SELECT A FROM Kept ORDER BY A"))), QStringLiteral("old;written"));
        // A database the connection reads beside its own counts as one of its files.
        QCOMPARE(RowsText(alpha->Query(QStringLiteral("SELECT A FROM BETA.dbo.Kept"))), QStringLiteral("old"));
        QVERIFY(!alpha->FilesReplaced());
        QVERIFY(QFile::rename(File(QStringLiteral("BETA")), m_aside + QStringLiteral("/BETA.sqlite")));
        QVERIFY(alpha->FilesReplaced());
        QVERIFY(QFile::rename(m_aside + QStringLiteral("/BETA.sqlite"), File(QStringLiteral("BETA"))));
        QVERIFY(!alpha->FilesReplaced());
        QVERIFY(QFile::remove(File(QStringLiteral("ALPHA"))));
        QVERIFY(alpha->FilesReplaced());
    }
};

QTEST_GUILESS_MAIN(SqliteFilesTest)
#include "test_sqlite_files.moc"
