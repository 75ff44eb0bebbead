/*
 * Builds a demo trading company as one SQLite database: CreateDemoCompany writes the schema into a
 * ".building" file, lets a Generator fill it, adds the other demo parts, commits, and only then
 * renames the file into place. The Generator first writes the masters and the openings, then
 * trades day by day from the year's start through today, and at the end writes the orders,
 * outstanding bills, monthly balances and stock it has been keeping in memory. Every daily step
 * updates shared state (stock per store, quantities on order, balances per account and branch and
 * month, bills, cash and bank), so the Write steps must come last. Table wraps one prepared INSERT
 * per table, and Random draws from a fixed seed, so the output depends only on the dates and on
 * the order of the draws.
 */
#include "DemoCompany.h"
#include "DemoDocuments.h"
#include "DemoLedgers.h"
#include "DemoMasters.h"

#include "Fixtures.h"
#include "core/RuntimeError.h"
#include "database/SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace demo {

namespace {

// Every failure of the generation ends here as a std::runtime_error; CreateDemoCompany's catch-all
// removes the half-built file and rethrows it.
[[noreturn]] void Fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// Money is counted in paise, so that every total is exact; it is stored in rupees.
using Paise = qint64;
// Paise per rupee: 150000 * kRupee is 15,000,000 paise. Amounts stay in whole paise until they are
// written.
constexpr Paise kRupee = 100;

// Used only when a value is written: 12345 paise becomes 123.45.
double Rupees(Paise amount)
{
    return static_cast<double>(amount) / 100.0;
}

// Rounds to the nearest paisa, halves away from zero (llround): Percent(14500, 78) is 11310, and
// Percent(12345, 9) is 1111.05, so 1111.
Paise Percent(Paise amount, double percent)
{
    return std::llround(static_cast<double>(amount) * percent / 100.0);
}

// The date written where a column has no date (the cheque date of a cash voucher, a bill with no
// referenced document). ReceiveGoods also puts it in a schedule row to mark a row that will get
// nothing more.
const QDate kEmptyDate(1899, 12, 30);
// The month columns Month1 to Month24 of the balance and stock tables. The arrays that feed them
// are one longer, with index 0 holding the opening and index MonthNo(date) holding each month.
constexpr int kMonthColumns = 24;

// splitmix64: the same sequence on every platform and standard library, so a day always gives the
// same company.
class Random {
public:
    // The same seed gives the same sequence. Each draw moves every later draw, so adding, removing
    // or reordering a call to Random changes the whole company from that point on.
    explicit Random(quint64 seed) : m_state(seed) {}

    // Advances the state by a fixed step and mixes the result. m_state is the only state, so the
    // sequence depends only on the seed and on how many draws came before.
    quint64 Next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits of a draw and scales them into [0, 1). The value can be 0 but never
    // reaches 1.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Both ends are included: Int(1, 4) gives 1, 2, 3 or 4. When high <= low it returns low
    // without drawing, so that call does not move the sequence.
    int Int(int low, int high)
    {
        if (high <= low)
            return low;
        return low + static_cast<int>(Next() % static_cast<quint64>(high - low + 1));
    }
    // True with probability p. Chance(0) is never true and Chance(1) is always true, because
    // Unit() stays below 1.
    bool Chance(double p) { return Unit() < p; }
    // An index below n that favours the first ones: a few customers buy far more than the rest.
    int Skewed(int n) { return std::min(n - 1, static_cast<int>(n * std::pow(Unit(), 1.7))); }
    // Shuffles from the back: each position i - 1 swaps with a random index in 0..i - 1. A vector
    // of zero or one element is left alone and draws nothing.
    template <typename T>
    void Shuffle(std::vector<T>& values)
    {
        for (size_t i = values.size(); i > 1; --i)
            std::swap(values[i - 1], values[static_cast<size_t>(Int(0, static_cast<int>(i) - 1))]);
    }

private:
    // The only state of the generator, advanced once by every Next().
    quint64 m_state;
};

// --- writing ------------------------------------------------------------------------------------

class Database {
public:
    // Opens the file, or creates it when it is missing. sqlite3_open_v2 may set a handle even when
    // it fails, so the handle is closed and cleared before throwing. The message comes from that
    // handle, or says "out of memory" when there is none.
    explicit Database(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            Fail(QStringLiteral("cannot create ") + path + QStringLiteral(": ") + message);
        }
    }
    // The result is not checked here; a caller that needs to know whether the file closed properly
    // calls Close(), which clears m_db so this later close has nothing to do.
    ~Database() { sqlite3_close(m_db); }
    // The handle has one owner; a copy would close it twice.
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The raw handle, for the Tables and for the other demo writers that CreateDemoCompany calls.
    // It stays owned by this Database.
    sqlite3* Handle() const { return m_db; }

