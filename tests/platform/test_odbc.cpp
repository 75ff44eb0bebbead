// The ODBC route of the database layer, run through the SQLite ODBC driver, the quoting of
// connection texts, and the SQL Server route's behaviour against servers that cannot be
// reached, that never answer, or that capture the login the FreeTDS driver sends.
#include "ListenReserved.h"
#include "database/Connection.h"
#include "database/ConnectionString.h"
#include "database/DatabaseError.h"
#include "database/OdbcBackend.h"
#include "database/Recordset.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace db = platform::db;
using db::Value;

namespace platform::db {
// QCOMPARE prints a Value by its type and text.
char* toString(const Value& v)
{
    // The names are indexed by the numeric value of Value::Type, so their order must follow the
    // order of that enum.
    static const char* const names[] = {"Null", "Boolean", "Integer", "Decimal", "Text", "DateTime"};
    // A null Value is shown as "-" because ToText on a null Value throws run-time error 94 (see
    // valueErrors in the platform tests).
    const QString text = v.IsNull() ? QStringLiteral("-") : v.ToText();
    // QTest frees the returned text with delete[], which matches the allocation qstrdup makes.
    return qstrdup(QStringLiteral("%1(%2)").arg(QLatin1String(names[static_cast<int>(v.Type())]), text).toUtf8().constData());
}
}  // namespace platform::db

// The declaration lets Value serve as a column type in QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(platform::db::Value)

namespace {

// Sets an environment variable for one scope and puts the previous value back.
class ScopedEnv {
public:
    // Whether the variable was set, and its old value, are read before it is overwritten. m_name
    // keeps only the pointer, so the name must outlive the object; every use here passes a
    // literal.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // An unset variable is removed again rather than set to the empty text it read as, so that
        // "absent" and "empty" stay distinct.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// odbcinst -q -d lists each registered driver on a line of its own as "[Name]". The function
// answers false if the tool does not finish within 10 s or exits with a non-zero code.
bool OdbcDriverRegistered(const QString& name)
{
    QProcess odbcinst;
    odbcinst.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d")});
    if (!odbcinst.waitForFinished(10000) || odbcinst.exitCode() != 0)
        return false;
    return QString::fromLocal8Bit(odbcinst.readAllStandardOutput()).split(QLatin1Char('\n')).contains(
        QLatin1Char('[') + name + QLatin1Char(']'));
}

// The driver options that point FreeTDS at a loopback server on `port`: TDS 7.0, which sends
// its login at once, and a one-second timeout.
QByteArray Tds70Options(quint16 port)
{
    // Port 5000, for example, gives "Port=5000;TDS_Version=7.0;Timeout=1;".
    return QByteArray("Port=") + QByteArray::number(port) + ";TDS_Version=7.0;Timeout=1;";
}

// A connection text for the loopback server with these login values.
QString LoopbackLogin(const QString& database, const QString& user, const QString& password)
{
    // The text is built through ConnectionString, so values holding braces or semicolons are
    // quoted by ToText rather than pasted in.
    db::ConnectionString cs;
    cs.Set(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    cs.Set(QStringLiteral("Database"), database);
    cs.Set(QStringLiteral("User ID"), user);
    cs.Set(QStringLiteral("Password"), password);
    return cs.ToText();
}

// The user name, password and database of a TDS 7.0 login packet.
struct Login {
    QString user, password, database;
};

Login DecodeLogin7(const QByteArray& packet)
{
    Login login;
    // A packet shorter than the 8-byte header plus 94 bytes, or one whose first byte is not 0x10,
    // yields empty fields, which then fail the comparisons in the caller.
    if (packet.size() < 8 + 94 || static_cast<quint8>(packet.at(0)) != 0x10)
        return login;
    const QByteArray body = packet.mid(8);
    auto text = [&](int pair, bool obfuscated) {
        // Each field has a 4-byte entry at body offset 36 + 4 * pair: a little-endian 16-bit
        // offset, then a 16-bit length in UTF-16 units. Pair 2 is read from body bytes 44 to 47.
        const auto* base = reinterpret_cast<const uchar*>(body.constData()) + 36 + 4 * pair;
        const int offset = qFromLittleEndian<quint16>(base);
        const int chars = qFromLittleEndian<quint16>(base + 2);
        // The offset counts from the start of the body, not the packet. mid clamps at the end, so
        // a short packet gives a shorter text rather than a read past the data.
        QByteArray bytes = body.mid(offset, chars * 2);
        // Each masked byte is XORed with 0xA5 and then has its two nibbles swapped: 0xE4 gives
        // 0x41, which becomes 0x14.
        if (obfuscated) {
            for (char& c : bytes) {
                const uchar x = static_cast<uchar>(c) ^ 0xA5;
                c = static_cast<char>(static_cast<uchar>((x >> 4) | (x << 4)));
            }
        }
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    };
    login.user = text(1, false);
    login.password = text(2, true);
    login.database = text(8, false);
    return login;
}

}  // namespace

// Most tests open a fresh SQLite file through ODBC. The FreeTDS tests point the SQL Server route
// at a loopback listener and steer it with two environment variables.
class TestOdbc : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // This counter gives each test its own file (odbc1.db, odbc2.db, ...) inside m_dir, which is
    // removed together with the test object.
    int m_files = 0;

