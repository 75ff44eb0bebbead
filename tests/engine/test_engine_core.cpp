// The request engine without a database: dispatch, the reply builder, the failure replies of
// the families not built yet, and the rules the handlers share (period checks, table names, code
// lists, quoted lists, request dates).

#include "CoreTestSupport.h"
#include "EngineSupport.h"

#include <QtTest>

using coretest::CRLF;
using coretest::ParsedReply;

namespace {

// Loads the request text into a JSON object and hands it to a new client, so each call starts
// without state left by another row. The reply is the whole text that GetData builds, including
// its "<EOF>" end mark.
QString Reply(const QString& requestJson)
{
    platform::JsonObject request;
    request.Load(requestJson);
    clsClient client;
    return client.GetData(request);
}

// Builds a request with the given action and the fixed sign-in fields. A caller's extra members
// are spliced into the emitted text rather than added through the object. The closing brace is cut
// off, and a comma, the fragment and a new brace are appended. For example, with extra
// "\"Note\":\"x\"" the text ending in "\"FolderName\":\"ALPHA\"}" becomes one ending in
// "\"FolderName\":\"ALPHA\",\"Note\":\"x\"}". The fragment must be one or more complete JSON
// members, and the emitted text must end with its brace.
QString Request(const QString& action, const QString& extra = QString())
{
    platform::JsonObject request;
    request.AddString(QStringLiteral("Action"), action);
    request.AddString(QStringLiteral("MobileNo"), QStringLiteral("9876543210"));
    request.AddString(QStringLiteral("UserID"), QStringLiteral("ADMIN"));
    request.AddString(QStringLiteral("Password"), QStringLiteral("pw"));
    request.AddString(QStringLiteral("FolderName"), QStringLiteral("ALPHA"));
    QString text = request.Emit();
    // An empty extra leaves the emitted object untouched, so no stray comma is added.
    if (!extra.isEmpty())
        text = text.left(text.size() - 1) + QLatin1Char(',') + extra + QLatin1Char('}');
    return text;
}


}  // namespace