    // sqlite3_exec runs every statement in the text, so the whole schema goes in through one call.
    // On failure the SQLite message is freed and thrown together with the first 200 characters of
    // the SQL.
    void Exec(const QString& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = QString::fromUtf8(message ? message : "error");
            sqlite3_free(message);
            Fail(text + QStringLiteral(" in: ") + sql.left(200));
        }
    }

    // Unlike the destructor, this checks the close. sqlite3_close refuses while prepared
    // statements are still open, so every Table on this database must be destroyed first.
    void Close()
    {
        if (sqlite3_close(m_db) != SQLITE_OK)
            Fail(QStringLiteral("cannot close the new database: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_db = nullptr;
    }

private:
    // Null after Close(), and when the open failed.
    sqlite3* m_db = nullptr;
};

// One prepared INSERT of a table, bound afresh for every row; values are stored as the embedded
// database stores them (fixtures::StorageValue).
class Table {
public:
    // Builds "INSERT INTO name (a, b, c) VALUES (?1, ?2, ?3)" for three columns and prepares it
    // once. The column count is kept so that Add can refuse a row of the wrong width.
    Table(Database& db, const QString& name, const QStringList& columns) : m_db(db.Handle()), m_name(name), m_width(columns.size())
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?%1").arg(i + 1);
        const QString sql = QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                            + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &m_statement, nullptr) != SQLITE_OK)
            Fail(QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in: ") + sql);
    }
    // Ends the prepared statement. This must happen before Database::Close can succeed.
    ~Table() { sqlite3_finalize(m_statement); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Binds every value on each call, so sqlite3_reset, which keeps the old bindings, never leaves
    // a stale one. The reset comes before the result is checked, so the statement is ready for the
    // next row even after a failed step.
    void Add(const QVariantList& values)
    {
        if (values.size() != m_width)
            Fail(QStringLiteral("%1 values for the %2 columns of %3").arg(values.size()).arg(m_width).arg(m_name));
        for (qsizetype i = 0; i < values.size(); ++i)
            Bind(static_cast<int>(i + 1), values.at(i));
        const int rc = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        if (rc != SQLITE_DONE)
            Fail(QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in a row of ") + m_name);
        ++m_rows;
    }
    // Counts only the rows that were stored. Run reports this for the ledger and the item ledger.
    int Rows() const { return m_rows; }

private:
    // The value first goes through fixtures::StorageValue. An invalid result is bound as NULL, the
    // integer types as int64, a double as a double, and anything else as its string form.
    // SQLITE_TRANSIENT makes SQLite copy the text, because the QByteArray is gone at the end of
    // its block.
    void Bind(int index, const QVariant& value)
    {
        const QVariant stored = fixtures::StorageValue(value);
        int rc = SQLITE_OK;
        if (!stored.isValid()) {
            rc = sqlite3_bind_null(m_statement, index);
        } else {
            switch (stored.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(m_statement, index, stored.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_statement, index, stored.toDouble());
                break;
            default: {
                const QByteArray text = stored.toString().toUtf8();
                rc = sqlite3_bind_text(m_statement, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            Fail(QStringLiteral("cannot bind value %1 of %2").arg(index).arg(m_name));
    }

    // Borrowed from the Database, so a Table must not outlive it.
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    QString m_name;
    // The column count given to the constructor; Add compares each row with it.
    qsizetype m_width;
    // Incremented only after a row is stored.
    int m_rows = 0;
};

// Splits a comma list and trims each name: "A, B" gives {"A", "B"}. Only commas separate, so a
// name must not contain one.
QStringList Columns(const char* list)
{
    QStringList columns = QString::fromLatin1(list).split(QLatin1Char(','));
    for (QString& c : columns)
        c = c.trimmed();
    return columns;
}

// For ("AccountCode, BranchCode", "OpeningBalance", "Total") this gives the two keys,
// OpeningBalance, then Month1Total to Month24Total: 27 columns. That matches the rows
// WriteBalances builds, two keys plus the 25 values of an array.
QStringList MonthColumns(const char* fixed, const QString& opening, const QString& suffix)
{
    QStringList columns = Columns(fixed);
    columns << opening;
    for (int k = 1; k <= kMonthColumns; ++k)
        columns << QStringLiteral("Month%1").arg(k) + suffix;
    return columns;
}

// --- the company's masters ------------------------------------------------------------------------

enum StoreIndex { MG, SR, NG, StoreCount };

// Branch is an index into kBranches: the Nashik godown belongs to branch 1, the two Pune stores to
// branch 0.
struct StoreInfo {
    QString Code;
    QString Name;
    int Branch;
};

// Cash and Bank are the account codes whose postings PostVoucher follows in m_cash and m_bank.
// MainStore takes the branch's invoices, orders and purchases; CounterStore takes its cash memos.
struct BranchInfo {
    QString Code;
    QString Name;
    QString StateCode;
    QString Cash;
    QString Bank;
    StoreIndex MainStore;
    StoreIndex CounterStore;
    Paise CashLimit;  // cash above this goes to the bank
};

// The rows must stay in the order of StoreIndex, because the code indexes this array by MG, SR and
// NG.
const StoreInfo kStores[StoreCount] = {
    {QStringLiteral("MG"), QStringLiteral("Main Godown, Pune"), 0},
    {QStringLiteral("SR"), QStringLiteral("Showroom, Pune"), 0},
    {QStringLiteral("NG"), QStringLiteral("Nashik Godown"), 1},
};

// Index 0 is the head office, with code "01". BranchIndex turns any code other than "01" into 1.
const BranchInfo kBranches[2] = {
    {QStringLiteral("01"), QStringLiteral("Pune Head Office"), QStringLiteral("027"), QStringLiteral("CA01"), QStringLiteral("BK01"),
     MG, SR, 150000 * kRupee},
    {QStringLiteral("02"), QStringLiteral("Nashik Branch"), QStringLiteral("027"), QStringLiteral("CA02"), QStringLiteral("BK02"), NG, NG,
     80000 * kRupee},
};

// One customer or supplier; its index in m_parties is the number the code passes around as `p`.
// StateCode is compared with the branch's state code to choose between the GST halves and the
// integrated tax.
struct Party {
    QString Code;
    QString Name;
    int Branch = 0;
    QString Place;
    QString StateCode;
    int CreditPeriod = 30;
    QString Salesman;
    QString Agent;
    QString PriceList;
    bool Debtor = true;
    bool SecondLocation = false;
    int BillCounter = 0;  // a supplier's own bill numbers
    // Indexes into m_bills of this party's bills. Settled ones stay in the list until Overdue
    // takes them out.
    std::vector<int> OpenBills;
};

// One product line, each variant of which becomes an item. The rate of variant v is FirstRate
// times Growth to the power v, before rounding. Gst is the rate in percent, and Showroom says
// whether the showroom keeps the family.
struct Family {
    QString Name;
    QString Unit;
    QStringList Variants;
    double FirstRate;
    double Growth;
    int Gst;
    bool Showroom;
};

// The order here fixes the item codes (I0001 onwards, family after family, variant after variant).
// It also fixes each item's supplier, which AddItems derives from the family's index.
std::vector<Family> Families()
{
    const auto f = [](const char* name, const char* unit, const char* variants, double firstRate, double growth, int gst,
                      bool showroom) {
        return Family{QString::fromLatin1(name), QString::fromLatin1(unit), QString::fromLatin1(variants).split(QLatin1Char('|')),
                      firstRate, growth, gst, showroom};
    };
    std::vector<Family> families = {
        f("PVC Pipe 6m", "NOS", "20mm|25mm|32mm|40mm|50mm|63mm|75mm|90mm|110mm", 145, 1.32, 18, false),
        f("CPVC Pipe 3m", "NOS", "15mm|20mm|25mm|32mm|40mm", 210, 1.35, 18, false),
        f("GI Pipe 6m", "NOS", "15mm|20mm|25mm|32mm|40mm", 720, 1.3, 18, false),
        f("PVC Elbow", "NOS", "20mm|25mm|32mm|40mm|50mm|63mm|75mm", 9, 1.4, 18, true),
        f("PVC Tee", "NOS", "20mm|25mm|32mm|40mm|50mm|63mm", 12, 1.4, 18, true),
        f("Brass Ball Valve", "NOS", "15mm|20mm|25mm|32mm|40mm|50mm", 260, 1.45, 18, true),
        f("Gate Valve", "NOS", "15mm|20mm|25mm|40mm|50mm", 420, 1.5, 18, false),
        f("Solvent Cement", "TIN", "100ml|250ml|500ml|1L", 95, 1.9, 18, true),
        f("PTFE Thread Tape", "NOS", "12mm x 10m", 18, 1, 18, true),
        f("CP Bib Cock", "NOS", "Long Body|Short Body|Two Way", 420, 1.2, 18, true),
        f("Shower Head", "NOS", "4 inch|6 inch|8 inch", 380, 1.45, 18, true),
        f("Kitchen Sink SS", "NOS", "18x16 inch|24x18 inch|37x18 inch Drainboard", 2400, 1.4, 18, false),
        f("Water Tank Triple Layer", "NOS", "500L|1000L|1500L|2000L", 3600, 1.55, 18, false),
        f("Copper Wire 90m", "COIL", "0.75 sqmm|1.0 sqmm|1.5 sqmm|2.5 sqmm|4.0 sqmm|6.0 sqmm", 1150, 1.4, 18, true),
        f("Flexible Cable 100m", "COIL", "3 core 1.5 sqmm|3 core 2.5 sqmm|4 core 4 sqmm", 4200, 1.6, 18, false),
        f("PVC Conduit Pipe 3m", "NOS", "20mm|25mm|32mm", 48, 1.3, 18, false),
        f("Conduit Bend", "NOS", "20mm|25mm", 11, 1.3, 18, true),
        f("MCB Single Pole", "NOS", "6A|10A|16A|20A|25A|32A", 185, 1.08, 18, true),
        f("MCB Double Pole", "NOS", "16A|32A|40A|63A", 520, 1.15, 18, true),
        f("RCCB 4 Pole", "NOS", "25A|40A|63A", 2650, 1.12, 18, true),
        f("Distribution Board", "NOS", "4 way|6 way|8 way|12 way", 780, 1.25, 18, false),
        f("LED Bulb", "NOS", "5W|7W|9W|12W|15W|20W", 65, 1.2, 12, true),
        f("LED Tube Light", "NOS", "10W|20W|36W", 240, 1.3, 12, true),
        f("LED Panel Light", "NOS", "6W Round|12W Round|18W Round|12W Square|18W Square", 310, 1.2, 12, true),
        f("Ceiling Fan", "NOS", "900mm|1200mm|1400mm|1200mm BLDC", 1850, 1.2, 18, true),
        f("Exhaust Fan", "NOS", "150mm|225mm|300mm", 1100, 1.3, 18, true),
        f("Modular Switch", "NOS", "6A One Way|6A Two Way|16A|Bell Push|Fan Regulator", 45, 1.5, 18, true),
        f("Modular Socket", "NOS", "6A|16A|USB Charger", 95, 1.6, 18, true),
        f("Switch Plate", "NOS", "2 Module|4 Module|6 Module|8 Module|12 Module", 60, 1.35, 18, true),
        f("Extension Board", "NOS", "4 Socket|6 Socket with Switch", 340, 1.5, 18, true),
        f("Insulation Tape", "NOS", "Black|Red|Green|Blue", 22, 1, 18, true),
        f("Cable Tie Pack of 100", "PKT", "100mm|150mm|200mm|300mm", 35, 1.35, 18, true),
        f("Emulsion Paint White", "TIN", "1L|4L|10L|20L", 340, 3.1, 18, true),
        f("Emulsion Paint Ivory", "TIN", "1L|4L|10L|20L", 355, 3.1, 18, true),
        f("Emulsion Paint Sky Blue", "TIN", "1L|4L|10L|20L", 365, 3.1, 18, true),
        f("Emulsion Paint Lemon Yellow", "TIN", "1L|4L|10L|20L", 365, 3.1, 18, true),
        f("Emulsion Paint Apricot", "TIN", "1L|4L|10L|20L", 370, 3.1, 18, true),
        f("Emulsion Paint Light Grey", "TIN", "1L|4L|10L|20L", 360, 3.1, 18, true),
        f("Enamel Paint Black", "TIN", "500ml|1L|4L", 190, 1.9, 18, true),
        f("Enamel Paint Red Oxide", "TIN", "500ml|1L|4L", 175, 1.9, 18, true),
        f("Enamel Paint Signal Red", "TIN", "500ml|1L|4L", 210, 1.9, 18, true),
        f("Wall Primer", "TIN", "1L|4L|10L|20L", 180, 3.1, 18, true),
        f("Paint Brush", "NOS", "1 inch|2 inch|3 inch|4 inch", 35, 1.45, 18, true),
        f("Paint Roller", "NOS", "7 inch|9 inch", 160, 1.3, 18, true),
        f("Sandpaper Sheet", "NOS", "80 grit|120 grit|180 grit|220 grit", 12, 1, 18, true),
        f("Wall Putty", "BAG", "20kg|40kg", 540, 1.85, 18, false),
        f("Tile Adhesive", "BAG", "20kg|30kg", 460, 1.4, 18, false),
        f("Cement OPC 53 Grade", "BAG", "50kg", 390, 1, 28, false),
        f("Cement PPC", "BAG", "50kg", 360, 1, 28, false),
        f("White Cement", "BAG", "5kg|25kg", 140, 4.6, 28, false),
        f("Plywood 8x4", "SHEET", "6mm|12mm|18mm|19mm BWP", 890, 1.5, 18, false),
        f("Wire Mesh Roll", "ROLL", "1x1 inch|Chicken Mesh", 1350, 0.8, 18, false),
        f("Steel Wire Nails", "KG", "1 inch|1.5 inch|2 inch|3 inch|4 inch", 92, 1, 18, false),
        f("SS Door Hinge", "PAIR", "3 inch|4 inch|5 inch", 110, 1.3, 18, true),
        f("Door Handle SS", "NOS", "6 inch|8 inch|10 inch", 240, 1.3, 18, true),
        f("Aldrop SS", "NOS", "8 inch|10 inch|12 inch", 310, 1.25, 18, true),
        f("Tower Bolt", "NOS", "4 inch|6 inch|8 inch|10 inch", 65, 1.25, 18, true),
        f("Mortise Lock", "NOS", "Brass 6 Lever|SS 8 Lever", 1450, 1.4, 18, true),
        f("Padlock", "NOS", "40mm|50mm|65mm", 180, 1.4, 18, true),
        f("Wood Screw Box of 100", "BOX", "6x1|8x1.5|8x2|10x2|10x3", 85, 1.25, 18, true),
        f("Nylon Wall Plug Box of 100", "BOX", "6mm|8mm|10mm", 70, 1.3, 18, true),
        f("Drill Bit Set", "SET", "HSS 13 Pcs|Masonry 5 Pcs|Wood 7 Pcs", 420, 1.1, 18, true),
        f("Angle Grinder Disc", "NOS", "Cutting 4 inch|Grinding 4 inch|Cutting 14 inch", 28, 2.4, 18, true),
        f("Hammer", "NOS", "250g|500g|1kg", 210, 1.35, 18, true),
        f("Measuring Tape", "NOS", "3m|5m|7.5m", 120, 1.4, 18, true),
    };
    return families;
}

// One stock item. Its index in m_items is the ItemIndex used by the order and sale lines and by
// the stock arrays.
struct Item {
    QString Code;
    QString Name;
    QString Unit;
    Paise Rate = 0;  // sales rate of one unit
    Paise Cost = 0;  // purchase rate of one unit
    int Gst = 18;
    bool Showroom = false;
    std::array<qint64, StoreCount> Base{};  // the stock a store keeps when it is full (0: not kept there)
    // A party index among the suppliers, 200 to 259, set by AddItems.
    int Supplier = 0;
};

// The codes of the two halves and of the integrated tax for one GST rate.
struct GstCodes {
    QString Cgst;
    QString Sgst;
    QString Igst;
};

// GstFor(18) gives C18, S18 and I18, the same codes AddSetup writes to the GST master for each
// rate.
GstCodes GstFor(int rate)
{
    const QString r = QString::number(rate);
    return {QStringLiteral("C") + r, QStringLiteral("S") + r, QStringLiteral("I") + r};
}

// --- documents --------------------------------------------------------------------------------

struct Key {
    // A document's key: the year, the branch code, the type, a series (always empty here) and the
    // number as text.
    int Year = 0;
    QString Branch;
    QString Type;
    QString Series;
    QString No;
};

// One line of a voucher: a positive amount is a debit, a negative one a credit, and PostVoucher
// refuses a voucher whose lines do not add up to zero.
struct Line {
    QString Account;
    Paise Amount = 0;
    QString Narration{};
    QString Location = QStringLiteral("001");
    QString ChequeNo{};
    QDate ChequeDate = kEmptyDate;
};

// A bill open against a party. Pending starts at Amount and goes down as Settle settles it; Due is
// BillDate plus the party's credit period at the time the bill is made.
struct Bill {
    Key DocKey;
    QString Account;
    int Party = 0;
    QString Location;
    QString Branch;
    QDate DocumentDate;
    QString BillNo;
    QDate BillDate;
    int CreditPeriod = 0;
    Paise Amount = 0;
    Paise Pending = 0;
    QDate Due;
};

// One settlement of one bill by a receipt or payment. AccountSno is 2 because the party is the
// second line of every settling voucher.
struct Settlement {
    Key DocKey;
    int Sno = 0;
    int AccountSno = 0;
    QDate Date;
    Paise Amount = 0;  // negative
    int BillIndex = 0;
};

// One delivery date of an order line; Pending is what is still to come on that date.
struct ScheduleRow {
    QDate Date;
    qint64 Quantity = 0;
    qint64 Pending = 0;
};

// An order line. Its Pending is reduced by the same amounts as its schedule rows, and a Cancelled
// line is never delivered.
struct OrderLine {
    int ItemIndex = 0;
    StoreIndex Store = MG;
    qint64 Quantity = 0;
    qint64 Pending = 0;
    Paise Rate = 0;
    bool Cancelled = false;
    std::vector<ScheduleRow> Schedule;
};

// A sales order that is not Passed, or one that is Slow, never delivers: DeliverOrders drops it
// from the open orders on its first pass.
struct Order {
    Key DocKey;
    QDate Date;
    int Party = 0;
    QString Location;
    QString Reference;
    QDate ReferenceDate;
    bool Passed = true;
    bool Slow = false;  // held by the customer, or a supplier who sends only part
    std::vector<OrderLine> Lines;
};

// A line of an invoice, memo or purchase bill. Rate is the price per unit actually charged: the
// sales or dealer rate for a sale, the item's cost for a purchase.
struct SaleLine {
    int ItemIndex = 0;
    StoreIndex Store = MG;
    qint64 Quantity = 0;
    Paise Rate = 0;
};

// --- the generator ------------------------------------------------------------------------------

class Generator {
public:
    // m_year, the year the company starts, goes into every key of this year. The seed is fixed, so
    // the dates are the only input that changes the company.
    Generator(Database& db, const QDate& start, const QDate& last, const QDate& today)
        : m_db(db), m_start(start), m_last(last), m_today(today), m_year(start.year()), m_random(0xC0A1DE57ull + 2025)
    {
    }

    // The order matters. AddSetup creates the ledger tables that every posting writes to, AddItems
    // sizes the stock arrays that AddOpenings fills, and the Write steps read the final state.
    // Trading runs through today inclusive, not up to the last date.
    DemoSummary Run()
    {
        AddSetup();
        AddAccountMasters();
        AddParties();
        AddItems();
        AddOpenings();
        for (QDate day = m_start; day <= m_today; day = day.addDays(1))
            Trade(day);
        WriteOrders();
        WriteOutstanding();
        WriteBalances();
        WriteStock();

        DemoSummary s;
        s.CompanyName = kCompanyName;
        s.StartDate = m_start;
        s.LastDate = m_last;
        s.Branches = 2;
        s.Stores = StoreCount;
        s.Accounts = m_accountCount;
        s.Items = static_cast<int>(m_items.size());
        s.Vouchers = m_vouchers;
        s.LedgerLines = m_ledger->Rows();
        s.SalesOrders = static_cast<int>(m_salesOrders.size());
        s.PurchaseOrders = static_cast<int>(m_purchaseOrders.size());
        s.StockMovements = m_itemLedgerTable->Rows();
        // Counts every bill with something still pending, this year's bills and the opening ones
        // alike.
        for (const Bill& bill : m_bills)
            s.OpenBills += bill.Pending > 0 ? 1 : 0;
        s.Users = {{QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("supervisor: every branch and store")},
                   {QStringLiteral("SALES1"), QStringLiteral("sales1"),
                    QStringLiteral("branch 01 (%1) and store MG (%2) only").arg(kBranches[0].Name, kStores[MG].Name)}};
        return s;
    }

private:
    // ---- masters ---------------------------------------------------------------------------

    void AddSetup()
    {
        // The company row: its start and last dates, with branches required. Each Table here lives
        // only until this method ends, which finalizes its statement.
        Table company(m_db, QStringLiteral("Company"),
                      Columns("CompanyName, StartDate, LastDate, BranchRequired, SeriesRequired, SEZUnit, StateCode"));
        company.Add({kCompanyName, m_start, m_last, true, false, false, QStringLiteral("27")});

        Table users(m_db, QStringLiteral("stdUsers"),
                    Columns("UserID, UserName, Password, IsSupervisor, BranchCodes, StoreCodes, AccountGroupCodes, Locked"));
        // Passwords go in through fixtures::StoredPassword. The supervisor has empty branch and
        // store lists; the sales user is limited to branch 01 and store MG, as Run's summary
        // describes.
        users.Add({QStringLiteral("ADMIN"), QStringLiteral("Administrator"), fixtures::StoredPassword(QStringLiteral("admin")), true,
                   QString(), QString(), QString(), false});
        users.Add({QStringLiteral("SALES1"), QStringLiteral("Sales Executive, Pune"), fixtures::StoredPassword(QStringLiteral("sales1")),
                   false, kBranches[0].Code, kStores[MG].Code, QString(), false});

        // The document types of the product, each behind the option that opens it.
        const struct {
            const char* type;
            int option;
            const char* description;
        } types[] = {
            {"INV", 201, "Sales Invoice"},       {"CMO", 202, "Cash Memo"},           {"CDN", 203, "Customer Debit Note"},
            {"CCN", 204, "Customer Credit Note"}, {"SNT", 205, "Sale Note"},          {"CLN", 206, "Delivery Challan"},
            {"SAO", 207, "Sales Order"},         {"SQT", 208, "Sales Quotation"},     {"SOA", 209, "Sales Order Amendment"},
            {"PRI", 210, "Price List"},          {"SDO", 211, "Sales Dispatch Order"}, {"PUR", 301, "Purchase Bill"},
            {"CPU", 302, "Cash Purchase"},       {"SCN", 303, "Supplier Credit Note"}, {"SDN", 304, "Supplier Debit Note"},
            {"GIN", 305, "Goods Inward"},        {"PUO", 306, "Purchase Order"},      {"PQT", 307, "Purchase Quotation"},
            {"POA", 308, "Purchase Order Amendment"}, {"BRE", 401, "Bank Receipt"}, {"BPA", 402, "Bank Payment"},
            {"CRE", 403, "Cash Receipt"},        {"CPA", 404, "Cash Payment"},        {"PTY", 405, "Petty Cash"},
            {"JOV", 406, "Journal Voucher"},     {"EXP", 407, "Expense Voucher"},     {"ISU", 501, "Store Issue"},
            {"RET", 502, "Store Return"},        {"PRE", 503, "Production Entry"},    {"EXC", 504, "Stock Excess"},
            {"SCR", 505, "Stock Scrap"},
        };
        // One row per type, with the option number that opens it.
        Table documentTypes(m_db, QStringLiteral("stdDocumentTypeMaster"), Columns("DocumentType, DocumentDescription, OptionCode"));
        for (const auto& t : types)
            documentTypes.Add({QString::fromLatin1(t.type), QString::fromLatin1(t.description), t.option});
        // The sales user opens the sales documents and the receipts.
        Table options(m_db, QStringLiteral("stdUserOption"), Columns("UserID, OptionNumber"));
        // Option numbers taken from the table above: invoice, cash memo, both customer notes,
        // challan, order, quotation, bank receipt and cash receipt.
        for (int option : {201, 202, 203, 204, 206, 207, 208, 401, 403})
            options.Add({QStringLiteral("SALES1"), option});

        // Both branches are written with a three-digit state code, and WithinState compares
        // parties against it.
        Table branches(m_db, QStringLiteral("FaBranchMaster"), Columns("BranchCode, BranchName, SEZUnit, StateCode"));
        for (const BranchInfo& b : kBranches)
            branches.Add({b.Code, b.Name, false, b.StateCode});
        Table stores(m_db, QStringLiteral("FaStoreMaster"), Columns("StoreCode, StoreName"));
        for (const StoreInfo& s : kStores)
            stores.Add({s.Code, s.Name});

        // The three-digit codes match those of the branches and of the places in AddParties.
        Table states(m_db, QStringLiteral("FaStateMaster"), Columns("StateCode, StateName"));
        const char* const stateRows[][2] = {{"023", "Madhya Pradesh"}, {"024", "Gujarat"}, {"027", "Maharashtra"},
                                            {"029", "Karnataka"},      {"030", "Goa"},     {"036", "Telangana"}};
        for (const auto& s : stateRows)
            states.Add({QString::fromLatin1(s[0]), QString::fromLatin1(s[1])});

        Table salesmen(m_db, QStringLiteral("FaSalesmanMaster"), Columns("SalesmanCode, SalesmanName"));
        const char* const salesmanNames[] = {"Amit Deshpande", "Rahul Kale",   "Sunita Pawar",
                                             "Vikas Shinde",   "Neha Gokhale", "Santosh More"};
        // Writes SM01 to SM06. AddParties gives branch 0's customers SM01 to SM04 and branch 1's
        // SM05 and SM06.
        for (int i = 0; i < 6; ++i)
            salesmen.Add({QStringLiteral("SM%1").arg(i + 1, 2, 10, QLatin1Char('0')), QString::fromLatin1(salesmanNames[i])});
        Table agents(m_db, QStringLiteral("FaAgentMaster"), Columns("AgentCode, AgentName"));
        const char* const agentNames[] = {"Om Commission Agency", "Shubham Associates", "Trimurti Marketing"};
        for (int i = 0; i < 3; ++i)
            agents.Add({QStringLiteral("AG%1").arg(i + 1, 2, 10, QLatin1Char('0')), QString::fromLatin1(agentNames[i])});

        // GST: for each rate the central and state halves and the integrated whole.
        Table gst(m_db, QStringLiteral("FaGSTMaster"), Columns("GSTCode, GSTDescription, GSTCategory, GSTPercentage, SGSTCode"));
        // Three rows per rate. For 18: C18 "CGST 9%" at 9.0 pointing to S18, S18 "SGST 9%" at 9.0,
        // and I18 "IGST 18%" at 18.0. For 5 the halves are 2.5.
        for (int rate : {5, 12, 18, 28}) {
            const GstCodes codes = GstFor(rate);
            const QString half = QString::number(rate / 2.0);
            gst.Add({codes.Cgst, QStringLiteral("CGST ") + half + QStringLiteral("%"), QStringLiteral("CGST"), rate / 2.0, codes.Sgst});
            gst.Add({codes.Sgst, QStringLiteral("SGST ") + half + QStringLiteral("%"), QStringLiteral("SGST"), rate / 2.0, QString()});
            gst.Add({codes.Igst, QStringLiteral("IGST %1%").arg(rate), QStringLiteral("IGST"), static_cast<double>(rate), QString()});
        }

        // Kept as members because the postings of every trading day write through these two
        // statements.
        m_ledger = std::make_unique<Table>(
            m_db, QStringLiteral("FaAccountLedger"),
            Columns("DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, Sno, AccountSno, AccountCode, AccountBranchCode, "
                    "AccountLocationCode, DocumentClassCode, DocumentDate, ChequeNo, ChequeDate, Narration, Amount, Passed"));
        m_itemLedgerTable = std::make_unique<Table>(
            m_db, QStringLiteral("FaItemLedger"),
            Columns("DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, Sno, ItemSno, ItemCode, StoreCode, DocumentDate, "
                    "Quantity, Rate, EntryRate, EntryPer, Amount, EntryAmount, Narration, Passed"));
    }

    // The account groups and the fixed ledger accounts. The party accounts follow in AddParties
    // through the same m_accounts statement.
    void AddAccountMasters()
    {
        Table groupTable(m_db, QStringLiteral("FaAccountGroupMaster"),
                         Columns("AccountGroupCode, AccountGroupName, GroupType, AccountHead, NonAccountingGroup"));
        // AccountHead: 1 assets, 2 liabilities, 3 expenses, 4 income.
        const struct {
            const char* code;
            const char* name;
            const char* type;
            int head;
        } groups[] = {
            {"SAL", "Sales Accounts", "SA", 4},    {"PUR", "Purchase Accounts", "PU", 3}, {"CSH", "Cash-in-Hand", "CH", 1},
            {"BNK", "Bank Accounts", "BK", 1},     {"SDR", "Sundry Debtors", "SD", 1},    {"SCR", "Sundry Creditors", "SC", 2},
            {"DTX", "Duties & Taxes", "", 2},      {"EXP", "Indirect Expenses", "EX", 3}, {"CAP", "Capital Account", "", 2},
            {"FAS", "Fixed Assets", "", 1},
        };
        for (const auto& g : groups)
            groupTable.Add({QString::fromLatin1(g.code), QString::fromLatin1(g.name), QString::fromLatin1(g.type), g.head, false});

        // A member, unlike the other masters, because AddParties adds a row for each party later.
        m_accounts = std::make_unique<Table>(m_db, QStringLiteral("FaAccountMaster"),
                                             Columns("AccountCode, AccountName, ParentGroupCode, Passed"));
        const char* const ledgerAccounts[][3] = {
            {"SL01", "Sales - Local", "SAL"},
            {"SL02", "Sales - Interstate", "SAL"},
            {"SL03", "Sales - Counter", "SAL"},
            {"PU01", "Purchase - Local", "PUR"},
            {"PU02", "Purchase - Interstate", "PUR"},
            {"CA01", "Cash - Pune", "CSH"},
            {"CA02", "Cash - Nashik", "CSH"},
            {"BK01", "Sahyadri Urban Co-op Bank - Current A/c", "BNK"},
            {"BK02", "Godavari Valley Bank - Current A/c", "BNK"},
            {"TX01", "Output CGST", "DTX"},
            {"TX02", "Output SGST", "DTX"},
            {"TX03", "Output IGST", "DTX"},
            {"TX04", "Input CGST", "DTX"},
            {"TX05", "Input SGST", "DTX"},
            {"TX06", "Input IGST", "DTX"},
            {"EX01", "Salaries & Wages", "EXP"},
            {"EX02", "Shop & Godown Rent", "EXP"},
            {"EX03", "Electricity Charges", "EXP"},
            {"EX04", "Telephone & Internet", "EXP"},
            {"EX05", "Freight Inward", "EXP"},
            {"EX06", "Freight Outward", "EXP"},
            {"EX07", "Office Expenses", "EXP"},
            {"EX08", "Travelling & Conveyance", "EXP"},
            {"EX09", "Repairs & Maintenance", "EXP"},
            {"EX10", "Printing & Stationery", "EXP"},
            {"EX11", "Bank Charges", "EXP"},
            {"EX12", "Advertisement", "EXP"},
            {"EX13", "Staff Welfare", "EXP"},
            {"EX14", "Loading & Unloading", "EXP"},
            {"CP01", "Proprietor's Capital", "CAP"},
            {"FA01", "Furniture & Fixtures", "FAS"},
            {"FA02", "Delivery Vehicles", "FAS"},
            {"FA03", "Computers", "FAS"},
        };
        for (const auto& a : ledgerAccounts)
            m_accounts->Add({QString::fromLatin1(a[0]), QString::fromLatin1(a[1]), QString::fromLatin1(a[2]), true});
        // 33 fixed accounts; AddParties adds one for each of its 260 parties, so the summary
        // reports 293.
        m_accountCount = static_cast<int>(std::size(ledgerAccounts));
    }

    // Creates the 200 customers and 60 suppliers, then writes their accounts, addresses, contacts
    // and branch rights. The random draws here fix every party's branch, place and terms.
    void AddParties()
    {
        struct Place {
            const char* name;
            const char* state;
        };
        // Indexes 0 to 9 are places in the branch's own state, and 10 and 11 lie in another state.
        // A customer placed there is interstate, so its sales carry integrated tax.
        const Place placesByBranch[2][12] = {
            {{"Pune", "027"}, {"Pimpri", "027"}, {"Chinchwad", "027"}, {"Hadapsar", "027"}, {"Baramati", "027"}, {"Satara", "027"},
             {"Lonavala", "027"}, {"Shirur", "027"}, {"Daund", "027"}, {"Bhor", "027"}, {"Belagavi", "029"}, {"Panaji", "030"}},
            {{"Nashik", "027"}, {"Sinnar", "027"}, {"Malegaon", "027"}, {"Igatpuri", "027"}, {"Niphad", "027"}, {"Manmad", "027"},
             {"Yeola", "027"}, {"Dindori", "027"}, {"Ozar", "027"}, {"Trimbak", "027"}, {"Surat", "024"}, {"Vapi", "024"}},
        };
        // 30 names with 12 kinds give 360 combinations, enough for the 200 customers drawn. The
        // suppliers' 20 names with 6 kinds give 120 for 60.
        const char* const customerNames[] = {"Shree Ganesh", "Sai Krupa",  "Om Sai",   "Mahalaxmi", "Jay Bhavani", "Navkar",
                                             "Shivam",       "Siddhivinayak", "Kulkarni", "Deshmukh",  "Patil",       "Joshi",
                                             "Gaikwad",      "Shinde",    "Jadhav",   "Pawar",     "Mehta",       "Shah",
                                             "Rathi",        "Bhosale",   "Kale",     "Sawant",    "Kadam",       "Chavan",
                                             "Apte",         "Gokhale",   "Phadke",   "Ranade",    "Vaishnavi",   "Omkar"};
        const char* const customerKinds[] = {"Traders",     "Hardware",          "Electricals",  "Enterprises",
                                             "Agencies",    "Stores",            "Distributors", "& Sons",
                                             "Sales Corporation", "Trading Co.", "Building Supplies", "Marketing"};
        const char* const supplierNames[] = {"Deccan", "Sahyadri", "Godavari", "Krishna Valley", "Konkan", "Vidarbha", "Narmada",
                                             "Tapti",  "Bhima",    "Indrayani", "Malwa",         "Western Ghats", "Satpura", "Ajanta",
                                             "Mula Mutha", "Pravara", "Panchganga", "Kaveri",    "Gomti",   "Chambal"};
        const char* const supplierKinds[] = {"Polymers Pvt. Ltd.", "Cables & Wires", "Electricals Ltd.",
                                             "Paints & Coatings",  "Hardware Industries", "Building Products"};
        const Place supplierPlaces[] = {{"Pune", "027"},      {"Thane", "027"},   {"Aurangabad", "027"}, {"Nagpur", "027"},
                                        {"Kolhapur", "027"},  {"Ahmedabad", "024"}, {"Vadodara", "024"}, {"Bengaluru", "029"},
                                        {"Hubballi", "029"},  {"Indore", "023"}};
        const char* const contactFirst[] = {"Anil", "Sunil", "Prakash", "Meena", "Kiran", "Rajesh", "Sachin", "Asha", "Mahesh", "Deepa"};
        const char* const contactLast[] = {"Joshi", "Patil", "Kulkarni", "Shah", "Pawar", "Deshmukh", "Kale", "Bhide"};

        // The customers are shuffled before the suppliers; swapping the two calls would change
        // every name.
        const std::vector<QString> customers = ShuffledNames(customerNames, customerKinds);
        const std::vector<QString> suppliers = ShuffledNames(supplierNames, supplierKinds);

        // 30 appears twice, so a customer gets 30 days twice as often as any other period.
        const int creditPeriods[] = {15, 30, 30, 45, 60};
        // Customers take indexes 0 to 199 with codes D001 to D200. 60% belong to branch 0.
        for (int i = 0; i < 200; ++i) {
            Party p;
            p.Code = QStringLiteral("D%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            p.Name = customers[static_cast<size_t>(i)];
            p.Branch = m_random.Chance(0.6) ? 0 : 1;
            // One customer in ten is placed at index 10 or 11, outside the home state.
            const Place& place = m_random.Chance(0.1) ? placesByBranch[p.Branch][m_random.Int(10, 11)]
                                                      : placesByBranch[p.Branch][m_random.Int(0, 9)];
            p.Place = QString::fromLatin1(place.name);
            p.StateCode = QString::fromLatin1(place.state);
            p.CreditPeriod = creditPeriods[m_random.Int(0, 4)];
            // The number is padded to two digits: 3 gives "SM03".
            p.Salesman = QStringLiteral("SM%1").arg(p.Branch == 0 ? m_random.Int(1, 4) : m_random.Int(5, 6), 2, 10, QLatin1Char('0'));
            p.Agent = m_random.Chance(0.15) ? QStringLiteral("AG%1").arg(m_random.Int(1, 3), 2, 10, QLatin1Char('0')) : QString();
            // "DL" makes SalesRateFor charge the dealer rate, 95% of the sales rate.
            p.PriceList = m_random.Chance(0.2) ? QStringLiteral("DL") : QString();
            p.SecondLocation = m_random.Chance(0.1);
            p.Debtor = true;
            m_parties.push_back(p);
        }
        // Suppliers take indexes 200 to 259 with codes C001 to C060, and Item::Supplier refers to
        // them by that index. Their periods are 30, 45 or 60 days.
        for (int i = 0; i < 60; ++i) {
            Party p;
            p.Code = QStringLiteral("C%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            p.Name = suppliers[static_cast<size_t>(i)];
            p.Branch = m_random.Chance(0.6) ? 0 : 1;
            const Place& place = supplierPlaces[m_random.Int(0, 9)];
            p.Place = QString::fromLatin1(place.name);
            p.StateCode = QString::fromLatin1(place.state);
            p.CreditPeriod = 30 + 15 * m_random.Int(0, 2);
            p.Debtor = false;
            // A supplier's bill numbers run on from here; SupplierBillNo increments it before each
            // use.
            p.BillCounter = m_random.Int(100, 900);
            m_parties.push_back(p);
        }
        // A supplier of every credit period sits in each branch, so the dues of any day can be
        // shown in both.
        for (int b = 0; b < 2; ++b)
            for (int cp : {30, 45, 60})
                if (PartiesOf(false, b, cp).empty()) {
                    // For a branch and period that have no supplier, takes the first supplier of
                    // that branch whose period is shared by more than one supplier there, so the
                    // donor period keeps at least one. When no supplier qualifies, the period
                    // stays empty and AddOpenings passes over it.
                    for (Party& p : m_parties)
                        if (!p.Debtor && p.CreditPeriod != cp && PartiesOf(false, b, p.CreditPeriod).size() > 1 && p.Branch == b) {
                            p.CreditPeriod = cp;
                            break;
                        }
                }

        // One row per location of each party. The GST codes are always those of 18%, split into
        // halves or integrated according to the party's own branch.
        Table address(m_db, QStringLiteral("FaAccountAddressMaster"),
                      Columns("AccountCode, AccountLocationCode, AccountLocationName, Place, PriceListCode, CGSTCode, SGSTCode, IGSTCode, "
                              "DiscPercentage, GSTPartyType, CountryCode, StateCode, CreditPeriod, SalesmanCode, AgentCode, "
                              "TransporterName, Locked"));
        Table contacts(m_db, QStringLiteral("FaAccountContacts"),
                       Columns("AccountCode, AccountLocationCode, AccountContactCode, ContactPerson, Locked"));
        Table rights(m_db, QStringLiteral("FaAccountBranchRights"), Columns("AccountCode, BranchCode"));
        // Two of the five entries are empty, so two parties in five have no transporter.
        const char* const transporters[] = {"", "", "Sahyadri Roadways", "Deccan Transport Co.", "Godavari Carriers"};
        // Customer accounts go under SDR and supplier accounts under SCR.
        for (const Party& p : m_parties) {
            m_accounts->Add({p.Code, p.Name, p.Debtor ? QStringLiteral("SDR") : QStringLiteral("SCR"), true});
            ++m_accountCount;
            const GstCodes codes = GstFor(18);
            // Local or not is judged against the party's own branch, even for suppliers, whose
            // goods may go to either branch.
            const bool local = WithinState(p, p.Branch);
            const QString transporter = QString::fromLatin1(transporters[m_random.Int(0, 4)]);
            // Each location gets an address and one contact, and every call draws a contact name.
            // A party with a second location therefore takes more draws than the others.
            const auto addLocation = [&](const QString& location, const QString& locationName) {
                address.Add({p.Code, location, locationName, p.Place, p.PriceList, local ? codes.Cgst : QString(),
                             local ? codes.Sgst : QString(), local ? QString() : codes.Igst, 0.0, QStringLiteral("REG"),
                             QStringLiteral("IN"), p.StateCode, p.CreditPeriod, p.Salesman, p.Agent, transporter, false});
                contacts.Add({p.Code, location, QStringLiteral("01"), ContactName(contactFirst, contactLast), false});
            };
            // Location 001 always exists; invoices and bills use it unless DirectInvoice picks
            // 002.
            addLocation(QStringLiteral("001"), p.Place);
            if (p.SecondLocation)
                addLocation(QStringLiteral("002"), p.Place + QStringLiteral(" Site Office"));
            // Customers deal with the branch that serves them; suppliers with both.
            if (p.Debtor)
                rights.Add({p.Code, kBranches[p.Branch].Code});
        }
    }

    // Every name with every kind ("Shree Ganesh Traders"), in a shuffled order.
    template <size_t N, size_t K>
    std::vector<QString> ShuffledNames(const char* const (&names)[N], const char* const (&kinds)[K])
    {
        // Every name is paired with every kind, in that order, before the shuffle.
        std::vector<QString> all;
        for (const char* n : names)
            for (const char* k : kinds)
                all.push_back(QString::fromLatin1(n) + QLatin1Char(' ') + QString::fromLatin1(k));
        m_random.Shuffle(all);
        return all;
    }

    // Draws the first name, then the last.
    template <size_t F, size_t L>
    QString ContactName(const char* const (&first)[F], const char* const (&last)[L])
    {
        const QString given = QString::fromLatin1(first[m_random.Int(0, static_cast<int>(F) - 1)]);
        const QString family = QString::fromLatin1(last[m_random.Int(0, static_cast<int>(L) - 1)]);
        return given + QLatin1Char(' ') + family;
    }

    // Turns each family into its items, writing the item master, store rights and dealer prices.
    // It then sizes the per-store stock arrays to the number of items.
    void AddItems()
    {
        const std::vector<Family> families = Families();
        Table items(m_db, QStringLiteral("FaItemMaster"),
                    Columns("ItemCode, ItemName, Unit, Passed, ConversionFactor, SalesRate, SalesRatePer, SalesCGSTCode, SalesSGSTCode, "
                            "SalesIGSTCode"));
        Table storeRights(m_db, QStringLiteral("FaItemStoreRights"), Columns("ItemCode, StoreCode"));
        Table priceList(m_db, QStringLiteral("FaPriceListMaster"),
                        Columns("PriceListCode, ItemCode, Rate, Per, CGSTCode, SGSTCode, IGSTCode, DiscPercentage"));
        const int supplierCount = 60;
        for (size_t f = 0; f < families.size(); ++f) {
            const Family& family = families[f];
            double rate = family.FirstRate;
            // The rate grows after each variant. For PVC pipe the rates are 145, then 191.4, then
            // about 252.65.
            for (qsizetype v = 0; v < family.Variants.size(); ++v, rate *= family.Growth) {
                Item item;
                item.Code = QStringLiteral("I%1").arg(m_items.size() + 1, 4, 10, QLatin1Char('0'));
                item.Name = family.Name + QLatin1Char(' ') + family.Variants.at(v);
                item.Unit = family.Unit;
                // Rounded to whole rupees before the conversion to paise: 191.4 becomes 191, so
                // 19100 paise.
                item.Rate = std::llround(std::round(rate) * kRupee);
                // The purchase cost is 78% of the sales rate: 19100 becomes 14898.
                item.Cost = Percent(item.Rate, 78);
                item.Gst = family.Gst;
                item.Showroom = family.Showroom;
                const double r = std::round(rate);
                // Cheap items are kept in larger numbers. A rate of 145 rupees falls in the
                // below-500 band, so base is 120.
                const qint64 base = r < 100 ? 300 : r < 500 ? 120 : r < 2000 ? 45 : r < 5000 ? 20 : 10;
                // 70% to 130% of the band, with at least 4: a base of 120 gives 84 to 156.
                item.Base[MG] = std::max<qint64>(4, base * m_random.Int(70, 130) / 100);
                // The Nashik godown keeps 60% of the main godown's stock (84 gives 50), and every
                // item is kept there with at least 3.
                item.Base[NG] = std::max<qint64>(3, item.Base[MG] * 6 / 10);
                // Only showroom families are kept in the showroom, at a quarter of the main godown
                // (84 gives 21). A zero here means the showroom does not keep the item.
                item.Base[SR] = item.Showroom ? std::max<qint64>(3, item.Base[MG] / 4) : 0;
                // Neighbouring variants alternate between two suppliers: family 0 gives suppliers
                // 200 and 203, and family 2, variant 1 gives 200 + (14 + 3) % 60 = 217.
                item.Supplier = 200 + static_cast<int>((f * 7 + static_cast<size_t>(v % 2) * 3) % supplierCount);
                const GstCodes codes = GstFor(item.Gst);
                items.Add({item.Code, item.Name, item.Unit, true, 0.0, Rupees(item.Rate), 1.0, codes.Cgst, codes.Sgst, codes.Igst});
                if (!item.Showroom) {
                    // Bulky goods are kept in the godowns only.
                    storeRights.Add({item.Code, kStores[MG].Code});
                    storeRights.Add({item.Code, kStores[NG].Code});
                }
                // Every item gets a dealer price, whether or not any customer uses the DL list.
                priceList.Add({QStringLiteral("DL"), item.Code, Rupees(DealerRate(item)), 1.0, codes.Cgst, codes.Sgst, codes.Igst, 0.0});
                m_items.push_back(item);
            }
        }
        // These sizes must be set before AddOpenings and before any MoveStock indexes the arrays
        // by item.
        for (auto& store : m_stock)
            store.assign(m_items.size(), 0);
        for (auto& store : m_onOrder)
            store.assign(m_items.size(), 0);
        for (auto& store : m_stockMonths)
            store.assign(m_items.size(), {});
    }

    // 95% of the sales rate: 19100 becomes 18145.
    static Paise DealerRate(const Item& item) { return Percent(item.Rate, 95); }

    // What a customer pays for one unit: dealers buy at the dealer rate (none: a counter sale).
    static Paise SalesRateFor(const Item& item, const Party* party)
    {
        return party && party->PriceList == QLatin1String("DL") ? DealerRate(item) : item.Rate;
    }

    // What a store orders up to: its own full stock and, for the main godown, the showroom's that
    // it fills.
    static qint64 OrderLevel(const Item& item, StoreIndex store) { return item.Base[store] + (store == MG ? item.Base[SR] : 0); }

    // Whether a party trades within the state of the branch: then the central and state halves of
    // GST apply, else the integrated whole.
    static bool WithinState(const Party& party, int branch) { return party.StateCode == kBranches[branch].StateCode; }

    // ---- openings ----------------------------------------------------------------------------

    void AddOpenings()
    {
        // Stock: every store full at the start of the year.
        for (int s = 0; s < StoreCount; ++s)
            for (size_t i = 0; i < m_items.size(); ++i) {
                // Only stores that keep the item (a positive base) get opening stock.
                const qint64 base = m_items[i].Base[static_cast<size_t>(s)];
                if (base > 0) {
                    // 60% to 100% of the base, plus one, so every kept item starts with at least
                    // one unit: a base of 84 with a draw of 75 gives 64.
                    m_stock[static_cast<size_t>(s)][i] = base * m_random.Int(60, 100) / 100 + 1;
                    // Index 0 of the month array is the opening quantity that WriteStock writes.
                    m_stockMonths[static_cast<size_t>(s)][i][0] = m_stock[static_cast<size_t>(s)][i];
                }
            }

        // Accounts brought forward; the proprietor's capital balances them.
        Opening(QStringLiteral("CA01"), 0, 120000 * kRupee);
        // Openings go only to index 0 of the balances. m_cash and m_bank are set to match below,
        // because PostVoucher follows only later postings.
        Opening(QStringLiteral("CA02"), 1, 60000 * kRupee);
        Opening(QStringLiteral("BK01"), 0, 1850000 * kRupee);
        Opening(QStringLiteral("BK02"), 1, 740000 * kRupee);
        Opening(QStringLiteral("FA01"), 0, 320000 * kRupee);
        Opening(QStringLiteral("FA02"), 0, 980000 * kRupee);
        Opening(QStringLiteral("FA03"), 0, 145000 * kRupee);
        // The running cash of each branch, which PettyExpense, the bank deposit and CompleteToday
        // read.
        m_cash = {120000 * kRupee, 60000 * kRupee};
        m_bank = {1850000 * kRupee, 740000 * kRupee};

        // Bills of last year still open: most customers owe something, many suppliers are owed.
        for (int p = 0; p < static_cast<int>(m_parties.size()); ++p) {
            const Party& party = m_parties[static_cast<size_t>(p)];
            // 70% of the customers and 60% of the suppliers carry one or two bills from last year.
            if (!m_random.Chance(party.Debtor ? 0.7 : 0.6))
                continue;
            const int count = m_random.Int(1, 2);
            for (int k = 0; k < count; ++k) {
                // Whole rupees, plus 0 to 99 paise so that the totals do not come out round.
                Paise amount = (party.Debtor ? m_random.Int(5000, 60000) : m_random.Int(20000, 200000)) * kRupee;
                amount += m_random.Int(0, 99);
                // Dated 5 to 80 days before the year starts, so the bill is keyed to the previous
                // year.
                OpeningBill(p, m_start.addDays(-m_random.Int(5, 80)), amount);
            }
        }
        // Bills that fall due today, so that today's receivables and payables show, for every
        // credit period of the customers and suppliers of each branch: a bill of last year when
        // its date lies before this year, else one of this year's sales or purchases (made on
        // that day by the trading below).
        for (int b = 0; b < 2; ++b)
            for (int cp : {15, 30, 45, 60}) {
                // For each branch, period and kind of party, the first matching party gets a bill
                // dated today minus its period, which makes it due exactly today. Suppliers have
                // no 15-day period, so that case finds nobody and is passed over.
                for (bool debtor : {true, false}) {
                    const std::vector<int> parties = PartiesOf(debtor, b, cp);
                    if (parties.empty())
                        continue;
                    // For a 30-day customer this is thirty days ago. A date before the year's
                    // start becomes an opening bill; a later one is left for BillsDueToday to make
                    // on that day.
                    const QDate date = m_today.addDays(-cp);
                    const int p = parties.front();
                    if (date < m_start)
                        OpeningBill(p, date, (debtor ? m_random.Int(8000, 40000) : m_random.Int(25000, 90000)) * kRupee);
                    else
                        m_dueToday.push_back({date, p});
                }
            }
    }

    // Adds to the opening column of the account in that branch: a positive amount is a debit.
    void Opening(const QString& account, int branch, Paise amount)
    {
        Balance(account, branch)[0] += amount;
    }

    // Numbers opening bills from 4001 onwards, separately for each branch and for customers and
    // suppliers. A customer's bill number is the document number and a supplier's is its own. The
    // customer's balance is debited and the supplier's credited.
    void OpeningBill(int p, const QDate& date, Paise amount)
    {
        Party& party = m_parties[static_cast<size_t>(p)];
        const Key key = {m_year - 1, kBranches[party.Branch].Code, party.Debtor ? QStringLiteral("INV") : QStringLiteral("PUR"),
                         QString(), QString::number(++m_openingNumbers[party.Branch][party.Debtor ? 0 : 1] + 4000)};
        AddBill(key, p, QStringLiteral("001"), date, party.Debtor ? key.No : SupplierBillNo(party), date, amount);
        Opening(party.Code, party.Branch, party.Debtor ? amount : -amount);
    }

    // Indexes in ascending order; AddOpenings takes the first of them.
    std::vector<int> PartiesOf(bool debtor, int branch, int creditPeriod) const
    {
        std::vector<int> found;
        for (size_t i = 0; i < m_parties.size(); ++i) {
            const Party& p = m_parties[i];
            if (p.Debtor == debtor && p.Branch == branch && p.CreditPeriod == creditPeriod)
                found.push_back(static_cast<int>(i));
        }
        return found;
    }

    // The code without its first letter, then the next count: C017 with a count of 412 gives
    // "017/413". The count is kept, so every call uses a new number.
    QString SupplierBillNo(Party& supplier)
    {
        return supplier.Code.mid(1) + QLatin1Char('/') + QString::number(++supplier.BillCounter);
    }

    // ---- postings ----------------------------------------------------------------------------

    int MonthNo(const QDate& date) const { return (date.year() - m_start.year()) * 12 + date.month() - m_start.month() + 1; }

    // The std::map creates a zeroed array the first time an account and branch pair is used.
    std::array<Paise, kMonthColumns + 1>& Balance(const QString& account, int branch)
    {
        return m_balances[{account, kBranches[branch].Code}];
    }

    // Numbers run from 1 separately for each type and branch: the first INV of either branch is
    // "1".
    Key NewKey(const QString& type, int branch)
    {
        const int no = ++m_numbers[{type, branch}];
        return {m_year, kBranches[branch].Code, type, QString(), QString::number(no)};
    }

    // Every code other than "01" counts as branch 1.
    int BranchIndex(const QString& code) const { return code == kBranches[0].Code ? 0 : 1; }

    // Checks the sum before writing anything, so an unbalanced voucher leaves no rows. Each line's
    // number serves as both Sno and AccountSno. Each amount goes into the month the date falls in;
    // the year starts on the first of April of today's year, so trading dates fall in months 1 to
    // 12.
    void PostVoucher(const Key& key, const QDate& date, const std::vector<Line>& lines)
    {
        Paise sum = 0;
        for (const Line& l : lines)
            sum += l.Amount;
        if (sum != 0)
            Fail(QStringLiteral("voucher %1/%2 does not balance").arg(key.Type, key.No));
        const int branch = BranchIndex(key.Branch);
        const int month = MonthNo(date);
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const int sno = static_cast<int>(i) + 1;
            m_ledger->Add({key.Year, key.Branch, key.Type, key.Series, key.No, sno, sno, l.Account, key.Branch, l.Location, QString(), date,
                           l.ChequeNo, l.ChequeDate, l.Narration, Rupees(l.Amount), true});
            Balance(l.Account, branch)[static_cast<size_t>(month)] += l.Amount;
            // Only the branch's own cash and bank accounts move m_cash and m_bank. A journal from
            // cash to bank moves both.
            if (l.Account == kBranches[branch].Cash)
                m_cash[static_cast<size_t>(branch)] += l.Amount;
            else if (l.Account == kBranches[branch].Bank)
                m_bank[static_cast<size_t>(branch)] += l.Amount;
        }
        // Counts vouchers for the summary, including the settlements, journals and capital
        // receipts.
        ++m_vouchers;
    }

    // One line of the item ledger; stock never goes below zero.
    void MoveStock(const Key& key, int sno, int itemSno, const QDate& date, int itemIndex, StoreIndex store, qint64 quantity,
                   Paise entryRate, Paise entryAmount, const QString& narration = QString())
    {
        // Checks before changing anything, so a refused move leaves the stock, the month column
        // and the ledger as they were.
        const Item& item = m_items[static_cast<size_t>(itemIndex)];
        qint64& held = m_stock[store][static_cast<size_t>(itemIndex)];
        if (held + quantity < 0)
            Fail(QStringLiteral("stock of %1 in %2 would go below zero").arg(item.Code, kStores[store].Code));
        held += quantity;
        m_stockMonths[store][static_cast<size_t>(itemIndex)][static_cast<size_t>(MonthNo(date))] += quantity;
        // Rate and Amount are valued at the item's cost, so an outgoing quantity has a negative
        // amount. EntryRate and EntryAmount carry the price of the document.
        m_itemLedgerTable->Add({key.Year, key.Branch, key.Type, key.Series, key.No, sno, itemSno, item.Code, kStores[store].Code, date,
                                static_cast<double>(quantity), Rupees(item.Cost), Rupees(entryRate), 1.0,
                                Rupees(item.Cost * quantity), Rupees(entryAmount), narration, true});
    }

    // The quantity the store holds now. PickLines, DeliverOrders and the other callers read it
    // before moving anything.
    qint64 Available(StoreIndex store, int itemIndex) const { return m_stock[store][static_cast<size_t>(itemIndex)]; }

    // A bill of the party of document `key`, open for all of its amount and due the party's credit
    // period after the bill's date.
    void AddBill(const Key& key, int p, const QString& location, const QDate& documentDate, const QString& billNo,
                 const QDate& billDate, Paise amount)
    {
        // Due is set from the party's period as it is now. The bill's index is added to the
        // party's open list, which Overdue later prunes.
        Party& party = m_parties[static_cast<size_t>(p)];
        Bill bill;
        bill.DocKey = key;
        bill.Account = party.Code;
        bill.Party = p;
        bill.Location = location;
        bill.Branch = key.Branch;
        bill.DocumentDate = documentDate;
        bill.BillNo = billNo;
        bill.BillDate = billDate;
        bill.CreditPeriod = party.CreditPeriod;
        bill.Amount = bill.Pending = amount;
        bill.Due = billDate.addDays(party.CreditPeriod);
        m_bills.push_back(bill);
        party.OpenBills.push_back(static_cast<int>(m_bills.size()) - 1);
    }

    // The taxes of a line: the central and state halves within the state, else the integrated whole.
    struct Tax {
        // Only one kind is filled: Central and State within the state, Integrated otherwise.
        Paise Central = 0;
        Paise State = 0;
        Paise Integrated = 0;
        Paise Total() const { return Central + State + Integrated; }
        Tax& operator+=(const Tax& other)
        {
            Central += other.Central;
            State += other.State;
            Integrated += other.Integrated;
            return *this;
        }
    };
    // Each half is rounded on its own. On 12345 paise at 18%, within the state, each half is
    // 1111.05, so 1111, for 2222 in all; outside the state 2222.1 also gives 2222.
    static Tax TaxOf(Paise amount, int rate, bool local)
    {
        Tax t;
        if (local) {
            t.Central = Percent(amount, rate / 2.0);
            t.State = Percent(amount, rate / 2.0);
        } else {
            t.Integrated = Percent(amount, rate);
        }
        return t;
    }

    enum class Deal { Sale, Purchase };

    // The goods of a bill or memo and what they come to.
    struct Goods {
        Paise Taxable = 0;
        Tax Taxes;
        Paise Total() const { return Taxable + Taxes.Total(); }
    };

    // Each line of a sale goes out of its store, each line of a purchase into it; its value and
    // taxes are added up.
    Goods MoveGoods(const Key& key, const QDate& date, const std::vector<SaleLine>& lines, bool local, Deal deal)
    {
        // The taxes are worked out per line and then summed, so the rounding happens per line. A
        // sale's quantity goes out negated, with the line number as both Sno and ItemSno.
        Goods goods;
        for (size_t i = 0; i < lines.size(); ++i) {
            const SaleLine& l = lines[i];
            const Paise amount = l.Rate * l.Quantity;
            goods.Taxable += amount;
            goods.Taxes += TaxOf(amount, m_items[static_cast<size_t>(l.ItemIndex)].Gst, local);
            const int sno = static_cast<int>(i) + 1;
            MoveStock(key, sno, sno, date, l.ItemIndex, l.Store, deal == Deal::Sale ? -l.Quantity : l.Quantity, l.Rate, amount);
        }
        return goods;
    }

    // The tax lines of a voucher: the output tax of a sale is owed (credited), the input tax of a
    // purchase is claimed (debited).
    static void AddTaxLines(std::vector<Line>& ledger, const Tax& tax, bool local, Deal deal)
    {
        // The sign makes a sale's tax a credit and a purchase's a debit: output tax of 1111 and
        // 1111 becomes TX01 -1111 and TX02 -1111.
        const bool sale = deal == Deal::Sale;
        const Paise sign = sale ? -1 : 1;
        if (local) {
            ledger.push_back({sale ? QStringLiteral("TX01") : QStringLiteral("TX04"), sign * tax.Central});
            ledger.push_back({sale ? QStringLiteral("TX02") : QStringLiteral("TX05"), sign * tax.State});
        } else {
            ledger.push_back({sale ? QStringLiteral("TX03") : QStringLiteral("TX06"), sign * tax.Integrated});
        }
    }

    // A sales invoice to a customer: the customer's bill, the sale and its taxes, the goods out of
    // the store.
    void SalesInvoice(const QDate& date, int p, const std::vector<SaleLine>& lines, const QString& narration,
                      const QString& location = QStringLiteral("001"))
    {
        // An empty list writes nothing and takes no document number. DeliverOrders relies on this,
        // since it calls here for every open order even when nothing was delivered.
        if (lines.empty())
            return;
        const Party& party = m_parties[static_cast<size_t>(p)];
        const bool local = WithinState(party, party.Branch);
        const Key key = NewKey(QStringLiteral("INV"), party.Branch);
        const Goods goods = MoveGoods(key, date, lines, local, Deal::Sale);
        // The customer is debited the total and sales credited the taxable value, with the tax
        // credited below. On 12345 taxable and 2222 tax: +14567, -12345, -1111, -1111, which
        // balances.
        std::vector<Line> ledger = {{party.Code, goods.Total(), narration, location},
                                    {local ? QStringLiteral("SL01") : QStringLiteral("SL02"), -goods.Taxable, narration}};
        AddTaxLines(ledger, goods.Taxes, local, Deal::Sale);
        PostVoucher(key, date, ledger);
        // The bill number is the invoice number, and the bill is due the customer's credit period
        // after today's date.
        AddBill(key, p, location, date, key.No, date, goods.Total());
        // CompleteToday reads this flag to know that today already has a head-office sale out of
        // the main godown.
        const bool fromMainGodown = std::any_of(lines.begin(), lines.end(), [](const SaleLine& l) { return l.Store == MG; });
        if (party.Branch == 0 && date == m_today && fromMainGodown)
            m_todaySaleFromMainGodown = true;
    }

    // A counter sale for cash, always within the state.
    void CashMemo(const QDate& date, int branch, const std::vector<SaleLine>& lines)
    {
        if (lines.empty())
            return;
        // Cash memos are numbered apart from invoices, and always carry the halves of GST.
        const Key key = NewKey(QStringLiteral("CMO"), branch);
        const Goods goods = MoveGoods(key, date, lines, true, Deal::Sale);
        const QString narration = QStringLiteral("Counter sale");
        // The branch's cash is debited the total, so the sale raises m_cash through PostVoucher.
        std::vector<Line> ledger = {{kBranches[branch].Cash, goods.Total(), narration},
                                    {QStringLiteral("SL03"), -goods.Taxable, narration}};
        AddTaxLines(ledger, goods.Taxes, true, Deal::Sale);
        PostVoucher(key, date, ledger);
        if (date == m_today && branch == 0)
            m_todayCashMemo = true;
    }

    // A supplier's bill for goods received into a store (the store its lines name).
    void PurchaseBill(const QDate& date, int p, StoreIndex store, const std::vector<SaleLine>& lines, const QDate& billDate,
                      const QString& narration)
    {
        if (lines.empty())
            return;
        Party& party = m_parties[static_cast<size_t>(p)];
        // The branch comes from the store the goods go into, not from the supplier, so one
        // supplier can bill both branches.
        const int branch = kStores[store].Branch;
        const bool local = WithinState(party, branch);
        const Key key = NewKey(QStringLiteral("PUR"), branch);
        const Goods goods = MoveGoods(key, date, lines, local, Deal::Purchase);
        // Drawn after the goods are moved, so every purchase bill takes the supplier's next
        // number.
        const QString billNo = SupplierBillNo(party);
        const QString text =
            narration.isEmpty() ? QStringLiteral("Bill No. ") + billNo : narration + QStringLiteral(", bill No. ") + billNo;
        // The supplier is credited the total, and the purchase and input tax are debited.
        std::vector<Line> ledger = {{party.Code, -goods.Total(), text},
                                    {local ? QStringLiteral("PU01") : QStringLiteral("PU02"), goods.Taxable, text}};
        AddTaxLines(ledger, goods.Taxes, local, Deal::Purchase);
        PostVoucher(key, date, ledger);
        AddBill(key, p, QStringLiteral("001"), date, billNo, billDate, goods.Total());
        // CompleteToday reads this flag to know whether the main godown has a purchase today.
        if (store == MG && date == m_today)
            m_todayPurchaseIntoMainGodown = true;
    }

    // A receipt from a customer or a payment to a supplier, in the branch of the given bills,
    // that settles them oldest first up to `amount`.
    void Settle(const QDate& date, int p, const std::vector<int>& bills, Paise amount, bool cash)
    {
        // The branch comes from the first bill, so every bill passed in must belong to one branch.
        // A customer's bills always do, since they are keyed to its branch; Pay splits a
        // supplier's bills by branch.
        const Party& party = m_parties[static_cast<size_t>(p)];
        const int branch = BranchIndex(m_bills[static_cast<size_t>(bills.front())].Branch);
        const QString type = party.Debtor ? (cash ? QStringLiteral("CRE") : QStringLiteral("BRE"))
                                          : (cash ? QStringLiteral("CPA") : QStringLiteral("BPA"));
        const Key key = NewKey(type, branch);
        const QString money = cash ? kBranches[branch].Cash : kBranches[branch].Bank;
        // A bank receipt or payment has no cheque one time in three. The || skips the draw for
        // cash.
        const QString cheque = cash || m_random.Chance(0.35) ? QString() : QString::number(m_random.Int(100000, 999999));
        const QDate chequeDate = cheque.isEmpty() ? kEmptyDate : date.addDays(-m_random.Int(0, 2));
        QStringList numbers;
        Paise left = amount;
        int sno = 0;
        for (int index : bills) {
            if (left <= 0)
                break;
            Bill& bill = m_bills[static_cast<size_t>(index)];
            // Settles oldest first. 50000 against pending bills of 30000 and 40000 settles 30000,
            // then 20000, leaving the second bill at 20000.
            const Paise part = std::min(left, bill.Pending);
            if (part <= 0)
                continue;
            bill.Pending -= part;
            left -= part;
            // Sno counts the bills this voucher settles; each settlement is stored as a negative
            // amount.
            m_settlements.push_back({key, ++sno, 2, date, -part, index});
            numbers << bill.BillNo;
        }
        const Paise settled = amount - left;
        // Nothing settled means no voucher is written, though NewKey has already taken a number.
        if (settled <= 0)
            return;
        const QString narration = (party.Debtor ? QStringLiteral("Received against bill No. ") : QStringLiteral("Paid against bill No. "))
                                  + numbers.join(QStringLiteral(", "));
        // A receipt debits cash or bank and credits the customer; a payment credits the bank and
        // debits the supplier.
        const Paise sign = party.Debtor ? 1 : -1;
        PostVoucher(key, date,
                    {{money, sign * settled, QString(), QStringLiteral("001"), cheque, chequeDate},
                     {party.Code, -sign * settled, narration}});
    }

    // Credits the money account and debits the expense. A bank payment always has a cheque dated
    // the same day.
    void Expense(const QDate& date, int branch, const QString& account, Paise amount, bool cash, const QString& narration)
    {
        const Key key = NewKey(cash ? QStringLiteral("CPA") : QStringLiteral("BPA"), branch);
        const QString money = cash ? kBranches[branch].Cash : kBranches[branch].Bank;
        const QString cheque = cash ? QString() : QString::number(m_random.Int(100000, 999999));
        PostVoucher(key, date,
                    {{money, -amount, QString(), QStringLiteral("001"), cheque, cheque.isEmpty() ? kEmptyDate : date},
                     {account, amount, narration}});
        // CompleteToday reads this flag to know whether the head office has a cash payment today.
        if (cash && date == m_today && branch == 0)
            m_todayCashPayment = true;
    }

    void Journal(const QDate& date, int branch, const QString& debit, const QString& credit, Paise amount, const QString& narration)
    {
        // Debits the first account and credits the second by the same amount.
        PostVoucher(NewKey(QStringLiteral("JOV"), branch), date, {{debit, amount, narration}, {credit, -amount, narration}});
    }

    // ---- a day's trade -----------------------------------------------------------------------

    void Trade(const QDate& day)
    {
        // A day runs in this order: bills and deliveries first, then the day's invoices and memos,
        // orders, collections and payments, expenses and deposits, and stock moves last.
        // CompleteToday ends today.
        const bool today = day == m_today;
        // Sundays have no trade, except when today is a Sunday.
        const bool open = day.dayOfWeek() != Qt::Sunday || today;
        if (open) {
            MonthlyExpenses(day);
            ReceiveGoods(day);
            DeliverOrders(day);
            for (int b = 0; b < 2; ++b) {
                const int invoices = b == 0 ? m_random.Int(2, 6) : m_random.Int(1, 4);
                for (int k = 0; k < invoices; ++k) {
                    // One invoice in five of the head office goes out of the showroom; every other
                    // invoice goes out of the branch's main store.
                    const StoreIndex store = b == 0 && m_random.Chance(0.2) ? SR : kBranches[b].MainStore;
                    const int customer = CustomerOf(b);
                    DirectInvoice(day, store, customer, m_random.Int(1, 4));
                }
                const int memos = b == 0 ? m_random.Int(1, 3) : m_random.Int(0, 2);
                for (int k = 0; k < memos; ++k)
                    CounterSale(day, b);
            }
        }
        // Runs even on a Sunday, so a bill meant to fall due today is made on its date whatever
        // the weekday.
        BillsDueToday(day);
        if (open) {
            NewSalesOrders(day);
            Collect(day);
            Pay(day);
            for (int b = 0; b < 2; ++b) {
                if (m_random.Chance(0.55))
                    PettyExpense(day, b);
                if (m_cash[static_cast<size_t>(b)] > kBranches[b].CashLimit) {
                    // Leaves a third of the limit and deposits the rest in whole thousands. With
                    // 180,000 rupees in hand and a 150,000 limit, 130,000 is deposited and 50,000
                    // is left.
                    const Paise deposit = (m_cash[static_cast<size_t>(b)] - kBranches[b].CashLimit / 3) / (1000 * kRupee) * (1000 * kRupee);
                    if (deposit > 0)
                        Journal(day, b, kBranches[b].Bank, kBranches[b].Cash, deposit, QStringLiteral("Cash deposited into bank"));
                }
                // Happens on about one open day in eight, for each branch's main store.
                if (m_random.Chance(0.12))
                    DirectPurchase(day, kBranches[b].MainStore);
                // The proprietor keeps the bank out of overdraft.
                if (m_bank[static_cast<size_t>(b)] < 500000 * kRupee) {
                    // When the bank drops below 500,000 rupees, 1,000,000 of capital comes in
                    // through a bank receipt.
                    const Paise amount = 1000000 * kRupee;
                    const QString narration = QStringLiteral("Capital introduced by the proprietor");
                    PostVoucher(NewKey(QStringLiteral("BRE"), b), day,
                                {{kBranches[b].Bank, amount, narration}, {QStringLiteral("CP01"), -amount, narration}});
                }
            }
            // The showroom is filled first, so Replenish sees the main godown's stock after the
            // transfer.
            StockShowroom(day);
            Replenish(day);
        }
        if (today)
            CompleteToday(day);
    }

    // The branch's customer list is built on first use and kept. Skewed favours the early
    // positions, so lower-numbered customers buy most often.
    int CustomerOf(int branch)
    {
        std::vector<int>& list = m_customersOf[branch];
        if (list.empty())
            for (size_t i = 0; i < m_parties.size(); ++i)
                if (m_parties[i].Debtor && m_parties[i].Branch == branch)
                    list.push_back(static_cast<int>(i));
        return list[static_cast<size_t>(m_random.Skewed(static_cast<int>(list.size())))];
    }

    // Up to `count` lines of different items in stock in the store, each a few units.
    std::vector<SaleLine> PickLines(StoreIndex store, int count, const Party* party)
    {
        std::vector<SaleLine> lines;
        // Tries at most four times as many items as lines wanted, so a thin store gives fewer
        // lines, or none, and then no document is made. Items the store does not keep, has none
        // of, or already holds in a line are skipped.
        for (int attempt = 0; attempt < count * 4 && static_cast<int>(lines.size()) < count; ++attempt) {
            const int i = m_random.Int(0, static_cast<int>(m_items.size()) - 1);
            const Item& item = m_items[static_cast<size_t>(i)];
            const qint64 held = Available(store, i);
            if (item.Base[store] == 0 || held <= 0)
                continue;
            if (std::any_of(lines.begin(), lines.end(), [i](const SaleLine& l) { return l.ItemIndex == i; }))
                continue;
            // 1 to a twelfth of the store's base, capped by what is held: a base of 84 gives 1 to
            // 7.
            const qint64 quantity = std::min<qint64>(held, m_random.Int(1, static_cast<int>(std::max<qint64>(1, item.Base[store] / 12))));
            lines.push_back({i, store, quantity, SalesRateFor(item, party)});
        }
        return lines;
    }

    void DirectInvoice(const QDate& day, StoreIndex store, int p, int lineCount)
    {
        const Party& party = m_parties[static_cast<size_t>(p)];
        // The chance of location 002 is drawn only for parties that have a second location.
        const QString location = party.SecondLocation && m_random.Chance(0.3) ? QStringLiteral("002") : QStringLiteral("001");
        SalesInvoice(day, p, PickLines(store, lineCount, &party), QString(), location);
    }

    void CounterSale(const QDate& day, int branch)
    {
        // With no party, a counter sale charges the full sales rate.
        CashMemo(day, branch, PickLines(kBranches[branch].CounterStore, m_random.Int(1, 3), nullptr));
    }

    void BillsDueToday(const QDate& day)
    {
        // Each entry made by AddOpenings becomes one invoice or bill on its date, so it falls due
        // today. A customer's invoice may come out empty when stock is thin, and then no bill is
        // made.
        for (const auto& due : m_dueToday) {
            if (due.first != day)
                continue;
            const Party& party = m_parties[static_cast<size_t>(due.second)];
            const StoreIndex store = kBranches[party.Branch].MainStore;
            if (party.Debtor) {
                SalesInvoice(day, due.second, PickLines(store, 2, &party), QString());
            } else {
                std::vector<SaleLine> lines = PurchaseLines(store, due.second, 2);
                // The bill date is the day itself, so Due is exactly today.
                PurchaseBill(day, due.second, store, lines, day, QString());
            }
        }
    }

    // Lines of items that a supplier sells, enough to fill the store again.
    std::vector<SaleLine> PurchaseLines(StoreIndex store, int supplier, int count)
    {
        // Each line refills a third of the store's base, at least 1, at the item's cost. The
        // supplier's own items come first.
        std::vector<SaleLine> lines;
        const auto refill = [&](size_t i) {
            const Item& item = m_items[i];
            lines.push_back({static_cast<int>(i), store, std::max<qint64>(1, item.Base[store] / 3), item.Cost});
        };
        for (size_t i = 0; i < m_items.size() && static_cast<int>(lines.size()) < count; ++i) {
            const Item& item = m_items[i];
            if (item.Supplier != supplier || item.Base[store] == 0)
                continue;
            refill(i);
        }
        // The fallback takes about 5% of the items the store keeps and may still find none; an
        // empty list makes PurchaseBill do nothing.
        if (lines.empty()) {
            // A supplier may have no items of that store: buy what it sells for the main godown.
            for (size_t i = 0; i < m_items.size() && static_cast<int>(lines.size()) < count; ++i)
                if (m_items[i].Base[store] > 0 && m_random.Chance(0.05))
                    refill(i);
        }
        return lines;
    }

    void DirectPurchase(const QDate& day, StoreIndex store)
    {
        // Any supplier, 200 to 259, whether or not it makes items for that store.
        const int supplier = m_random.Int(200, static_cast<int>(m_parties.size()) - 1);
        const std::vector<SaleLine> lines = PurchaseLines(store, supplier, m_random.Int(1, 3));
        // The supplier's bill may be up to two days older than the day the goods arrive.
        const QDate billDate = day.addDays(-m_random.Int(0, 2));
        PurchaseBill(day, supplier, store, lines, billDate, QString());
    }

    void MonthlyExpenses(const QDate& day)
    {
        const int month = MonthNo(day);
        // Month 1 pays nothing. After that, the first open day of a new month pays the month
        // before, once, as m_expensesPaidMonth remembers.
        if (month <= 1 || month <= m_expensesPaidMonth)
            return;
        m_expensesPaidMonth = month;
        // The narration names the month just ended, as its full name and year.
        const QString period = day.addMonths(-1).toString(QStringLiteral("MMMM yyyy"));
        const struct {
            const char* account;
            int amount[2];
            int spread;
            const char* words;
        } monthly[] = {
            {"EX01", {245000, 110000}, 15000, "Salaries for "},
            {"EX02", {55000, 32000}, 0, "Rent for "},
            {"EX03", {9000, 5000}, 7000, "Electricity bill for "},
            {"EX04", {2400, 1400}, 600, "Telephone and internet for "},
        };
        // Each branch pays four bank expenses and then has bank charges journalled. Salaries at
        // the head office, for one, are 245,000 plus 0 to 15,000 rupees.
        for (int b = 0; b < 2; ++b) {
            for (const auto& m : monthly)
                Expense(day, b, QString::fromLatin1(m.account), (m.amount[b] + m_random.Int(0, m.spread)) * kRupee, false,
                        QString::fromLatin1(m.words) + period);
            Journal(day, b, QStringLiteral("EX11"), kBranches[b].Bank, m_random.Int(180, 950) * kRupee,
                    QStringLiteral("Bank charges for ") + period);
        }
    }

    void PettyExpense(const QDate& day, int branch)
    {
        const struct {
            const char* account;
            const char* words;
        } petty[] = {{"EX05", "Freight on goods received"}, {"EX06", "Freight on goods sent"}, {"EX07", "Office expenses"},
                     {"EX08", "Local conveyance"},          {"EX10", "Stationery"},            {"EX13", "Tea and refreshments"},
                     {"EX14", "Loading and unloading"}};
        // One of the seven kinds, for 150 to 4,500 rupees.
        const auto& pick = petty[m_random.Int(0, 6)];
        const Paise amount = m_random.Int(150, 4500) * kRupee;
        // Paid only when the branch's cash covers it.
        if (m_cash[static_cast<size_t>(branch)] >= amount)
            Expense(day, branch, QString::fromLatin1(pick.account), amount, true, QString::fromLatin1(pick.words));
    }

    // Customers pay their overdue bills now and then, suppliers are paid theirs. A bill is paid
    // only after the day it falls due, so every bill due today is still open.
    void Collect(const QDate& day)
    {
        // Each customer with an overdue bill pays on about 7% of open days.
        for (int p = 0; p < static_cast<int>(m_parties.size()); ++p) {
            if (!m_parties[static_cast<size_t>(p)].Debtor)
                continue;
            const std::vector<int> overdue = Overdue(p, day);
            if (overdue.empty() || !m_random.Chance(0.07))
                continue;
            Paise total = 0;
            for (int index : overdue)
                total += m_bills[static_cast<size_t>(index)].Pending;
            Paise amount = total;
            // Above 20,000 rupees, one time in seven pays half, rounded down to thousands: 47,350
            // owed brings 23,000.
            if (total > 20000 * kRupee && m_random.Chance(0.15))
                amount = total / 2 / (1000 * kRupee) * (1000 * kRupee);
            // Pays in cash, one time in three, only when less than 40,000 rupees is owed;
            // otherwise through the bank.
            Settle(day, p, overdue, amount, total < 40000 * kRupee && m_random.Chance(0.3));
        }
    }

    void Pay(const QDate& day)
    {
        // Each supplier with an overdue bill is paid on about 9% of open days.
        for (int p = 0; p < static_cast<int>(m_parties.size()); ++p) {
            if (m_parties[static_cast<size_t>(p)].Debtor)
                continue;
            const std::vector<int> overdue = Overdue(p, day);
            if (overdue.empty() || !m_random.Chance(0.09))
                continue;
            // A supplier's goods may come to either branch; each branch pays its own bills.
            for (int b = 0; b < 2; ++b) {
                std::vector<int> bills;
                Paise total = 0;
                for (int index : overdue)
                    if (m_bills[static_cast<size_t>(index)].Branch == kBranches[b].Code) {
                        bills.push_back(index);
                        total += m_bills[static_cast<size_t>(index)].Pending;
                    }
                // Pays in full, and only when the branch's bank keeps at least 100,000 rupees
                // after the payment.
                if (!bills.empty() && m_bank[static_cast<size_t>(b)] >= total + 100000 * kRupee)
                    Settle(day, p, bills, total, false);
            }
        }
    }

    // First drops the party's bills that are fully settled. A bill counts as overdue only once its
    // due date has passed, so one due today is not. The result runs by due date and then by index,
    // the order in which Settle settles.
    std::vector<int> Overdue(int p, const QDate& day)
    {
        std::vector<int>& open = m_parties[static_cast<size_t>(p)].OpenBills;
        open.erase(std::remove_if(open.begin(), open.end(), [this](int i) { return m_bills[static_cast<size_t>(i)].Pending <= 0; }),
                   open.end());
        std::vector<int> overdue;
        for (int index : open)
            if (m_bills[static_cast<size_t>(index)].Due < day)
                overdue.push_back(index);
        std::sort(overdue.begin(), overdue.end(), [this](int a, int b) {
            const Bill& x = m_bills[static_cast<size_t>(a)];
            const Bill& y = m_bills[static_cast<size_t>(b)];
            return x.Due != y.Due ? x.Due < y.Due : a < b;
        });
        return overdue;
    }

    // ---- orders ------------------------------------------------------------------------------

    void NewSalesOrders(const QDate& day)
    {
        for (int b = 0; b < 2; ++b) {
            // The head office takes 0 to 2 orders a day and Nashik 0 or 1; today the head office
            // takes at least one.
            int count = b == 0 ? m_random.Int(0, 2) : m_random.Int(0, 1);
            if (day == m_today && b == 0)
                count = std::max(count, 1);
            for (int k = 0; k < count; ++k) {
                const int p = CustomerOf(b);
                const Party& party = m_parties[static_cast<size_t>(p)];
                Order order;
                order.DocKey = NewKey(QStringLiteral("SAO"), b);
                order.Date = day;
                order.Party = p;
                order.Location = QStringLiteral("001");
                order.Reference = QStringLiteral("PO-%1").arg(m_random.Int(100, 9999));
                order.ReferenceDate = day.addDays(-m_random.Int(0, 3));
                // The first order of today is one the warehouse is about to deliver: its lines fall
                // due within the week.
                const bool dueThisWeek = day == m_today && b == 0 && k == 0;
                // 3% of orders are not passed, and those never deliver.
                order.Passed = dueThisWeek || m_random.Chance(0.97);
                order.Slow = !dueThisWeek && m_random.Chance(0.08);
                const StoreIndex store = kBranches[b].MainStore;
                std::vector<int> chosen;
                const int lines = m_random.Int(1, 3);
                // Up to twelve draws for distinct items, so an order can have fewer lines than
                // drawn.
                for (int attempt = 0; attempt < 12 && static_cast<int>(chosen.size()) < lines; ++attempt) {
                    const int i = m_random.Int(0, static_cast<int>(m_items.size()) - 1);
                    if (std::find(chosen.begin(), chosen.end(), i) == chosen.end())
                        chosen.push_back(i);
                }
                for (int i : chosen) {
                    const Item& item = m_items[static_cast<size_t>(i)];
                    OrderLine line;
                    line.ItemIndex = i;
                    line.Store = store;
                    // 5 to a fifth of the store's base, at least 5: a base of 84 gives 5 to 16.
                    line.Quantity = line.Pending = m_random.Int(5, static_cast<int>(std::max<qint64>(5, item.Base[store] / 5)));
                    line.Rate = SalesRateFor(item, &party);
                    line.Cancelled = !dueThisWeek && m_random.Chance(0.03);
                    if (dueThisWeek) {
                        line.Schedule.push_back({day.addDays(2), line.Quantity, line.Quantity});
                    } else if (line.Quantity >= 10 && m_random.Chance(0.4)) {
                        const qint64 first = line.Quantity / 2;
                        line.Schedule.push_back({day.addDays(m_random.Int(2, 7)), first, first});
                        line.Schedule.push_back({day.addDays(m_random.Int(9, 20)), line.Quantity - first, line.Quantity - first});
                    } else {
                        line.Schedule.push_back({day.addDays(m_random.Int(2, 12)), line.Quantity, line.Quantity});
                    }
                    order.Lines.push_back(line);
                }
                m_salesOrders.push_back(order);
                m_openSalesOrders.push_back(static_cast<int>(m_salesOrders.size()) - 1);
            }
        }
    }

    // The scheduled deliveries that have come due, as stock allows; a late one goes out at once.
    void DeliverOrders(const QDate& day)
    {
        // Handles each open order in turn. Its invoice moves the stock before the next order is
        // looked at, so two orders cannot deliver the same units.
        std::vector<int> stillOpen;
        for (int index : m_openSalesOrders) {
            Order& order = m_salesOrders[static_cast<size_t>(index)];
            bool open = false;
            std::vector<SaleLine> delivered;
            for (OrderLine& line : order.Lines) {
                if (line.Cancelled || line.Pending <= 0)
                    continue;
                qint64 quantity = 0;
                for (ScheduleRow& row : line.Schedule) {
                    // Only rows that are due, still pending, and on an order that is passed and
                    // not slow.
                    if (row.Pending <= 0 || row.Date > day || !order.Passed || order.Slow)
                        continue;
                    // A row that fell due within the last three days goes with a 60% chance each
                    // day; an older one always goes.
                    if (row.Date.daysTo(day) < 3 && !m_random.Chance(0.6))
                        continue;
                    // Counts what this line's earlier rows already took, so the rows of one line
                    // never deliver more than the store holds.
                    const qint64 q = std::min(row.Pending, Available(line.Store, line.ItemIndex) - quantity);
                    if (q <= 0)
                        continue;
                    row.Pending -= q;
                    quantity += q;
                }
                line.Pending -= quantity;
                if (quantity > 0)
                    delivered.push_back({line.ItemIndex, line.Store, quantity, line.Rate});
                open = open || line.Pending > 0;
            }
            // The invoice covers everything delivered on the order today; with nothing delivered
            // SalesInvoice writes nothing.
            SalesInvoice(day, order.Party, delivered, QStringLiteral("Against order No. ") + order.DocKey.No, order.Location);
            // An order kept back or slow leaves the open list here, and its pending quantities
            // stay as they are in the register.
            if (open && order.Passed && !order.Slow)
                stillOpen.push_back(index);
        }
        m_openSalesOrders = stillOpen;
    }

    // Items of a store that have run low are ordered from their suppliers, one order each.
    void Replenish(const QDate& day)
    {
        // Only the godowns order; the showroom is filled from the main godown. An item is
        // reordered when stock plus the quantity on order falls below 35% of its level: a level of
        // 105 reorders below 36.
        for (StoreIndex store : {MG, NG}) {
            // The map runs in supplier order, so that is the order in which the purchase orders
            // are numbered.
            std::map<int, std::vector<int>> bySupplier;
            for (size_t i = 0; i < m_items.size(); ++i) {
                const Item& item = m_items[i];
                const qint64 base = OrderLevel(item, store);
                if (base == 0)
                    continue;
                if (m_stock[store][i] + m_onOrder[store][i] < base * 35 / 100)
                    bySupplier[item.Supplier].push_back(static_cast<int>(i));
            }
            // Today's orders are due within the week; the main godown orders something today.
            const bool today = day == m_today;
            for (const auto& entry : bySupplier)
                PurchaseOrder(day, store, entry.first, entry.second, today);
            // When nothing runs low today, the main godown still orders one random item from its
            // supplier.
            if (today && store == MG && bySupplier.empty()) {
                const int i = m_random.Int(0, static_cast<int>(m_items.size()) - 1);
                PurchaseOrder(day, store, m_items[static_cast<size_t>(i)].Supplier, {i}, true);
            }
        }
    }

    // One order per supplier and store. Each line fills the store back up to its level, at least
    // 1, at cost. Adding to m_onOrder keeps Replenish from ordering the same item again before it
    // arrives.
    void PurchaseOrder(const QDate& day, StoreIndex store, int supplier, const std::vector<int>& items, bool dueThisWeek)
    {
        Order order;
        order.DocKey = NewKey(QStringLiteral("PUO"), kStores[store].Branch);
        order.Date = day;
        order.Party = supplier;
        order.Location = QStringLiteral("001");
        order.Reference = QStringLiteral("Q/%1").arg(m_random.Int(10, 999));
        order.ReferenceDate = day.addDays(-m_random.Int(1, 6));
        order.Passed = true;
        // One order in ten is slow, except today's.
        order.Slow = !dueThisWeek && m_random.Chance(0.1);
        for (int i : items) {
            const Item& item = m_items[static_cast<size_t>(i)];
            const qint64 base = OrderLevel(item, store);
            OrderLine line;
            line.ItemIndex = i;
            line.Store = store;
            const qint64 held = m_stock[store][static_cast<size_t>(i)] + m_onOrder[store][static_cast<size_t>(i)];
            line.Quantity = line.Pending = std::max<qint64>(1, base - held);
            line.Rate = item.Cost;
            // Today's orders fall due within six days; other orders fall due in two to nine.
            const QDate due = dueThisWeek ? day.addDays(m_random.Int(1, 6)) : day.addDays(m_random.Int(2, 9));
            line.Schedule.push_back({due, line.Quantity, line.Quantity});
            m_onOrder[store][static_cast<size_t>(i)] += line.Quantity;
            order.Lines.push_back(line);
        }
        m_purchaseOrders.push_back(order);
        m_openPurchaseOrders.push_back(static_cast<int>(m_purchaseOrders.size()) - 1);
    }

    // Goods of the purchase orders that have come due arrive with the supplier's bill. A slow
    // supplier sends part of an order and no more.
    void ReceiveGoods(const QDate& day)
    {
        // Every line of a purchase order shares one store, so the store of the last line is the
        // store of the bill.
        std::vector<int> stillOpen;
        for (int index : m_openPurchaseOrders) {
            Order& order = m_purchaseOrders[static_cast<size_t>(index)];
            std::vector<SaleLine> received;
            bool open = false;
            StoreIndex store = MG;
            for (OrderLine& line : order.Lines) {
                store = line.Store;
                for (ScheduleRow& row : line.Schedule) {
                    if (row.Pending <= 0 || row.Date > day)
                        continue;
                    // A row that fell due within the last four days arrives with a 50% chance each
                    // day; an older one always arrives.
                    if (row.Date.daysTo(day) < 4 && !m_random.Chance(0.5))
                        continue;
                    // A slow supplier sends 60% of what is pending, rounded down (25 brings 15).
                    // The whole pending quantity leaves m_onOrder, since the rest will not come.
                    const qint64 q = order.Slow ? std::max<qint64>(0, row.Pending * 6 / 10) : row.Pending;
                    m_onOrder[line.Store][static_cast<size_t>(line.ItemIndex)] -= order.Slow ? row.Pending : q;
                    row.Pending -= q;
                    line.Pending -= q;
                    if (q > 0)
                        received.push_back({line.ItemIndex, line.Store, q, line.Rate});
                    if (order.Slow)
                        row.Date = kEmptyDate;  // nothing more is expected of it
                }
                for (const ScheduleRow& row : line.Schedule)
                    open = open || (row.Pending > 0 && row.Date != kEmptyDate);
            }
            if (!received.empty()) {
                // Dated up to two days back, but never before the order.
                const QDate billDate = std::max(order.Date, day.addDays(-m_random.Int(0, 2)));
                PurchaseBill(day, order.Party, store, received, billDate, QStringLiteral("Against order No. ") + order.DocKey.No);
            }
            if (open)
                stillOpen.push_back(index);
        }
        m_openPurchaseOrders = stillOpen;
    }

    // The showroom is filled from the main godown.
    void StockShowroom(const QDate& day)
    {
        // A showroom item is refilled when it holds fewer than a third of its base plus one. The
        // refill brings it back up to its base but takes at most half of the main godown: with a
        // base of 21, 5 held and 40 in the main godown, 16 moves.
        std::vector<std::pair<int, qint64>> moves;
        for (size_t i = 0; i < m_items.size(); ++i) {
            const Item& item = m_items[i];
            if (item.Base[SR] == 0 || m_stock[SR][i] >= item.Base[SR] / 3 + 1)
                continue;
            const qint64 q = std::min(item.Base[SR] - m_stock[SR][i], m_stock[MG][i] / 2);
            if (q > 0)
                moves.push_back({static_cast<int>(i), q});
        }
        if (moves.empty())
            return;
        // At most one transfer per day, in branch 0. Each item takes two lines, out of MG and into
        // SR, sharing one ItemSno.
        const Key key = NewKey(QStringLiteral("ISU"), 0);
        int sno = 0;
        for (size_t k = 0; k < moves.size(); ++k) {
            const auto& move = moves[k];
            const Paise cost = m_items[static_cast<size_t>(move.first)].Cost;
            const int itemSno = static_cast<int>(k) + 1;
            const QString narration = QStringLiteral("Transfer to showroom");
            MoveStock(key, ++sno, itemSno, day, move.first, MG, -move.second, cost, cost * move.second, narration);
            MoveStock(key, ++sno, itemSno, day, move.first, SR, move.second, cost, cost * move.second, narration);
        }
    }

    // Whatever today still lacks for a full dashboard, also for a user of the head office and
    // its main godown only: a sale and a purchase in the main godown, a counter sale and a cash
    // payment of the head office.
    void CompleteToday(const QDate& day)
    {
        // Each step runs only when today's trade has not already done it. This lets a user limited
        // to the head office and the main godown see today's figures.
        if (!m_todaySaleFromMainGodown)
            DirectInvoice(day, MG, CustomerOf(0), 1);
        // Takes from the main godown rather than the showroom, so the memo is visible to that
        // user. A main godown with nothing in stock gives no memo.
        if (!m_todayCashMemo)
            CashMemo(day, 0, PickLines(MG, 1, nullptr));
        if (!m_todayPurchaseIntoMainGodown) {
            const int i = m_random.Int(0, static_cast<int>(m_items.size()) - 1);
            const Item& item = m_items[static_cast<size_t>(i)];
            // A quarter of the main godown's base, at least 1, billed today by the item's own
            // supplier.
            PurchaseBill(day, item.Supplier, MG, {{i, MG, std::max<qint64>(1, item.Base[MG] / 4), item.Cost}}, day, QString());
        }
        // 850 rupees, or whatever cash there is when less, but at least one rupee.
        if (!m_todayCashPayment)
            Expense(day, 0, QStringLiteral("EX07"), std::min<Paise>(850 * kRupee, std::max<Paise>(kRupee, m_cash[0])), true,
                    QStringLiteral("Office expenses"));
    }

    // ---- the tables written at the end ---------------------------------------------------------

    void WriteOrders()
    {
        // The sales register takes its reference as OrderNo and OrderDate and the purchase
        // register as RefNo and RefDate; both are filled from Reference and ReferenceDate.
        WriteOrderTables(m_salesOrders, QStringLiteral("FaSalesOrderRegister"), QStringLiteral("FaSalesOrderProducts"),
                         QStringLiteral("FaSalesOrderSchedule"), "OrderNo, OrderDate");
        WriteOrderTables(m_purchaseOrders, QStringLiteral("FaPurchaseOrderRegister"), QStringLiteral("FaPurchaseOrderProducts"),
                         QStringLiteral("FaPurchaseOrderSchedule"), "RefNo, RefDate");
    }

    void WriteOrderTables(const std::vector<Order>& orders, const QString& registerName, const QString& productsName,
                          const QString& scheduleName, const char* referenceColumns)
    {
        // The reference columns come last, matching the last two values of each register row.
        Table registers(m_db, registerName,
                        Columns("DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, DocumentDate, AccountCode, "
                                "AccountLocationCode, AccountContactCode, SalesmanCode, AgentCode, CreditPeriod, DeliverySchedule, "
                                "NetAmount, Passed")
                            + Columns(referenceColumns));
        Table products(m_db, productsName,
                       Columns("DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, Sno, ItemSno, ItemCode, StoreCode, "
                               "Quantity, PendingQuantity, PendingQuantity1, Rate, Per, RateOn, Amount, Cancelled, GSTCode, SGSTCode, "
                               "GSTAmount, SGSTAmount"));
        Table schedules(m_db, scheduleName,
                        Columns("DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, Sno, ItemCode, ItemSno, DeliveryDate, "
                                "Quantity, PendingQuantity, PendingQuantity1"));
        for (const Order& o : orders) {
            const Party& party = m_parties[static_cast<size_t>(o.Party)];
            // Local or not is judged against the branch of the order, as the invoices and bills
            // do.
            const bool local = WithinState(party, BranchIndex(o.DocKey.Branch));
            const Key& k = o.DocKey;
            Paise net = 0;
            int scheduleNo = 0;
            for (size_t l = 0; l < o.Lines.size(); ++l) {
                const OrderLine& line = o.Lines[l];
                const Item& item = m_items[static_cast<size_t>(line.ItemIndex)];
                const Paise amount = line.Rate * line.Quantity;
                const Tax tax = TaxOf(amount, item.Gst, local);
                const GstCodes codes = GstFor(item.Gst);
                // The net amount adds each line's amount and its own rounded tax.
                net += amount + tax.Total();
                const int sno = static_cast<int>(l) + 1;
                // GSTCode holds the CGST code within the state and the IGST code outside it, and
                // GSTAmount the matching amount. SGSTAmount is 0 for an interstate line.
                products.Add({k.Year, k.Branch, k.Type, k.Series, k.No, sno, sno, item.Code, kStores[line.Store].Code,
                              static_cast<double>(line.Quantity), static_cast<double>(line.Pending), 0.0, Rupees(line.Rate), 1.0,
                              QStringLiteral("M"), Rupees(amount), line.Cancelled, local ? codes.Cgst : codes.Igst,
                              local ? codes.Sgst : QString(), Rupees(local ? tax.Central : tax.Integrated), Rupees(tax.State)});
                for (const ScheduleRow& row : line.Schedule) {
                    // A row of a supplier who sent part and no more keeps the day it was due.
                    const QDate date = row.Date == kEmptyDate ? o.Date.addDays(1) : row.Date;
                    // Schedule rows are numbered across the whole order, and each row points back
                    // to its line through ItemSno.
                    schedules.Add({k.Year, k.Branch, k.Type, k.Series, k.No, ++scheduleNo, item.Code, sno, date,
                                   static_cast<double>(row.Quantity), static_cast<double>(row.Pending), 0.0});
                }
            }
            registers.Add({k.Year, k.Branch, k.Type, k.Series, k.No, o.Date, party.Code, o.Location, QStringLiteral("01"), party.Salesman,
                           party.Agent, party.CreditPeriod, true, Rupees(net), o.Passed, o.Reference, o.ReferenceDate});
        }
    }

    void WriteOutstanding()
    {
        // A bill has a positive amount; a settlement a negative one and the bill it settles.
        Table outstanding(m_db, QStringLiteral("FaOSReg"),
                          Columns("DocumentYear, BranchCode, DocumentType, SeriesCode, DocumentNo, Sno, AccountCode, AccountSno, "
                                  "AccountLocationCode, AccountBranchCode, DocumentDate, BillNo, BillDate, CreditPeriod, Amount, "
                                  "PendingAmount, AdjustedAmount, AdjustmentAmount, Passed, RDocumentYear, RBranchCode, RDocumentType, "
                                  "RSeriesCode, RDocumentNo, RDocumentDate"));
        // A bill's row: AdjustedAmount is what has been settled, Amount minus Pending, and the
        // referenced-document columns are empty.
        for (const Bill& b : m_bills) {
            const Key& k = b.DocKey;
            outstanding.Add({k.Year, k.Branch, k.Type, k.Series, k.No, 1, b.Account, 1, b.Location, b.Branch, b.DocumentDate, b.BillNo,
                             b.BillDate, b.CreditPeriod, Rupees(b.Amount), Rupees(b.Pending), Rupees(b.Amount - b.Pending), 0.0, true, 0,
                             QString(), QString(), QString(), QString(), kEmptyDate});
        }
        // A settlement's row carries a negative amount, with AdjustedAmount the positive part and
        // the R columns the key and date of the bill it settles.
        for (const Settlement& s : m_settlements) {
            const Bill& b = m_bills[static_cast<size_t>(s.BillIndex)];
            const Key& k = s.DocKey;
            const Key& r = b.DocKey;
            outstanding.Add({k.Year, k.Branch, k.Type, k.Series, k.No, s.Sno, b.Account, s.AccountSno, b.Location, b.Branch, s.Date,
                             b.BillNo, b.BillDate, 0, Rupees(s.Amount), 0.0, Rupees(-s.Amount), 0.0, true, r.Year, r.Branch, r.Type,
                             r.Series, r.No, b.DocumentDate});
        }
    }

    // Sums the opening column over every account and branch, then gives the difference to the
    // proprietor's capital in branch 0. The opening column then adds up to zero, and the std::map
    // writes the rows in account and branch order.
    void WriteBalances()
    {
        Table balances(m_db, QStringLiteral("FaAccountBalanceMaster"),
                       MonthColumns("AccountCode, BranchCode", QStringLiteral("OpeningBalance"), QStringLiteral("Total")));
        Paise opening = 0;
        for (const auto& entry : m_balances)
            opening += entry.second[0];
        // The capital account takes what the openings leave, so the books balance.
        Balance(QStringLiteral("CP01"), 0)[0] -= opening;
        for (const auto& entry : m_balances) {
            QVariantList row = {entry.first.first, entry.first.second};
            for (Paise amount : entry.second)
                row << Rupees(amount);
            balances.Add(row);
        }
    }

    // One row per item and store that keeps it: the opening quantity, then each month's net
    // movement.
    void WriteStock()
    {
        Table stock(m_db, QStringLiteral("FaStockMaster"),
                    MonthColumns("ItemCode, StoreCode", QStringLiteral("OpeningQuantity"), QStringLiteral("TotalQuantity")));
        for (size_t i = 0; i < m_items.size(); ++i)
            for (int s = 0; s < StoreCount; ++s) {
                if (m_items[i].Base[static_cast<size_t>(s)] == 0)
                    continue;
                QVariantList row = {m_items[i].Code, kStores[s].Code};
                for (qint64 quantity : m_stockMonths[static_cast<size_t>(s)][i])
                    row << static_cast<double>(quantity);
                stock.Add(row);
            }
    }

    // The database the Generator writes into; CreateDemoCompany keeps it alive for the Generator's
    // whole life.
    Database& m_db;
    const QDate m_start;
    const QDate m_last;
    const QDate m_today;
    const int m_year;
    Random m_random;

    // Live for the whole run; Run reads the row counts of the first two for the summary.
    std::unique_ptr<Table> m_ledger;
    std::unique_ptr<Table> m_itemLedgerTable;
    std::unique_ptr<Table> m_accounts;

    std::vector<Party> m_parties;  // 0-199 customers, 200-259 suppliers
    std::vector<Item> m_items;
    // Held quantity by store, then item. MoveStock refuses to let it fall below zero.
    std::array<std::vector<qint64>, StoreCount> m_stock;
    // Ordered but not yet received, by store and item. PurchaseOrder raises it and ReceiveGoods
    // lowers it.
    std::array<std::vector<qint64>, StoreCount> m_onOrder;
    // By store, item and month, with index 0 the opening quantity.
    std::array<std::vector<std::array<qint64, kMonthColumns + 1>>, StoreCount> m_stockMonths;
    // Keyed by account code and branch code; index 0 is the opening and 1 to 24 the months.
    std::map<std::pair<QString, QString>, std::array<Paise, kMonthColumns + 1>> m_balances;
    // The last number used per document type and branch.
    std::map<std::pair<QString, int>, int> m_numbers;
    // Opening bill counts per branch, customers first and suppliers second.
    int m_openingNumbers[2][2] = {{0, 0}, {0, 0}};
    // Running cash per branch: the openings, then every posting to the branch's cash account.
    std::array<Paise, 2> m_cash{};
    std::array<Paise, 2> m_bank{};
    std::vector<Bill> m_bills;
    std::vector<Settlement> m_settlements;
    std::vector<Order> m_salesOrders;
    std::vector<Order> m_purchaseOrders;
    std::vector<int> m_openSalesOrders;
    std::vector<int> m_openPurchaseOrders;
    // The day and party for each bill that must fall due today, made by BillsDueToday.
    std::vector<std::pair<QDate, int>> m_dueToday;
    // Customer indexes per branch, filled on first use by CustomerOf.
    std::vector<int> m_customersOf[2];
    // The last month whose fixed expenses were paid.
    int m_expensesPaidMonth = 0;
    int m_vouchers = 0;
    int m_accountCount = 0;
    // Set by today's postings and read by CompleteToday.
    bool m_todaySaleFromMainGodown = false;
    bool m_todayCashMemo = false;
    bool m_todayPurchaseIntoMainGodown = false;
    bool m_todayCashPayment = false;
};

}  // namespace

// The year starts on the first of April: a date from April on gives that year's start, and one in
// January to March gives the year before's.
QDate YearStartFor(const QDate& today)
{
    return QDate(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1);
}

// "DEMO" followed by the year in which the company's year starts.
QString DatabaseNameFor(const QDate& today)
{
    return QStringLiteral("DEMO") + QString::number(YearStartFor(today).year());
}

// Refuses an invalid date, a folder it cannot create, or a database that already exists. It then
// builds under a temporary name and moves the file into place only when the build has fully
// succeeded.
DemoSummary CreateDemoCompany(const QString& databaseFolder, const QDate& today)
{
    if (!today.isValid())
        Fail(QStringLiteral("no valid date for today"));
    if (!QDir().mkpath(databaseFolder))
        Fail(QStringLiteral("cannot create the folder ") + databaseFolder);
    const QString name = DatabaseNameFor(today);
    const QString path = QDir(databaseFolder).filePath(name + QStringLiteral(".sqlite"));
    if (QFileInfo::exists(path))
        Fail(QStringLiteral("the company database ") + path + QStringLiteral(" already exists"));
    // Whatever a failed earlier run left under the temporary name is removed first, journal
    // included.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    QFile::remove(building + QStringLiteral("-journal"));

    const QDate start = YearStartFor(today);
    // The last day of the year that starts at `start`.
    QDate last = start.addYears(1).addDays(-1);
    // On the last day of the year the company would already count as ended for an installation
    // that lists only current companies; the company then runs on into a second year.
    if (last <= today)
        last = start.addYears(2).addDays(-1);

    DemoSummary summary;
    try {
        // sqlite3_close returns an error while a prepared statement is still open, so the
        // Generator and its Tables must be destroyed first.
        Database db(building);
        // No syncing and an in-memory journal speed up the build. The file gets its real name only
        // after commit and close, so an interrupted build leaves only the temporary file.
        db.Exec(QStringLiteral("PRAGMA synchronous = OFF"));
        db.Exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        // One transaction for the schema and every row.
        db.Exec(QStringLiteral("BEGIN"));
        db.Exec(fixtures::SchemaText());
        {
            Generator generator(db, start, last, today);
            summary = generator.Run();
        }
        // Gets a callback that runs its SQL through this database's Exec, so any failure comes
        // back as the same exception.
        AddLedgerDemo([&](const QString& sql) { db.Exec(sql); });
        // Adds the branches that AddDemoMasters reports to the Generator's two.
        summary.Branches += AddDemoMasters(db.Handle());
        AddDemoDocuments(db.Handle(), start, today);
        db.Exec(QStringLiteral("COMMIT"));
        db.Close();
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // On failure the temporary file is removed and the company is not created.
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        Fail(QStringLiteral("cannot move the new database to ") + path);
    }
    // The server's own database beside the company: nothing that reads the folder makes it.
    try {
        // Any RuntimeError here is turned into the exception Fail throws; the company database is
        // already in place at this point.
        platform::db::CreateSqliteMaster(databaseFolder);
    } catch (const platform::RuntimeError& e) {
        Fail(e.Description());
    }
    summary.DatabaseName = name;
    summary.FilePath = path;
    return summary;
}

}  // namespace demo