    // A fresh database file for each test, reached through the SQLite ODBC driver.
    QString NewDatabase()
    {
        return m_dir.filePath(QStringLiteral("odbc%1.db").arg(++m_files));
    }
    static QString OdbcText(const QString& file)
    {
        return QStringLiteral("Driver={SQLite3};Database=") + file + QLatin1Char(';');
    }
    // Rows 7, 8 and 9 cover ordinary values, empty text with zero values, and NULL in every column
    // but Id. typedValues, recordsAffected and the reading tests count on exactly these three
    // rows.
    void OpenFilled(db::Connection& cn)
    {
        cn.Open(OdbcText(NewDatabase()));
        cn.Execute(QStringLiteral("CREATE TABLE Items (Id INTEGER, Amount REAL, Name TEXT COLLATE NOCASE, "
                                  "Stamp DATETIME, Posted BIT, Price NUMERIC(10,2))"));
        cn.Execute(QStringLiteral("INSERT INTO Items VALUES (7, 2.5, 'Widget', '2024-03-05 10:11:12', 1, 3.25)"));
        cn.Execute(QStringLiteral("INSERT INTO Items VALUES (8, -0.125, '', '2023-12-31 00:00:00', 0, 0)"));
        cn.Execute(QStringLiteral("INSERT INTO Items VALUES (9, NULL, NULL, NULL, NULL, NULL)"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void openStateDialectClose()
    {
        db::Connection cn;
        QCOMPARE(cn.State(), int(db::adStateClosed));
        const QString file = NewDatabase();
        cn.Open(OdbcText(file));
        QCOMPARE(cn.State(), int(db::adStateOpen));
        // The SQLite ODBC driver stands in for a server: its dialect, but no translation.
        QCOMPARE(cn.dialect().engine(), db::Engine::Sqlite);
        // On this route DatabaseName reports the database file path.
        QCOMPARE(cn.DatabaseName(), file);
        try {
            cn.Open(OdbcText(file));
            QFAIL("opening an open connection succeeded");
        } catch (const db::DatabaseError& e) {
            // Opening an already open connection is refused, with the connection left open.
            QCOMPARE(e.Number(), platform::err::OperationNotAllowedOpen);
        }
        cn.Close();
        QCOMPARE(cn.State(), int(db::adStateClosed));
        // The same file opens again once the first connection is gone.
        cn.Open(OdbcText(file));
        QCOMPARE(cn.State(), int(db::adStateOpen));
    }

    // A text naming a data source rather than a driver reaches the driver manager as it
    // stands (Qt's driver puts "DSN=" before such a text itself).
    void dataSourceName()
    {
        const QString file = NewDatabase();
        // The data source is defined in a private odbc.ini, and ODBCINI points the unixODBC driver
        // manager at it.
        QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[CorvantisTest]\nDriver=SQLite3\nDatabase=") + file.toLocal8Bit() + "\n");
        ini.close();
        ScopedEnv odbcIni("ODBCINI", ini.fileName().toLocal8Bit());
        db::Connection cn;
        // The third argument becomes the reported DatabaseName, since the text itself names no
        // database.
        cn.OpenBackend(db::OpenOdbc(QStringLiteral("DSN=CorvantisTest;"), false, QStringLiteral("Co1")));
        QCOMPARE(cn.DatabaseName(), QStringLiteral("Co1"));
        cn.Execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        QCOMPARE(cn.Execute(QStringLiteral("INSERT INTO T VALUES (5)")), 1L);
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT A FROM T"), cn);
        QCOMPARE(rs.Field(0), Value(qint64(5)));
        // The file exists only because the driver used the Database path from the ini file.
        QVERIFY(QFile::exists(file));
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Value>("expected");
        // Each query yields exactly one row with one column. NUMERIC arrives as a double, BIT as a
        // Boolean, and computed values such as COUNT(*) as whole numbers.
        QTest::newRow("integer") << "SELECT Id FROM Items WHERE Id = 7" << Value(qint64(7));
        QTest::newRow("real") << "SELECT Amount FROM Items WHERE Id = 7" << Value(2.5);
        QTest::newRow("negative real") << "SELECT Amount FROM Items WHERE Id = 8" << Value(-0.125);
        QTest::newRow("numeric") << "SELECT Price FROM Items WHERE Id = 7" << Value(3.25);
        QTest::newRow("text") << "SELECT Name FROM Items WHERE Id = 7" << Value("Widget");
        // Row 8's empty Name must read as empty text, while row 9's NULL reads as a null Value.
        QTest::newRow("empty text is not null") << "SELECT Name FROM Items WHERE Id = 8" << Value("");
        QTest::newRow("datetime") << "SELECT Stamp FROM Items WHERE Id = 7"
                                  << Value(QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
        QTest::newRow("date at midnight") << "SELECT Stamp FROM Items WHERE Id = 8"
                                          << Value(QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
        QTest::newRow("bit set") << "SELECT Posted FROM Items WHERE Id = 7" << Value(true);
        QTest::newRow("bit clear") << "SELECT Posted FROM Items WHERE Id = 8" << Value(false);
        QTest::newRow("computed null") << "SELECT NULL AS N" << Value();
        QTest::newRow("null real") << "SELECT Amount FROM Items WHERE Id = 9" << Value();
        QTest::newRow("null text") << "SELECT Name FROM Items WHERE Id = 9" << Value();
        QTest::newRow("null datetime") << "SELECT Stamp FROM Items WHERE Id = 9" << Value();
        QTest::newRow("null bit") << "SELECT Posted FROM Items WHERE Id = 9" << Value();
        QTest::newRow("computed integer") << "SELECT Id * 2 AS Twice FROM Items WHERE Id = 7" << Value(qint64(14));
        QTest::newRow("computed count") << "SELECT COUNT(*) AS N FROM Items" << Value(qint64(3));
        QTest::newRow("computed real") << "SELECT Amount * 2 AS Twice FROM Items WHERE Id = 7" << Value(5.0);
        QTest::newRow("literal text") << "SELECT 'a''b' AS T" << Value("a'b");
    }
    void typedValues()
    {
        QFETCH(QString, sql);
        QFETCH(Value, expected);
        db::Connection cn;
        OpenFilled(cn);
        db::Recordset rs;
        rs.Open(sql, cn);
        QVERIFY(!rs.IsEOF());
        QCOMPARE(rs.FieldCount(), 1);
        QCOMPARE(rs.Field(0), expected);
        rs.MoveNext();
        QVERIFY(rs.IsEOF());
    }

    void recordsAffected_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("affected");
        // With rows 7, 8 and 9, "Id >= 8" matches two rows and DELETE removes all three.
        QTest::newRow("insert") << "INSERT INTO Items (Id) VALUES (10)" << 1;
        QTest::newRow("update several") << "UPDATE Items SET Name = 'x' WHERE Id >= 8" << 2;
        QTest::newRow("update none") << "UPDATE Items SET Name = 'x' WHERE Id = 100" << 0;
        QTest::newRow("delete all") << "DELETE FROM Items" << 3;
    }
    void recordsAffected()
    {
        QFETCH(QString, sql);
        QFETCH(int, affected);
        db::Connection cn;
        OpenFilled(cn);
        QCOMPARE(cn.Execute(sql), long(affected));
    }

    void failingStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("descriptionHas");
        // Each expected fragment is matched case-insensitively against the driver's message.
        QTest::newRow("unknown table") << "SELECT * FROM Missing" << "no such table";
        QTest::newRow("unknown column") << "SELECT Missing FROM Items" << "no such column";
        QTest::newRow("syntax") << "SELEC 1" << "syntax error";
        QTest::newRow("through execute") << "INSERT INTO Missing VALUES (1)" << "no such table";
    }
    void failingStatement()
    {
        QFETCH(QString, sql);
        QFETCH(QString, descriptionHas);
        db::Connection cn;
        OpenFilled(cn);
        try {
            // INSERT goes through Execute and the others through Recordset::Open, so both paths
            // must raise DatabaseError.
            if (sql.startsWith(QLatin1String("INSERT")))
                cn.Execute(sql);
            else {
                db::Recordset rs;
                rs.Open(sql, cn);
            }
            QFAIL("the statement succeeded");
        } catch (const db::DatabaseError& e) {
            QVERIFY2(e.Description().contains(descriptionHas, Qt::CaseInsensitive), qPrintable(e.Description()));
            QVERIFY(e.Number() != 0);
        }
        // The connection stays usable after a failed statement.
        QCOMPARE(cn.Execute(QStringLiteral("UPDATE Items SET Id = Id")), 3L);
    }

    void multiRowReadAndEof()
    {
        db::Connection cn;
        OpenFilled(cn);
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT Id, Name FROM Items ORDER BY Id DESC"), cn);
        // RecordCount already knows all three rows before any of them is read.
        QCOMPARE(rs.RecordCount(), 3L);
        QVERIFY(!rs.IsBOF());
        QCOMPARE(rs.FieldName(0), QStringLiteral("Id"));
        QList<qint64> ids;
        while (!rs.IsEOF()) {
            ids << rs[QStringLiteral("ID")].ToInteger();  // names compare without regard to case
            rs.MoveNext();
        }
        QCOMPARE(ids, (QList<qint64>{9, 8, 7}));
        try {
            // Past the last row, reading a field raises NoCurrentRecord and MoveNext raises too.
            // MoveFirst then returns to row 9, so the recordset can be read again.
            rs.Field(QStringLiteral("Id"));
            QFAIL("a field was read past the last row");
        } catch (const db::DatabaseError& e) {
            QCOMPARE(e.Number(), platform::err::NoCurrentRecord);
        }
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, rs.MoveNext());
        rs.MoveFirst();
        QCOMPARE(rs.Field(0).ToInteger(), qint64(9));
        rs.Close();
        QCOMPARE(rs.State(), 0);

        // An empty result is both at BOF and at EOF, yet still reports its one column.
        db::Recordset none;
        none.Open(QStringLiteral("SELECT Id FROM Items WHERE Id < 0"), cn);
        QVERIFY(none.IsEOF());
        QVERIFY(none.IsBOF());
        QCOMPARE(none.FieldCount(), 1);
    }

    // A NUL inside a literal does not end the statement: the value goes in and is found whole.
    void nulInLiteral()
    {
        db::Connection cn;
        OpenFilled(cn);
        // The name is 9 characters: "Wid", a NUL, and "get'x"; the quote is doubled for the
        // literal.
        const QString name = QStringLiteral("Wid") + QChar(0) + QStringLiteral("get'x");
        QString quoted = name;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        QCOMPARE(cn.Execute(QStringLiteral("INSERT INTO Items (Id, Name) VALUES (10, '") + quoted + QStringLiteral("')")), 1L);
        db::Recordset rs;
        // length(CAST(Name AS BLOB)) counts stored bytes, and every character here is one byte, so
        // a whole value gives 9. A value cut at the NUL would give 3.
        rs.Open(QStringLiteral("SELECT Id, length(CAST(Name AS BLOB)) AS Bytes FROM Items WHERE Name = '") + quoted
                    + QStringLiteral("'"),
                cn);
        QCOMPARE(rs.RecordCount(), 1L);
        QCOMPARE(rs.Field(QStringLiteral("Id")).ToInteger(), 10);
        QCOMPARE(rs.Field(QStringLiteral("Bytes")).ToInteger(), name.size());
    }

    void twoRecordsetsOnOneConnection()
    {
        db::Connection cn;
        OpenFilled(cn);
        db::Recordset outer, inner;
        // The outer query yields Ids 7 and 8. The inner recordset is reopened for each of them on
        // the same connection, and row 8's empty name gives "8=".
        outer.Open(QStringLiteral("SELECT Id FROM Items WHERE Id < 9 ORDER BY Id"), cn);
        QStringList pairs;
        while (!outer.IsEOF()) {
            const qint64 id = outer[QStringLiteral("Id")].ToInteger();
            inner.Open(QStringLiteral("SELECT Name FROM Items WHERE Id = %1").arg(id), cn);
            pairs << QString::number(id) + QLatin1Char('=') + inner[QStringLiteral("Name")].ToText();
            inner.Close();
            // A statement run while a recordset is open does not disturb its rows.
            cn.Execute(QStringLiteral("UPDATE Items SET Amount = 0 WHERE Id = %1").arg(id));
            outer.MoveNext();
        }
        QCOMPARE(pairs, (QStringList{QStringLiteral("7=Widget"), QStringLiteral("8=")}));
    }

    void connectionStringRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "secret";
        QTest::newRow("semicolon") << "a;b";
        QTest::newRow("closing brace") << "a}b";
        // Values with braces, semicolons, equals signs, quotes, outer blanks or no text at all
        // must come back unchanged.
        QTest::newRow("brace then semicolon") << "x};UID={mallory";
        QTest::newRow("ends with brace") << "x}";
        QTest::newRow("opening brace") << "{abc";
        QTest::newRow("equals and quotes") << "a=b\"c'd";
        QTest::newRow("outer blanks") << "  spaced  ";
        QTest::newRow("empty") << "";
    }
    void connectionStringRoundTrip()
    {
        QFETCH(QString, value);
        db::ConnectionString cs;
        cs.Set(QStringLiteral("Server"), QStringLiteral("host"));
        cs.Set(QStringLiteral("Password"), value);
        cs.Set(QStringLiteral("Database"), QStringLiteral("Co1"));
        // Both output forms must parse back to the same three keys. A count above 3 would mean
        // part of a value had been read as another key.
        for (const QString& text : {cs.ToOdbc(), cs.ToText()}) {
            const db::ConnectionString back = db::ConnectionString::Parse(text);
            // Keys are looked up without regard to case.
            QCOMPARE(back.Get(QStringLiteral("password")), value);
            QCOMPARE(back.Get(QStringLiteral("Database")), QStringLiteral("Co1"));
            QCOMPARE(back.Get(QStringLiteral("SERVER")), QStringLiteral("host"));
            QCOMPARE(back.Items().size(), 3);
        }
    }

    void connectionStringParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString text = QStringLiteral(
            "Server= sqlite:/data/co ;Database=Co1;User ID={sa};Password={p;w}}d};Extra=\"q;\"\"x\";Last=end");
        QTest::newRow("trimmed") << text << "server" << "sqlite:/data/co";
        QTest::newRow("plain") << text << "Database" << "Co1";
        QTest::newRow("key with blank") << text << "user id" << "sa";
        QTest::newRow("braced") << text << "Password" << "p;w}d";
        QTest::newRow("double quoted") << text << "Extra" << "q;\"x";
        QTest::newRow("no final semicolon") << text << "Last" << "end";
        // A key that is not present reads as empty text.
        QTest::newRow("missing key") << text << "Port" << "";
    }
    void connectionStringParse()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(db::ConnectionString::Parse(text).Get(key), value);
    }