// QtTest runs each slot in turn, and a slot with a "_data" twin once per row that the twin adds.
// Rows reach the slot through QFETCH, by the column names given to addColumn.
class TestEngineCore : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot. The temporary folder must have been made before the user
    // settings are isolated into it. Every later slot sees that isolation, because nothing here
    // undoes it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        coretest::IsolateUserSettings(m_dir);
    }

    // --- dispatch ---------------------------------------------------------------------------

    void failureReplyText()
    {
        // A request without its dates fails on the first date, before anything else is done.
        QCOMPARE(Reply(QStringLiteral("{\"Action\":\"AccountSummary\",\"MobileNo\":\"98\"}")),
                 QStringLiteral("{\"Action\":\"AccountSummary\",\"MobileNo\":\"98\",\"Status\":0,"
                                "\"Message\":\"Error while getting Account Summary.\\r\\n\\r\\nError 13-Type mismatch\"}<EOF>"));
    }

    // The two handlers of this subsystem are reached in any case; without a settings object they
    // fail inside their own trap.
    void coreActionsReachTheirHandlers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("failureLine");
        // Each action is given in two spellings of case, so these rows show that dispatch ignores
        // case. The reply still echoes the action exactly as it was sent.
        QTest::newRow("CompanyList") << QStringLiteral("CompanyList") << QStringLiteral("Error while getting Company List.");
        QTest::newRow("companylist") << QStringLiteral("companylist") << QStringLiteral("Error while getting Company List.");
        QTest::newRow("DASHBOARD") << QStringLiteral("DASHBOARD") << QStringLiteral("Error while getting dashboard.");
        QTest::newRow("dashboard") << QStringLiteral("dashboard") << QStringLiteral("Error while getting dashboard.");
    }
    // The reply is parsed, not compared as text, because the rest of the failure message depends
    // on the handler. Status is read as text, so the number 0 comes back as "0". The message must
    // begin with the family's failure line and a CRLF. QVERIFY2 prints the full message when it
    // does not.
    void coreActionsReachTheirHandlers()
    {
        QFETCH(QString, action);
        QFETCH(QString, failureLine);
        const platform::JsonObject object = ParsedReply(Reply(Request(action)));
        QCOMPARE(object.StringOf(QStringLiteral("Action")), action);
        QCOMPARE(object.StringOf(QStringLiteral("Status")), QStringLiteral("0"));
        QVERIFY2(object.StringOf(QStringLiteral("Message")).startsWith(failureLine + CRLF),
                 qPrintable(object.StringOf(QStringLiteral("Message"))));
    }

    // Action is matched whole, with no trimming. A blank before, inside or after a known action
    // makes it improper, as an unknown name does. Every reply keeps the order Action, MobileNo,
    // Status, Message and ends with "<EOF>".
    void improperAction_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        // This is the part that every improper reply shares after the echoed Action and MobileNo.
        const QString tail = QStringLiteral(",\"Status\":0,\"Message\":\"Improper Action.\"}<EOF>");
        QTest::newRow("leading blank") << QStringLiteral("{\"Action\":\" DashBoard\",\"MobileNo\":\"98\"}")
                                       << QStringLiteral("{\"Action\":\" DashBoard\",\"MobileNo\":\"98\"") + tail;
        QTest::newRow("inner blank") << QStringLiteral("{\"Action\":\"Company List\",\"MobileNo\":\"98\"}")
                                     << QStringLiteral("{\"Action\":\"Company List\",\"MobileNo\":\"98\"") + tail;
        QTest::newRow("trailing blank") << QStringLiteral("{\"Action\":\"Voucher \",\"MobileNo\":\"98\"}")
                                        << QStringLiteral("{\"Action\":\"Voucher \",\"MobileNo\":\"98\"") + tail;
        QTest::newRow("unknown") << QStringLiteral("{\"Action\":\"Login2\",\"MobileNo\":\"98\"}")
                                 << QStringLiteral("{\"Action\":\"Login2\",\"MobileNo\":\"98\"") + tail;
        // A request without Action is still answered with an Action member, and that member is
        // empty.
        QTest::newRow("no action") << QStringLiteral("{\"MobileNo\":\"98\"}")
                                   << QStringLiteral("{\"Action\":\"\",\"MobileNo\":\"98\"") + tail;
        // Text that parses to no object, such as an array, is answered as a request whose Action
        // and MobileNo are both empty.
        QTest::newRow("not an object") << QStringLiteral("[1,2]")
                                       << QStringLiteral("{\"Action\":\"\",\"MobileNo\":\"\"") + tail;
    }
    // The comparison covers the whole reply text, including member order and the end mark.
    void improperAction()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QCOMPARE(Reply(request), reply);
    }

    // A reply waits whole in the connection's queue and in the request log's journal until the
    // peer and the table have taken it: it holds the room of its bytes, not the room its text
    // could have needed in UTF-8 (three bytes a character), whichever path made it.
    void replyHoldsTheRoomOfItsBytes_data()
    {
        QTest::addColumn<QString>("request");
        // That is a million ASCII characters. The reply echoes MobileNo, so a reply built from
        // this request is over a million bytes long.
        const QString longText(1000000, QLatin1Char('7'));
        // This row follows the dispatch path that answers an unknown action.
        QTest::newRow("improper action") << QStringLiteral("{\"Action\":\"Login2\",\"MobileNo\":\"%1\"}").arg(longText);
        // This row follows a handler's failure path. The fixed mobile number is replaced in the
        // request text, so the long text becomes the MobileNo that the failure reply echoes.
        QTest::newRow("handler failure") << Request(QStringLiteral("CompanyList"), QStringLiteral("\"Note\":\"x\"")).replace(
                                               QStringLiteral("9876543210"), longText);
    }
    // Answer returns the reply as bytes, as they would be queued. The reply must exceed a million
    // bytes, which shows that the long MobileNo was echoed. Its buffer may be at most 64 bytes
    // larger than its content. A buffer sized for three UTF-8 bytes a character would hold about
    // three million bytes, so it would fail here. On failure, the first 200 bytes are printed.
    void replyHoldsTheRoomOfItsBytes()
    {
        QFETCH(QString, request);
        platform::JsonObject object;
        object.Load(request);
        clsClient client;
        const QByteArray reply = client.Answer(object);
        QVERIFY2(reply.size() > 1000000, reply.left(200).constData());
        QVERIFY2(reply.capacity() <= reply.size() + 64,
                 qPrintable(QStringLiteral("%1 bytes in room for %2").arg(reply.size()).arg(reply.capacity())));
    }

    // --- reply builder ----------------------------------------------------------------------

    void makeJsonText_data()
    {
        // Each list alternates a key and its value. The text is the JSON object that MakeJsonText
        // builds from them, followed by "<EOF>".
        QTest::addColumn<QVariantList>("pairs");
        QTest::addColumn<QString>("text");
        QTest::newRow("head") << QVariantList{QStringLiteral("Status"), 1, QStringLiteral("Message"), QStringLiteral("Success")}
                              << QStringLiteral("{\"Status\":1,\"Message\":\"Success\"}<EOF>");
        // A date-time with a time of day is written as "yyyy-MM-dd hh:mm:ss". The same value at
        // midnight, in the next row, loses its time part.
        QTest::newRow("date with time") << QVariantList{QStringLiteral("D"), QDateTime(QDate(2025, 4, 1), QTime(10, 5, 0))}
                                        << QStringLiteral("{\"D\":\"2025-04-01 10:05:00\"}<EOF>");
        QTest::newRow("date at midnight") << QVariantList{QStringLiteral("D"), coretest::Midnight(2025, 4, 1)}
                                          << QStringLiteral("{\"D\":\"2025-04-01\"}<EOF>");
        // A plain QDate is written as the date alone, as midnight is.
        QTest::newRow("date") << QVariantList{QStringLiteral("D"), QDate(2024, 12, 31)}
                              << QStringLiteral("{\"D\":\"2024-12-31\"}<EOF>");
        // Booleans become JSON true and false, not text or numbers.
        QTest::newRow("booleans") << QVariantList{QStringLiteral("T"), true, QStringLiteral("F"), false}
                                  << QStringLiteral("{\"T\":true,\"F\":false}<EOF>");
        // A whole double is written without a decimal point, a fraction keeps its digits, and a
        // 64-bit integer above the 32-bit range keeps all its digits.
        QTest::newRow("numbers") << QVariantList{QStringLiteral("A"), 1300.0, QStringLiteral("B"), -12.5,
                                                 QStringLiteral("C"), qint64(5000000000)}
                                 << QStringLiteral("{\"A\":1300,\"B\":-12.5,\"C\":5000000000}<EOF>");
        // A single-precision 0.1f comes out as 0.1. Widening it to double would add stray digits,
        // so the float is formatted at its own precision.
        QTest::newRow("16-bit and single") << QVariantList{QStringLiteral("W"), QVariant::fromValue(qint16(-5)),
                                                           QStringLiteral("F"), QVariant::fromValue(0.1f)}
                                           << QStringLiteral("{\"W\":-5,\"F\":0.1}<EOF>");
        // A byte is no number of the reply: it becomes its text.
        QTest::newRow("byte") << QVariantList{QStringLiteral("B"), QVariant::fromValue(uchar(7))}
                              << QStringLiteral("{\"B\":\"7\"}<EOF>");
        // A null QString held in a QVariant is a valid value, and it becomes an empty string. Only
        // a null QVariant is refused, as makeJsonTextRefusesNull shows.
        QTest::newRow("empty text") << QVariantList{QStringLiteral("E"), QString()} << QStringLiteral("{\"E\":\"\"}<EOF>");
        // A key left without its value at the end of the list is dropped without an error.
        QTest::newRow("odd count") << QVariantList{QStringLiteral("Status"), 0, QStringLiteral("Message")}
                                   << QStringLiteral("{\"Status\":0}<EOF>");
        // An empty list still gives an object, "{}", with the end mark.
        QTest::newRow("nothing") << QVariantList{} << QStringLiteral("{}<EOF>");
        // Keys keep the order they were given in; they are not sorted.
        QTest::newRow("order kept") << QVariantList{QStringLiteral("Z"), 1, QStringLiteral("A"), 2}
                                    << QStringLiteral("{\"Z\":1,\"A\":2}<EOF>");
    }
    // MakeJsonText is static, so it needs no client.
    void makeJsonText()
    {
        QFETCH(QVariantList, pairs);
        QFETCH(QString, text);
        QCOMPARE(clsClient::MakeJsonText(pairs), text);
    }

    // A null QVariant value must raise a platform RuntimeError numbered InvalidUseOfNull. If the
    // call returns normally, QFAIL ends the slot. An exception of any other type leaves the slot
    // uncaught.
    void makeJsonTextRefusesNull()
    {
        try {
            clsClient::MakeJsonText({QStringLiteral("Message"), QVariant()});
            QFAIL("a null value was accepted");
        } catch (const platform::RuntimeError& e) {
            QCOMPARE(e.Number(), platform::err::InvalidUseOfNull);
        }
    }

    // --- shared rules -----------------------------------------------------------------------

    void checkValidDates_data()
    {
        // Each row gives a period and says whether both dates must lie in one company year. The
        // slot passes a company span of two such years, starting on the first day of the company's
        // first year.
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<bool>("sameYear");
        QTest::addColumn<QString>("message");  // empty: valid
        // This specific date is the one the checks treat as blank. It is a valid QDate, not a
        // default-constructed invalid one.
        const QDate empty(1899, 12, 30);
        // With both dates blank, the start is reported, so the start is checked before the last
        // date.
        QTest::newRow("both blank") << empty << empty << false << QStringLiteral("Start Date is Blank.");
        QTest::newRow("start blank") << empty << QDate(2024, 5, 1) << false << QStringLiteral("Start Date is Blank.");
        QTest::newRow("last blank") << QDate(2024, 5, 1) << empty << false << QStringLiteral("Last Date is Blank.");
        QTest::newRow("before company") << QDate(2024, 3, 31) << QDate(2024, 5, 1) << false
                                        << QStringLiteral("Start Date is before Company Start Date.");
        QTest::newRow("after company") << QDate(2024, 5, 1) << QDate(2026, 4, 1) << false
                                       << QStringLiteral("Last Date is After Company Last Date.");
        QTest::newRow("reversed") << QDate(2024, 6, 1) << QDate(2024, 5, 1) << false
                                  << QStringLiteral("Start Date is After Last Date.");
        // Years are counted from the company's start. A period running from late in the first year
        // into the second fails when one year is required, and passes when it is not.
        QTest::newRow("across years") << QDate(2025, 3, 15) << QDate(2025, 4, 10) << true
                                      << QStringLiteral("Start & Last date must be from same financial year.");
        // The first day of the second year belongs to the second year. It and the day before it
        // therefore span two years.
        QTest::newRow("anniversary is the second year") << QDate(2025, 3, 31) << QDate(2025, 4, 1) << true
                                                        << QStringLiteral("Start & Last date must be from same financial year.");
        QTest::newRow("across years allowed") << QDate(2025, 3, 15) << QDate(2025, 4, 10) << false << QString();
        QTest::newRow("second year") << QDate(2025, 4, 1) << QDate(2025, 4, 30) << true << QString();
        // The first year from its first day to its last day is a single year, so it passes.
        QTest::newRow("first year whole") << QDate(2024, 4, 1) << QDate(2025, 3, 31) << true << QString();
    }
    // The error text is preset before the check runs. A passing check must leave that earlier text
    // as it was. A failing check must replace all of it with its own message, not append to it.
    // The result must be true exactly when the row's message is empty.
    void checkValidDates()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, last);
        QFETCH(bool, sameYear);
        QFETCH(QString, message);
        clsClient client;
        EngineTestAccess::ErrorText(client) = QStringLiteral("earlier text") + CRLF;
        const bool valid = EngineTestAccess::CheckValidDates(client, QDate(2024, 4, 1), QDate(2026, 3, 31), start, last, sameYear);
        QCOMPARE(valid, message.isEmpty());
        QCOMPARE(EngineTestAccess::ErrorText(client), message.isEmpty() ? QStringLiteral("earlier text") + CRLF : message);
    }

    // Each row is named after its type and kind, for example "SAO P", through addRow's format.
    void getTableName_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        const auto row = [](const char* type, const char* kind, const char* table) {
            QTest::addRow("%s %s", type, kind) << QString::fromLatin1(type) << QString::fromLatin1(kind) << QString::fromLatin1(table);
        };
        // For this type, kind "D" gives the register table and "A" gives the products table.
        row("INV", "D", "FaSalesInvoiceRegister");
        row("CCN", "A", "FaSalesInvoiceProducts");
        // Kind is compared with case kept, so a lower-case "d" does not pick the register. It
        // falls to the products table, as another kind does.
        row("INV", "d", "FaSalesInvoiceProducts");
        row("SDN", "D", "FaPurchaseBillRegister");
        row("SNT", "P", "FaSaleNoteProducts");
        row("SAO", "D", "FaSalesOrderRegister");
        row("SAO", "P", "FaSalesOrderProducts");
        row("SAO", "X", "FaSalesOrderSchedule");
        row("PUO", "S", "FaPurchaseOrderSchedule");
        row("GIN", "D", "FaGoodsInwardRegister");
        row("CLN", "S", "FaDeliveryChallanProducts");
        row("RET", "D", "FaIssueRegister");
        row("PRE", "P", "FaProductionProducts");
        row("SCR", "D", "FaItemLedger");
        row("JOV", "A", "FaOSReg");
        row("EXP", "D", "FaAccountLedger");
        // Some types give the same table whatever the kind, as "PTY" with "X" shows.
        row("PTY", "X", "FaAccountLedger");
        // Type is compared with case kept, so a lower-case type gives no table. An unknown,
        // shortened or empty type likewise gives an empty name, not an error.
        row("sao", "D", "");
        row("SQT", "D", "");
        row("IN", "D", "");
        row("", "D", "");
    }
    void getTableName()
    {
        QFETCH(QString, type);
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QCOMPARE(EngineTestAccess::GetTableName(type, kind), table);
    }

    // The list is comma separated. A code is found only when it equals a whole entry, with blanks
    // trimmed from both sides and case ignored.
    void codeInList_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("found");
        QTest::newRow("entry") << QStringLiteral("07") << QStringLiteral("01,06,07,08") << true;
        QTest::newRow("other case") << QStringLiteral("sd") << QStringLiteral("SA,PU,SD") << true;
        QTest::newRow("blanks around") << QStringLiteral(" 07 ") << QStringLiteral("01, 07") << true;
        QTest::newRow("first") << QStringLiteral("001") << QStringLiteral("001,006") << true;
        // A code that is only part of an entry does not match, so the lookup is not a substring
        // search.
        QTest::newRow("piece of an entry") << QStringLiteral("0") << QStringLiteral("01,06,07") << false;
        QTest::newRow("piece of a code") << QStringLiteral("S") << QStringLiteral("SA,PU") << false;
        QTest::newRow("digit") << QStringLiteral("1") << QStringLiteral("01,06") << false;
        // Entries are compared as text, not as numbers, so "007" does not equal "07".
        QTest::newRow("longer code") << QStringLiteral("007") << QStringLiteral("01,06,07") << false;
        QTest::newRow("empty") << QString() << QStringLiteral("01,06,07") << false;
        // A code holding a comma cannot match across two neighbouring entries.
        QTest::newRow("across entries") << QStringLiteral("1,0") << QStringLiteral("01,06") << false;
        QTest::newRow("empty list") << QStringLiteral("SA") << QString() << false;
    }
    void codeInList()
    {
        QFETCH(QString, code);
        QFETCH(QString, list);
        QFETCH(bool, found);
        QCOMPARE(engine::IsCodeInList(code, list), found);
    }

    // Each entry of the stored list is trimmed and wrapped in single quotes, and the entries are
    // joined with commas and no blanks.
    void quotedList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("outer blanks") << QStringLiteral(" 01,02 ") << QStringLiteral("'01','02'");
        QTest::newRow("inner blanks go") << QStringLiteral("01 , 02") << QStringLiteral("'01','02'");
        QTest::newRow("one") << QStringLiteral("01") << QStringLiteral("'01'");
        // An empty or all-blank list gives an empty result, not a pair of quotes.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
        // A quote inside an entry is doubled, so an entry such as 0'1 becomes '0''1'.
        QTest::newRow("quote") << QStringLiteral("0'1,02") << QStringLiteral("'0''1','02'");
    }
    void quotedList()
    {
        QFETCH(QString, stored);
        QFETCH(QString, quoted);
        QCOMPARE(engine::QuotedList(stored), quoted);
    }

    void requestDate_data()
    {
        // The time part is accepted and dropped, whether it follows a blank or a "T".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");  // invalid: error 13
        QTest::newRow("date") << QStringLiteral("2025-04-01") << QDate(2025, 4, 1);
        QTest::newRow("empty date") << QStringLiteral("1899-12-30") << QDate(1899, 12, 30);
        QTest::newRow("with time") << QStringLiteral("2025-04-01 10:30:00") << QDate(2025, 4, 1);
        QTest::newRow("empty text") << QString() << QDate();
        QTest::newRow("words") << QStringLiteral("today") << QDate();
        QTest::newRow("no such month") << QStringLiteral("2025-13-01") << QDate();
        QTest::newRow("with T") << QStringLiteral("2025-04-01T10:30:00") << QDate(2025, 4, 1);
        // Only year-first text with a four-digit year is read.
        QTest::newRow("month first") << QStringLiteral("04/01/2025") << QDate();
        // A time that names no real time of day makes the whole text no date.
        QTest::newRow("no such time") << QStringLiteral("2025-04-01 25:00:00") << QDate();
        QTest::newRow("short year") << QStringLiteral("25-04-01") << QDate();
        // A time without its seconds is taken as the runtime's date conversion takes it.
        QTest::newRow("time without seconds") << QStringLiteral("2026-04-01 10:00") << QDate(2026, 4, 1);
        QTest::newRow("T time without seconds") << QStringLiteral("2026-04-01T10:00") << QDate(2026, 4, 1);
        // Without seconds, a time that does not exist, such as 24:00, is still refused.
        QTest::newRow("no such time without seconds") << QStringLiteral("2026-04-01 24:00") << QDate();
        // A time part must have at least hours and two-digit minutes. A blank before the "T" is
        // not allowed either.
        QTest::newRow("hour alone") << QStringLiteral("2026-04-01 10") << QDate();
        QTest::newRow("one-digit minute") << QStringLiteral("2026-04-01 10:5") << QDate();
        QTest::newRow("blank then T") << QStringLiteral("2026-04-01 T10:00") << QDate();
    }
    // A valid expected date means the call must return it. An invalid one means the call must
    // throw a RuntimeError numbered TypeMismatch, whose description is "Type mismatch".
    void requestDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // The blank date passes this branch like any other date, because it is a valid QDate.
        if (date.isValid()) {
            QCOMPARE(engine::RequestDate(text), date);
            return;
        }
        try {
            engine::RequestDate(text);
            QFAIL("no error for a text that is no date");
        } catch (const platform::RuntimeError& e) {
            QCOMPARE(e.Number(), platform::err::TypeMismatch);
            QCOMPARE(e.Description(), QStringLiteral("Type mismatch"));
        }
    }

private:
    // The folder lives as long as the test object, which is after every slot has run.
    // QTemporaryDir removes it when it is destroyed.
    QTemporaryDir m_dir;
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestEngineCore)
#include "test_engine_core.moc"