    // A SQL Server that cannot be reached, or that accepts the connection and never answers,
    // is a failed connection within the login timeout, not a program that waits on.
    void unreachableServerFails_data()
    {
        QTest::addColumn<bool>("silentServer");
        QTest::newRow("closed port") << false;
        QTest::newRow("server that never answers") << true;
    }
    void unreachableServerFails()
    {
        QFETCH(bool, silentServer);
        if (!OdbcDriverRegistered(QStringLiteral("FreeTDS")))
            QSKIP("the FreeTDS ODBC driver is not registered");
        fixtures::PortReservation reservation;
        QTcpServer silent;
        // Port 1 is used for the closed-port row; the test relies on nothing listening there.
        quint16 port = 1;
        if (silentServer) {
            // For the silent row, a listener accepts the connection but never writes a byte.
            QVERIFY(fixtures::ListenReserved(silent, QHostAddress::LocalHost, reservation));
            port = silent.serverPort();
        }
        // The two variables make Connection use the FreeTDS driver and append the given options to
        // the connection text it builds.
        ScopedEnv driver("CORVANTIS_ODBC_DRIVER", "FreeTDS");
        // FreeTDS's automatic choice of protocol version gives up its timeout after the first
        // attempt, so the silent server is tried with one version named.
        ScopedEnv options("CORVANTIS_ODBC_OPTIONS",
                          QByteArray("Port=") + QByteArray::number(port) + ";TDS_Version=7.4;Timeout=2;");
        db::Connection cn;
        QElapsedTimer timer;
        timer.start();
        try {
            cn.Open(QStringLiteral("Server=127.0.0.1;Database=Co1;User ID=sa;Password=secret"));
            QFAIL("the connection opened");
        } catch (const db::DatabaseError& e) {
            QVERIFY(!e.Description().isEmpty());
            QVERIFY(e.Number() != 0);
        }
        // Ten seconds leaves room above the two-second driver timeout while still catching a
        // connection attempt that hangs.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // A failed Open leaves the connection closed.
        QCOMPARE(cn.State(), int(db::adStateClosed));
    }

    // The values of a stored login reach the server as they are, whatever braces and
    // semicolons they hold: read back from the login packet FreeTDS sends.
    void loginValuesReachServerIntact_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::newRow("plain") << "sa" << "secret" << "Co1";
        QTest::newRow("semicolons") << "sa;x" << "p;w;d" << "Co;1";
        QTest::newRow("braces") << "s}a" << "p}}w{d" << "{Co1}";
        QTest::newRow("ends with brace") << "sa" << "secret}" << "Co1";
        QTest::newRow("equals") << "sa" << "a=b;UID=mallory" << "Co1";
    }
    void loginValuesReachServerIntact()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        if (!OdbcDriverRegistered(QStringLiteral("FreeTDS")))
            QSKIP("the FreeTDS ODBC driver is not registered");
        fixtures::PortReservation reservation;
        QTcpServer server;
        QVERIFY(fixtures::ListenReserved(server, QHostAddress::LocalHost, reservation));
        // TDS 7.0 sends the login packet at once; the server never answers it, so the
        // connection fails after the timeout and the packet waits in the socket.
        ScopedEnv driver("CORVANTIS_ODBC_DRIVER", "FreeTDS");
        ScopedEnv options("CORVANTIS_ODBC_OPTIONS", Tds70Options(server.serverPort()));
        db::Connection cn;
        // The Open fails after the one-second timeout set by Tds70Options. The accepted connection
        // and the bytes it sent stay queued on the server.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, cn.Open(LoopbackLogin(database, user, password)));
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket* socket = server.nextPendingConnection();
        QByteArray packet;
        // The loop reads until there is at least the 8-byte header and as many bytes as its
        // big-endian length at offset 2: a length of 0x00C4 waits for 196 bytes.
        while (packet.size() < 8 || packet.size() < qFromBigEndian<quint16>(packet.constData() + 2)) {
            // If no data comes for 2 s, the loop stops. A short packet then decodes to empty
            // fields and the comparisons fail.
            if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(2000))
                break;
            packet += socket->readAll();
        }
        const Login login = DecodeLogin7(packet);
        QCOMPARE(login.user, user);
        QCOMPARE(login.password, password);
        QCOMPARE(login.database, database);
    }

    // FreeTDS ends a braced value at the first "};": such a value is refused before any
    // connection is tried, rather than letting its remainder be read as further keys.
    void valueFreeTdsCannotTakeIsRefused()
    {
        fixtures::PortReservation reservation;
        QTcpServer server;
        QVERIFY(fixtures::ListenReserved(server, QHostAddress::LocalHost, reservation));
        ScopedEnv driver("CORVANTIS_ODBC_DRIVER", "FreeTDS");
        ScopedEnv options("CORVANTIS_ODBC_OPTIONS", Tds70Options(server.serverPort()));
        db::Connection cn;
        try {
            // The password holds "};", which FreeTDS would take as the end of a braced value.
            cn.Open(LoopbackLogin(QStringLiteral("Co1"), QStringLiteral("sa"), QStringLiteral("x};UID={mallory")));
            QFAIL("the connection opened");
        } catch (const db::DatabaseError& e) {
            // The refusal names PWD, the key the password is passed under.
            QCOMPARE(e.Number(), platform::err::ProviderError);
            QVERIFY2(e.Description().contains(QLatin1String("PWD")), qPrintable(e.Description()));
        }
        // No connection reached the listener, which shows the value was refused before any attempt
        // to connect.
        QVERIFY(!server.waitForNewConnection(200));
    }
};

// The tests use no widgets, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestOdbc)
#include "test_odbc.moc"
