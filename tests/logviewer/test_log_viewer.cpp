// The log window driven on the offscreen platform over a request-log table written by the
// server's own request-log code: start-up and its refusals, the date checks, Get Log Data,
// sorting by heading, the filter bar with its delay, the memo of a row, the failure boxes and
// the folder button.
#include "Patience.h"
#include "ViewerTestSupport.h"
#include "WidgetCaptions.h"

#include "clock/Clock.h"
#include "clsSetup.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "database/SqliteBackend.h"
#include "frmMemo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace viewertest;

namespace {
// The caption every started window is expected to carry. The failure tests also expect it as the
// title of each message box they record.
const QString kCaption = QStringLiteral("Tessarin Mobile SQL Log (1.1.2)");
// The fixed "now" that init() sets before every test. The date boxes start on its day, and the
// date checks measure "today" from it, so 10 March 2024 is both today and the last day of the
// sample log.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0));

// Builds a time in March 2024 from a day and a clock time; seconds default to zero. For example,
// At(9, 10, 0, 30) gives 2024-03-09 10:00:30.
QDateTime At(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

// Seven requests over four days; the first lies before the range the tests load.
QList<LoggedRequest> SampleRequests()
{
    // Placeholder %1 takes the action and %2 the mobile number, so each reply echoes its own
    // request. That lets the memo test find the row's action again in the response part.
    const QString reply = QStringLiteral("{\"Action\":\"%1\",\"MobileNo\":\"%2\",\"Status\":1,\"Message\":\"Success\"}<EOF>");
    // Logged in this order, these rows get IDs 1 to 7 (checked in initTestCase). ID 1, at 23:59:59
    // on the 7th, is one second short of the default range. ID 5 mixes case ("dashboard" against
    // ID 4's "DashBoard") and puts a bar in its user. ID 7 has no response time and no reply text.
    return {
        {At(7, 23, 59, 59), "10.0.0.9", RequestText("Login", "9800000000"), At(8, 0, 0, 1), reply.arg("Login", "9800000000")},
        {At(8, 9, 0), "10.0.0.1", RequestText("Login", "9810000001"), At(8, 9, 0, 1), reply.arg("Login", "9810000001")},
        {At(8, 9, 5), "10.0.0.1", RequestText("CompanyList", "9810000001", "PEMO"), At(8, 9, 5, 2),
         reply.arg("CompanyList", "9810000001")},
        {At(9, 10, 0), "10.0.0.2", RequestText("DashBoard", "9820000002", "PEMO", "TESTCO"), At(9, 10, 0, 3),
         reply.arg("DashBoard", "9820000002")},
        {At(9, 11, 30), "10.0.0.25", RequestText("dashboard", "9820000002", "A|B", "TESTCO"), At(9, 11, 30, 1),
         reply.arg("dashboard", "9820000002")},
        {At(10, 8, 15), "192.168.1.5", RequestText("AccountLedger", "9830000003", "PEMO", "TESTCO"), At(10, 8, 15, 4),
         reply.arg("AccountLedger", "9830000003")},
        {At(10, 8, 20), "10.0.0.3", RequestText("Login", "9830000003"), QDateTime(), QString()},
    };
}

// The stored log rows as text, to show that the viewer changes nothing.
QStringList StoredLog(const Installation& installation)
{
    // Opens the master database in the installation's data folder, the same request-log table the
    // viewer reads.
    platform::db::Connection connection;
    connection.Open(QStringLiteral("Server=sqlite:") + installation.DataFolder() + QStringLiteral(";Database=master"));
    platform::db::Recordset recordset;
    // Ordering by RequestID makes two snapshots line up row for row, whatever order the table
    // keeps them in.
    recordset.Open(QStringLiteral("SELECT * FROM TessarinMobileLog ORDER BY RequestID"), connection);
    QStringList rows;
    while (!recordset.IsEOF()) {
        QStringList row;
        // Takes fields 0 to 9 of each row by index and turns each into text.
        for (int i = 0; i < 10; ++i)
            row << recordset.Field(i).ToVariant().toString();
        // Each row becomes one string, so the before and after lists can be compared with a single
        // QCOMPARE.
        rows << row.join(QLatin1Char('|'));
        recordset.MoveNext();
    }
    return rows;
}

// Closes the memo window when it opens, after taking its caption and text.
struct MemoWatch {
    // Caption and text copied from the memo window. They stay empty, and seen stays false, if no
    // memo opens while this watcher lives.
    QString caption, text;
    bool seen = false;
    QTimer timer;
    MemoWatch()
    {
        // Polls every 20 ms. The memo runs its own modal loop inside the click that opens it, and
        // this timer fires inside that loop, so the click returns only after the memo is read and
        // closed.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Acts only when the active modal widget is a memo window, so other modal boxes are
            // left alone.
            if (auto* memo = qobject_cast<frmMemo*>(QApplication::activeModalWidget())) {
                seen = true;
                caption = memo->windowTitle();
                text = memo->txtMemo()->toPlainText();
                // Closing ends the memo's modal loop, which lets the test's mouse click return.
                memo->close();
            }
        });
        timer.start();
    }
};
}  // namespace

// Qt Test runs the private slots in order, with init() before and cleanup() after each one, and
// once per data row for slots with a _data partner. initTestCase() runs once and fills the shared
// installation that the read-only tests load.
class TestLogViewer : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<Installation> m_installation;  // the sample log, shared by the tests that only read

    // Members are destroyed in reverse order, so the window goes before its lock folder. The
    // folder therefore outlives the window that holds a lock file in it.
    struct Running {
        QTemporaryDir lock;
        std::unique_ptr<frmTessarinMobileLog> window;
    };
    // A started window on the sample installation, its dates set to the range and loaded.
    std::unique_ptr<Running> Loaded(const QDate& start = QDate(2024, 3, 8), const QDate& last = QDate(2024, 3, 10),
                                    Installation* installation = nullptr)
    {
        // Each running window gets its own lock folder, so two windows in one test never refuse
        // each other as a second copy.
        auto running = std::make_unique<Running>();
        // A test with its own log passes its own installation; the rest share m_installation.
        running->window = MakeWindow((installation ? installation : m_installation.get())->ProgramFolder(), running->lock.path());
        // Returns null when start-up fails, which is why every caller checks the result with
        // QVERIFY.
        if (!StartWindow(*running->window))
            return nullptr;
        // With the defaults, 8 to 10 March, the sample loads IDs 2 to 7.
        running->window->TDBDate(0)->setDate(start);
        running->window->TDBDate(1)->setDate(last);
        // Command(1) is the "Get Log Data" button (see firstWindow).
        QTest::mouseClick(running->window->Command(1), Qt::LeftButton);
        return running;
    }

    // Column 0 holds the request ID, so this gives the IDs in the order on show.
    static QStringList Ids(const frmTessarinMobileLog& window) { return GridColumn(window, 0); }

    static QPoint HeadingPoint(frmTessarinMobileLog& window, int col)
    {
        // The filter bar serves as the grid's header, so clicking in its viewport is clicking a
        // heading.
        auto* header = window.FilterBar();
        // Horizontal centre of the section in viewport coordinates, which allows for scrolling.
        // Six pixels down keeps the point inside the heading row.
        return QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, 6);
    }

    static void TypeFilter(frmTessarinMobileLog& window, int col, const QString& text)
    {
        QLineEdit* cell = window.FilterBar()->Cell(col);
        // Focus comes first so the key clicks go where a user's typing would. keyClicks appends to
        // the cell's text rather than replacing it ("dash" then "B" gives "dashB").
        cell->setFocus();
        QTest::keyClicks(cell, text);
    }

    static void ClearFilter(frmTessarinMobileLog& window, int col)
    {
        QLineEdit* cell = window.FilterBar()->Cell(col);
        cell->setFocus();
        // Selecting all and pressing Delete empties the cell in one edit, as a user would.
        cell->selectAll();
        QTest::keyClick(cell, Qt::Key_Delete);
    }

    static bool WaitFilter(frmTessarinMobileLog& window)
    {
        // The filter runs when its delay timer fires, so an idle timer means the filter has run.
        // This returns false if the timer is still going after kPatienceMs.
        return QTest::qWaitFor([&] { return !window.Timer()->isActive(); }, kPatienceMs);
    }

private slots:
    void initTestCase()
    {
        // The temporary home holds the isolated user settings for the whole run, so no test reads
        // or writes real settings.
        QVERIFY(m_home.isValid());
        fixtures::IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_installation = std::make_unique<Installation>();
        QVERIFY(m_installation->IsValid());
        // Logging returns the new request IDs. Checking them as 1 to 7, in order, underpins every
        // expected ID list below.
        QCOMPARE(m_installation->Log(SampleRequests()), QList<qint32>({1, 2, 3, 4, 5, 6, 7}));
    }
    void init()
    {
        // The clock is fixed before every test, so the default dates and the "after today" checks
        // all compare against 10 March 2024.
        platform::Clock::Set(kNow);
        // Tests with an installation of their own point the credentials there.
        fixtures::StoreCredentials(m_installation->DataFolder());
    }
    // Puts the real clock back so the fixed time does not leak past this test.
    void cleanup() { platform::Clock::Reset(); }

    // --- start-up ---------------------------------------------------------------------------

    void firstWindow()
    {
        // Records every message box the viewer raises; an empty list means none was shown.
        BoxRecorder boxes;
        QTemporaryDir lock;
        auto window = MakeWindow(m_installation->ProgramFolder(), lock.path());
        QVERIFY(StartWindow(*window));
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(window->windowTitle(), kCaption);
        // Both date boxes start on the clock's day.
        QCOMPARE(window->TDBDate(0)->date(), kNow.date());
        QCOMPARE(window->TDBDate(1)->date(), kNow.date());
        QCOMPARE(window->TDBDate(0)->displayFormat(), QStringLiteral("dd/MM/yyyy"));
        // The grid has its nine columns but no rows until Get Log Data is pressed.
        QCOMPARE(window->Grid()->model()->rowCount(), 0);
        QCOMPARE(window->Grid()->model()->columnCount(), 9);
        QStringList headings;
        for (int col = 0; col < 9; ++col)
            headings << window->Grid()->model()->headerData(col, Qt::Horizontal).toString();
        QCOMPARE(headings, frmTessarinMobileLog::Headings());
        // At start-up the sort picture sits on column 0, ascending.
        QCOMPARE(window->PictureColumn(), 0);
        QCOMPARE(window->PictureKey(), QStringLiteral("ImgSortAsc"));
        QCOMPARE(window->CurrentColumn(), 0);
        QCOMPARE(window->Command(0)->text(), QStringLiteral("Exit"));
        QCOMPARE(window->Command(1)->text(), QStringLiteral("Get Log Data"));
        QCOMPARE(window->Command(2)->text(), QStringLiteral("Open Log Folder"));
        QCOMPARE(window->Command(1)->toolTip(), QStringLiteral("Click to Get Log of Data data received and sent."));
        QCOMPARE(window->TDBDate(1)->toolTip(), QStringLiteral("Enter End Date Upto which you want to get Log Data."));
        QVERIFY(!window->FilterBar()->Cell(8));  // the button column takes no filter
        QCOMPARE(widgettest::MisdrawnAmpersands(window.get()), QStringList());
        QVERIFY(!window->Timer()->isActive());
        // The filter waits 500 ms after a change. filterWaitsForAPause depends on this value.
        QCOMPARE(window->Timer()->interval(), 500);

        // Exit ends the window and lets the next copy start.
        QTest::mouseClick(window->Command(0), Qt::LeftButton);
        // Exit unloads the window with exit code 0.
        QVERIFY(window->IsUnloaded());
        QCOMPARE(window->ExitCode(), 0);
        // A second window on the same lock folder starts, which shows the first one gave its lock
        // back.
        auto next = MakeWindow(m_installation->ProgramFolder(), lock.path());
        QVERIFY(StartWindow(*next));
    }

    void missingSettingsFile()
    {
        BoxRecorder boxes;
        // An installation made without its settings file.
        Installation bare(false);
        QTemporaryDir lock;
        auto window = MakeWindow(bare.ProgramFolder(), lock.path());
        // Start-up still succeeds, after a single box.
        QVERIFY(StartWindow(*window));
        QCOMPARE(boxes.texts, QStringList({QStringLiteral("TessarinMobileClientSettings.json file not found.")}));
        QCOMPARE(boxes.styles, QList<int>({48}));
        QCOMPARE(boxes.titles, QStringList({kCaption}));
        // The viewer made the missing log table and wrote no settings file.
        QVERIFY(!QFile::exists(bare.ProgramFolder() + QStringLiteral("/TessarinMobileClientSettings.json")));
        // Get Log Data then shows no rows and raises no further box.
        QTest::mouseClick(window->Command(1), Qt::LeftButton);
        QCOMPARE(window->Grid()->model()->rowCount(), 0);
        QCOMPARE(boxes.texts.size(), 1);
    }

    void loadRefusals_data()
    {
        // The program folder, relative to a temporary root.
        QTest::addColumn<QString>("folder");
        // Whether the test holds the viewer's lock file before the window is made.
        QTest::addColumn<bool>("otherCopyRuns");
        // The expected box text; an empty string means the window is not refused.
        QTest::addColumn<QString>("message");
        QTest::newRow("second copy") << "CALDERWICK/Corvantis" << true << "Tessarin Mobile Log is already running.";
        QTest::newRow("wrong folder") << "CALDERWICK/Corvantis2" << false << "Application must be in CALDERWICK\\Corvantis Folder.";
        QTest::newRow("wrong parent") << "CALDERWICKS/Corvantis/x" << false << "Application must be in CALDERWICK\\Corvantis Folder.";
        // The folder check ignores case, so lower-case names pass.
        QTest::newRow("lower case folder passes") << "calderwick/corvantis" << false << "";
    }
    void loadRefusals()
    {
        QFETCH(QString, folder);
        QFETCH(bool, otherCopyRuns);
        QFETCH(QString, message);
        QTemporaryDir root;
        const QString programFolder = root.path() + QLatin1Char('/') + folder;
        QDir().mkpath(programFolder);
        // The same lock path the viewer uses under the lock folder given to MakeWindow (see
        // closeFromOutsideWithMemoOpen). Holding it here stands in for a copy already running.
        QLockFile other(root.path() + QStringLiteral("/viewer.lock"));
        if (otherCopyRuns)
            QVERIFY(other.tryLock(0));
        BoxRecorder boxes;
        auto window = MakeWindow(programFolder, root.path());
        // The checks run straight after MakeWindow, with no StartWindow call, so every refusal
        // here happens while the window is being made.
        if (message.isEmpty()) {
            QVERIFY(boxes.texts.isEmpty());
            QVERIFY(!window->IsUnloaded());
        } else {
            QCOMPARE(boxes.texts, QStringList{message});
            QCOMPARE(boxes.styles, QList<int>({48}));
            QVERIFY(window->IsUnloaded());
            // A refused window unloads with exit code 1.
            QCOMPARE(window->ExitCode(), 1);
        }
    }

    // The viewer lists the companies as the server does when it starts: a database folder it
    // cannot open, or one with the request log but no company database, stops it.
    void unusableDatabase_data()
    {
        QTest::addColumn<bool>("requestLogOnly");  // master.sqlite made, no company database
        QTest::addColumn<QString>("message");      // the box's text, or its start
        // Only the start of the text is compared for a missing folder.
        QTest::newRow("no such folder") << false << QStringLiteral("Error while getting Company List.\r\n");
        QTest::newRow("no company database")
            << true << QStringLiteral("Error while getting Company List.\r\nError -2147217908-Command text was not set for the command object.");
    }
    void unusableDatabase()
    {
        QFETCH(bool, requestLogOnly);
        QFETCH(QString, message);
        BoxRecorder boxes;
        QTemporaryDir lock;
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // Either a folder that holds only the request log, or a path inside the temporary folder
        // that does not exist.
        const QString folder = requestLogOnly ? data.path() : data.filePath(QStringLiteral("no-such-folder"));
        if (requestLogOnly)
            platform::db::CreateSqliteMaster(folder);
        // Points the viewer's stored credentials at the test folder for this start only.
        fixtures::StoreCredentials(folder);
        auto window = MakeWindow(m_installation->ProgramFolder(), lock.path());
        const bool started = StartWindow(*window);
        // The shared data folder is restored at once, before any check can end the test early.
        fixtures::StoreCredentials(m_installation->DataFolder());
        QVERIFY(!started);
        QVERIFY(window->IsUnloaded());
        QCOMPARE(window->ExitCode(), 1);
        QCOMPARE(boxes.texts.size(), 1);
        // The full box text is printed if the comparison fails.
        QVERIFY2(requestLogOnly ? boxes.texts.first() == message : boxes.texts.first().startsWith(message), qPrintable(boxes.texts.first()));
        QCOMPARE(boxes.styles, QList<int>({16}));
    }

    // --- dates ------------------------------------------------------------------------------

    void dateChecks_data()
    {
        // 0 names the start box, 1 the last box; any other index takes no checks.
        QTest::addColumn<int>("box");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<bool>("cancel");
        const QDate today = kNow.date();
        // The start may not be after the last date or after today.
        QTest::newRow("start in range") << 0 << today.addDays(-2) << today << false;
        QTest::newRow("start equal to last and today") << 0 << today << today << false;
        QTest::newRow("start after last") << 0 << today.addDays(-1) << today.addDays(-2) << true;
        QTest::newRow("start after today") << 0 << today.addDays(1) << today.addDays(1) << true;
        QTest::newRow("last in range") << 1 << today.addDays(-2) << today.addDays(-1) << false;
        // The last date may not be after today or before the start.
        QTest::newRow("last after today") << 1 << today.addDays(-2) << today.addDays(1) << true;
        QTest::newRow("last before start") << 1 << today.addDays(-1) << today.addDays(-2) << true;
        // Dates that would fail for either box pass when the index is 2.
        QTest::newRow("another index") << 2 << today.addDays(5) << today.addDays(-5) << false;
    }
    void dateChecks()
    {
        QFETCH(int, box);
        QFETCH(QDate, start);
        QFETCH(QDate, last);
        QFETCH(bool, cancel);
        BoxRecorder boxes;
        QTemporaryDir lock;
        auto window = MakeWindow(m_installation->ProgramFolder(), lock.path());
        QVERIFY(StartWindow(*window));
        window->TDBDate(0)->setDate(start);
        window->TDBDate(1)->setDate(last);
        bool refused = false;
        // Calls the validation handler directly. Its flag reports a refusal, as a cancel would.
        window->TDBDate_ValidateDateRange(box, &refused);
        QCOMPARE(refused, cancel);
        // Index 2 has no box to leave, so the focus part is skipped.
        if (box == 2)
            return;
        // Leaving the box for the button: a refusal keeps the focus in the box, without a box.
        window->TDBDate(0)->setDate(kNow.date());
        window->TDBDate(1)->setDate(kNow.date());
        window->activateWindow();
        // The window must be active before a widget in it can take focus.
        QVERIFY(QTest::qWaitForWindowActive(window.get(), kPatienceMs));
        window->TDBDate(box)->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return window->TDBDate(box)->hasFocus(); }, kPatienceMs));
        // The dates under test are set only now, just before the focus leaves the box.
        window->TDBDate(0)->setDate(start);
        window->TDBDate(1)->setDate(last);
        window->Command(1)->setFocus();
        // Gives the focus change, and any return of focus to the box, time to be processed.
        QTest::qWait(50);
        QCOMPARE(window->TDBDate(box)->hasFocus(), cancel);
        // A refusal keeps the focus but shows no message box.
        QCOMPARE(boxes.texts, QStringList());
    }

    // --- Get Log Data -----------------------------------------------------------------------

    void getLogData()
    {
        BoxRecorder boxes;
        auto running = Loaded();
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        // Whole days from the start day's midnight through the last day, newest first.
        QCOMPARE(Ids(window), QStringList({"7", "6", "5", "4", "3", "2"}));
        // Request times show as "yyyy-MM-dd HH:mm:ss".
        QCOMPARE(GridColumn(window, 1).first(), QStringLiteral("2024-03-10 08:20:00"));
        QCOMPARE(GridColumn(window, 2), QStringList({"Login", "AccountLedger", "dashboard", "DashBoard", "CompanyList", "Login"}));
        QCOMPARE(GridColumn(window, 3).first(), QStringLiteral("9830000003"));
        // Requests made with only an action and a number (the Login rows) show empty user and
        // company cells.
        QCOMPARE(GridColumn(window, 4), QStringList({"", "PEMO", "A|B", "PEMO", "PEMO", ""}));
        QCOMPARE(GridColumn(window, 5), QStringList({"", "TESTCO", "TESTCO", "TESTCO", "", ""}));
        QCOMPARE(GridColumn(window, 6).at(1), QStringLiteral("192.168.1.5"));
        // ID 7, which has no response, shows "1899-12-30" in the response column. The first row is
        // ID 7 (newest first), and the second is ID 6 with its answer time.
        QCOMPARE(GridColumn(window, 7).mid(0, 2), QStringList({"1899-12-30", "2024-03-10 08:15:04"}));
        // Every row's button column reads "Click Button".
        QCOMPARE(GridColumn(window, 8), QStringList(6, QStringLiteral("Click Button")));
        // The picture moved to "Request DateTime", descending, and the widths followed it.
        QCOMPARE(window.PictureColumn(), 1);
        QCOMPARE(window.PictureKey(), QStringLiteral("ImgSortDesc"));
        QCOMPARE(window.CurrentColumn(), 1);
        // A window just started, with its own lock, gives the start-up widths to compare against.
        // For example, if column 0 starts at W and the picture is P wide, the loaded window's
        // column 0 is W − P and column 1 grew by P.
        QTemporaryDir otherLock;
        auto fresh = MakeWindow(m_installation->ProgramFolder(), otherLock.path());
        QVERIFY(StartWindow(*fresh));
        QCOMPARE(window.Grid()->columnWidth(0), fresh->Grid()->columnWidth(0) - fresh->PictureWidth());
        QCOMPARE(window.Grid()->columnWidth(1), fresh->Grid()->columnWidth(1) + window.PictureWidth());
        QVERIFY(window.PictureWidth() > 0);

        // One day; and a range the log does not reach.
        window.TDBDate(0)->setDate(QDate(2024, 3, 7));
        window.TDBDate(1)->setDate(QDate(2024, 3, 7));
        QTest::mouseClick(window.Command(1), Qt::LeftButton);
        QCOMPARE(Ids(window), QStringList({"1"}));
        // A range before any logged request gives an empty grid and no box.
        window.TDBDate(0)->setDate(QDate(2023, 1, 1));
        window.TDBDate(1)->setDate(QDate(2023, 1, 31));
        QTest::mouseClick(window.Command(1), Qt::LeftButton);
        QCOMPARE(Ids(window), QStringList());
        QCOMPARE(boxes.texts, QStringList());
    }

    // --- sorting ----------------------------------------------------------------------------

    void sorting_data()
    {
        // Columns whose headings are clicked in turn, after a load that sorts by column 1
        // descending.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("pictureColumn");
        QTest::addColumn<QString>("key");
        // A click on the heading already in force turns the direction round.
        QTest::newRow("date heading turns the order round") << QList<int>{1} << QStringList{"2", "3", "4", "5", "6", "7"} << 1
                                                             << "ImgSortAsc";
        QTest::newRow("date heading twice") << QList<int>{1, 1} << QStringList{"7", "6", "5", "4", "3", "2"} << 1 << "ImgSortDesc";
        // After column 1 goes ascending, a click on column 7 keeps ascending. ID 7's empty
        // response time (1899) therefore comes first.
        QTest::newRow("response date ascending") << QList<int>{1, 7} << QStringList{"7", "2", "3", "4", "5", "6"} << 7
                                                 << "ImgSortAsc";
        // Text without regard to case; another heading keeps the direction in force.
        QTest::newRow("text heading keeps descending") << QList<int>{2} << QStringList{"7", "2", "5", "4", "3", "6"} << 2
                                                       << "ImgSortDesc";
        QTest::newRow("text heading ascending") << QList<int>{2, 2} << QStringList{"6", "3", "5", "4", "7", "2"} << 2
                                                << "ImgSortAsc";
        // A click on the button column changes neither the order nor the picture.
        QTest::newRow("button heading does nothing") << QList<int>{8} << QStringList{"7", "6", "5", "4", "3", "2"} << 1
                                                     << "ImgSortDesc";
    }
    void sorting()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, ids);
        QFETCH(int, pictureColumn);
        QFETCH(QString, key);
        BoxRecorder boxes;
        auto running = Loaded();
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        // Width of the column the picture should end on, taken before any click.
        const int widthBefore = window.Grid()->columnWidth(pictureColumn);
        const bool hadPicture = window.PictureColumn() == pictureColumn;
        for (int col : clicks)
            QTest::mouseClick(window.FilterBar()->viewport(), Qt::LeftButton, {}, HeadingPoint(window, col));
        QCOMPARE(Ids(window), ids);
        QCOMPARE(window.PictureColumn(), pictureColumn);
        QCOMPARE(window.PictureKey(), key);
        // The column gains PictureWidth only if the picture moved onto it. Clicking column 2
        // widens column 2; clicking column 1 again leaves its width as it was.
        QCOMPARE(window.Grid()->columnWidth(pictureColumn), widthBefore + (hadPicture ? 0 : window.PictureWidth()));
        QCOMPARE(window.CurrentColumn(), pictureColumn);
        QCOMPARE(boxes.texts, QStringList());
    }

    // --- filtering --------------------------------------------------------------------------

    void filterWaitsForAPause()
    {
        auto running = Loaded();
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        // Typing starts the delay, and the grid keeps all six rows for now.
        TypeFilter(window, 2, QStringLiteral("dash"));
        QVERIFY(window.Timer()->isActive());
        QCOMPARE(window.Grid()->model()->rowCount(), 6);
        QElapsedTimer sinceChange;
        sinceChange.start();
        QTest::qWait(300);
        // True only if the timer is still pending and less than 450 ms have passed. Only then can
        // the later check show that the second change restarted the delay.
        const bool firstPending = window.Timer()->isActive() && sinceChange.elapsed() < 450;
        TypeFilter(window, 2, QStringLiteral("B"));  // another change starts the 500 ms again
        sinceChange.restart();
        QTest::qWait(300);
        // (A machine too busy to come back within the 500 ms cannot show the wait.)
        if (firstPending && sinceChange.elapsed() < 450)
            QCOMPARE(window.Grid()->model()->rowCount(), 6);
        QVERIFY(WaitFilter(window));
        // The filter ran no sooner than 450 ms after the last change, leaving slack below the 500
        // ms interval.
        QVERIFY(sinceChange.elapsed() >= 450);
        // "dashB" matches both "DashBoard" and "dashboard" when case is ignored, giving IDs 5 and
        // 4.
        QCOMPARE(Ids(window), QStringList({"5", "4"}));
        // Typing goes on in the same cell after the rebind.
        QVERIFY(window.FilterBar()->Cell(2)->hasFocus());
        QCOMPARE(window.CurrentColumn(), 2);
        // The second typing went on after "dash", which shows the cell kept its text.
        QCOMPARE(window.FilterBar()->Text(2), QStringLiteral("dashB"));

        // "Get Log Data" clears the bar before it loads.
        QTest::mouseClick(window.Command(1), Qt::LeftButton);
        QCOMPARE(window.FilterBar()->Text(2), QString());
        // The filter is cleared before the load, so all six rows are back and no filter is
        // pending.
        QCOMPARE(Ids(window).size(), 6);
        QVERIFY(!window.Timer()->isActive());
    }

    void filterColumns_data()
    {
        // Filter cells typed in, in this order.
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QStringList>("texts");
        // The expected filter text: nine cells joined by bars in column order, whatever the typing
        // order. The button column's cell is always empty.
        QTest::addColumn<QString>("filterText");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two columns") << QList<int>{2, 6} << QStringList{"a", "5"} << "||a||||5||" << QStringList{"6", "5"};
        // Typed as column 3 then 2, yet the text lists column 2 first. "0002" matches 9820000002,
        // IDs 4 and 5.
        QTest::newRow("any case, anywhere") << QList<int>{3, 2} << QStringList{"0002", "DASH"} << "||DASH|0002|||||"
                                            << QStringList{"5", "4"};
        // A date column is matched against its shown text, so "2024-03-09" picks the two rows from
        // 9 March.
        QTest::newRow("a date column by its text") << QList<int>{1} << QStringList{"2024-03-09"} << "|2024-03-09|||||||"
                                                   << QStringList{"5", "4"};
        QTest::newRow("response time of an unanswered request") << QList<int>{7} << QStringList{"1899"} << "|||||||1899|"
                                                                << QStringList{"7"};
        // A "|" stays in its own cell: the user "A|B" only.
        QTest::newRow("bar in a term") << QList<int>{4} << QStringList{"a|b"} << "||||a|b||||" << QStringList{"5"};
        QTest::newRow("nothing matches") << QList<int>{5} << QStringList{"nope"} << "|||||nope|||" << QStringList{};
    }
    void filterColumns()
    {
        QFETCH(QList<int>, columns);
        QFETCH(QStringList, texts);
        QFETCH(QString, filterText);
        QFETCH(QStringList, ids);
        BoxRecorder boxes;
        auto running = Loaded();
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        for (int i = 0; i < columns.size(); ++i)
            TypeFilter(window, columns.at(i), texts.at(i));
        QCOMPARE(window.LogViewerFilterText(), filterText);
        // Typing only starts the delay; the rows change once the timer has fired.
        QVERIFY(WaitFilter(window));
        QCOMPARE(Ids(window), ids);
        clsSetup* setup = window.GetSetup();
        // Rows the filter hides are held in xFilteredLogData, so the shown and held counts add up
        // to the six loaded rows.
        QCOMPARE(setup->xLogData.RowCount() + setup->xFilteredLogData.RowCount(), 6);
        // Clearing every cell brings every row back, in the sort in force.
        for (int col : columns)
            ClearFilter(window, col);
        QCOMPARE(window.LogViewerFilterText(), QString());
        QVERIFY(WaitFilter(window));
        QCOMPARE(Ids(window), QStringList({"7", "6", "5", "4", "3", "2"}));
        // Once every cell is empty, no rows are held aside.
        QCOMPARE(setup->xFilteredLogData.RowCount(), 0);
        QCOMPARE(boxes.texts, QStringList());
    }

    void filterKeepsTheSort_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("ids");
        // Text compared without regard to case, as the heading sorts it ("dashboard" beside
        // "DashBoard", "Login" after both).
        QTest::newRow("action ascending") << 2 << 2 << QStringList{"6", "3", "5", "4", "7", "2"};
        QTest::newRow("action descending") << 2 << 1 << QStringList{"7", "2", "5", "4", "3", "6"};
        // One click on the date heading already in force makes it ascending.
        QTest::newRow("request time ascending") << 1 << 1 << QStringList{"2", "3", "4", "5", "6", "7"};
    }
    void filterKeepsTheSort()
    {
        QFETCH(int, sortColumn);
        QFETCH(int, clicks);
        QFETCH(QStringList, ids);
        auto running = Loaded();
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        // Sorts first, so the filter has a sort of its own to keep.
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(window.FilterBar()->viewport(), Qt::LeftButton, {}, HeadingPoint(window, sortColumn));
        QCOMPARE(Ids(window), ids);
        TypeFilter(window, 3, QStringLiteral("98"));  // every row matches
        QVERIFY(WaitFilter(window));
        QCOMPARE(Ids(window), ids);
        QCOMPARE(window.PictureColumn(), sortColumn);
        // The current column follows the focus into filter cell 3, while the picture stays on the
        // sorted column.
        QCOMPARE(window.CurrentColumn(), 3);
    }

    // A filter takes rows away and gives them back where they stood: rows logged in the same
    // second keep the order they were loaded in, or that a heading's sort (which keeps the order
    // of the rows it finds equal) gave them, also a sort made while the filter hid some. Each
    // step is "heading <col>" (a click on it), "type <col> <text>" or "clear <col>" (a filter
    // cell typed in or emptied, and the filter run).
    void equalTimesKeepTheLoadedOrder_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("ids");
        // The later second comes first, and within each second the IDs run downward, as the load
        // left them.
        const QStringList loaded{"4", "3", "2", "1", "11", "10", "9", "8", "7", "6", "5"};
        QTest::newRow("as loaded") << QStringList{} << loaded;
        // "comp" matches the CompanyList rows: IDs 2, 4, 5, 7, 9 and 11.
        QTest::newRow("filter typed and taken out") << QStringList{"type 2 comp", "clear 2"} << loaded;
        // With the column 2 filter gone, "982" in column 3 still keeps only the earlier second's
        // rows, 5 to 11.
        QTest::newRow("two filters taken out one by one")
            << QStringList{"type 2 comp", "type 3 982", "clear 2"} << QStringList{"11", "10", "9", "8", "7", "6", "5"};
        QTest::newRow("two filters, both taken out") << QStringList{"type 2 comp", "type 3 982", "clear 2", "clear 3"}
                                                     << loaded;
        // Ascending by time puts the earlier second first, with each second still in load order.
        QTest::newRow("time ascending, filter taken out")
            << QStringList{"heading 1", "type 2 comp", "clear 2"}
            << QStringList{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"};
        QTest::newRow("sorted while filtered, filter taken out")
            << QStringList{"type 2 comp", "heading 1", "clear 2"}
            << QStringList{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"};
        // The rows of each second as the sort by Action left them: "Login" before "CompanyList".
        QTest::newRow("another heading and back") << QStringList{"heading 2", "heading 1"}
                                                  << QStringList{"3", "1", "4", "2", "10", "8", "6", "11", "9", "7", "5"};
        QTest::newRow("another heading and back, filter taken out")
            << QStringList{"heading 2", "heading 1", "type 2 comp", "clear 2"}
            << QStringList{"3", "1", "4", "2", "10", "8", "6", "11", "9", "7", "5"};
        // Action, descending as the sort in force: "Login" before "CompanyList".
        QTest::newRow("action, filter taken out")
            << QStringList{"heading 2", "type 2 comp", "clear 2"}
            << QStringList{"3", "1", "10", "8", "6", "4", "2", "11", "9", "7", "5"};
    }
    void equalTimesKeepTheLoadedOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, ids);
        // Two seconds: requests 1 to 4 in the later one, 5 to 11 in the earlier; every other one
        // asks for the company list.
        Installation installation;
        QList<LoggedRequest> requests;
        // Eleven requests. IDs 1 to 4 fall in the later second and 5 to 11 in the earlier one; all
        // lie on 9 March, inside the loaded range.
        for (int id = 1; id <= 11; ++id) {
            const bool later = id <= 4;
            // In the later second the even IDs ask for CompanyList; in the earlier one the odd IDs
            // do. For example, ID 2 gives (true == true) and ID 5 gives (false == false), both
            // CompanyList, while ID 3 gives (false == true) and is a Login.
            const QString action = (id % 2 == 0) == later ? QStringLiteral("CompanyList") : QStringLiteral("Login");
            const QString mobileNo = later ? QStringLiteral("9810000001") : QStringLiteral("9820000002");
            const QDateTime at = later ? At(9, 10, 0, 30) : At(9, 9, 0, 30);
            // Each answer comes one second after its request.
            requests.append({at, "10.0.0.1", RequestText(action, mobileNo), at.addSecs(1), QStringLiteral("{}<EOF>")});
        }
        QCOMPARE(installation.Log(requests).size(), 11);
        BoxRecorder boxes;
        auto running = Loaded(QDate(2024, 3, 8), QDate(2024, 3, 10), &installation);
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        QCOMPARE(Ids(window), QStringList({"4", "3", "2", "1", "11", "10", "9", "8", "7", "6", "5"}));
        for (const QString& step : steps) {
            // A step's second word is always the column; "type" adds the text as a third word.
            const QStringList parts = step.split(u' ');
            const int col = parts.at(1).toInt();
            if (parts.at(0) == QStringLiteral("heading")) {
                QTest::mouseClick(window.FilterBar()->viewport(), Qt::LeftButton, {}, HeadingPoint(window, col));
                // A heading click sorts at once with no delay, so there is nothing to wait for.
                continue;
            }
            if (parts.at(0) == QStringLiteral("type"))
                TypeFilter(window, col, parts.at(2));
            else
                ClearFilter(window, col);
            // Typing and clearing both start the delay, so each of those steps waits for the
            // filter to run.
            QVERIFY(WaitFilter(window));
        }
        // Compared whole, so that a failure shows the order on show.
        QCOMPARE(Ids(window).join(u' '), ids.join(u' '));
        QCOMPARE(boxes.texts, QStringList());
    }

    // --- the memo of a row ------------------------------------------------------------------

    void memoOfARow()
    {
        BoxRecorder boxes;
        auto running = Loaded();
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        // A snapshot of the stored rows, compared again after the memo has been read.
        const QStringList before = StoredLog(*m_installation);
        // The position of ID 5 in the grid as shown.
        const int row = static_cast<int>(Ids(window).indexOf(QStringLiteral("5")));
        QTableView* grid = window.Grid();

        // A cell outside the button column opens nothing.
        {
            MemoWatch watch;
            // Column 2 holds data, not the button.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 2)).center());
            // Gives the watcher a few of its 20 ms ticks to spot a memo that might open.
            QTest::qWait(100);
            QVERIFY(!watch.seen);
        }
        MemoWatch watch;
        // The click returns only after the watcher has closed the memo, so seen can be checked
        // straight away.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 8)).center());
        QVERIFY(watch.seen);
        QCOMPARE(watch.caption, QStringLiteral("Request and Response Text"));
        // The box shows one line break for each CR LF.
        QVERIFY2(watch.text.startsWith(QStringLiteral("Request : \n=========\n{\n  \"Action\": \"dashboard\"")), qPrintable(watch.text));
        QVERIFY(watch.text.contains(QStringLiteral("\"UserID\": \"A|B\"")));
        QVERIFY(watch.text.contains(QStringLiteral("\"Password\": \"*****\"")));  // as stored, masked
        // A blank line separates the request from the response heading.
        QVERIFY(watch.text.contains(QStringLiteral("}\n\nResponse : \n==========\n{\n  \"Action\": \"dashboard\"")));
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(StoredLog(*m_installation), before);  // reading wrote nothing
    }

    // A close asked from outside while the memo window is open closes the memo first and then
    // the window, which gives its lock back.
    void closeFromOutsideWithMemoOpen()
    {
        BoxRecorder boxes;
        auto running = Loaded();
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        const int row = static_cast<int>(Ids(window).indexOf(QStringLiteral("5")));
        QTableView* grid = window.Grid();
        bool asked = false;
        // Fires inside the memo's modal loop, in the same way as MemoWatch's timer.
        QTimer ask;
        ask.setInterval(20);
        connect(&ask, &QTimer::timeout, &window, [&] {
            // Asks only once, and only while a memo is the active modal widget.
            if (!asked && qobject_cast<frmMemo*>(QApplication::activeModalWidget())) {
                asked = true;
                window.CloseFromOutside();
                QVERIFY(!window.IsUnloaded());  // not under the memo's own loop
            }
        });
        ask.start();
        // Records Unloaded with its exit code as the first argument.
        QSignalSpy unloaded(&window, &frmTessarinMobileLog::Unloaded);
        // Opens the memo for ID 5. The close request is made from within it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 8)).center());
        QVERIFY(asked);
        // The window unloads only after the click, and with it the memo's loop, has returned.
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, kPatienceMs);
        QCOMPARE(unloaded[0][0].toInt(), 0);
        QVERIFY(window.IsUnloaded());
        // No modal window is left open.
        QVERIFY(!QApplication::activeModalWidget());
        // The lock file in the window's lock folder has been removed.
        QVERIFY(!QFileInfo::exists(running->lock.path() + QStringLiteral("/viewer.lock")));
        QCOMPARE(boxes.texts, QStringList());
    }

    // --- failures ---------------------------------------------------------------------------

    void unreadableLog()
    {
        Installation installation;
        installation.Log(SampleRequests());
        BoxRecorder boxes;
        auto running = Loaded(QDate(2024, 3, 8), QDate(2024, 3, 10), &installation);
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        QCOMPARE(Ids(window).size(), 6);
        // Any row will do, since the whole table is about to disappear.
        const int row = 2;
        // Renaming the table hides it from the viewer while its rows are still on show.
        installation.ExecOnLog(QStringLiteral("ALTER TABLE TessarinMobileLog RENAME TO Gone"));

        // The request texts: a box, and no empty memo.
        MemoWatch watch;
        QTableView* grid = window.Grid();
        // The button click must fail its read and raise a box rather than open a memo.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 8)).center());
        QTest::qWait(50);
        QVERIFY(!watch.seen);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.at(0).startsWith(QStringLiteral("Error while getting Request & Response JSON. Error No.")),
                 qPrintable(boxes.texts.at(0)));

        // The rows: a box, and the grid no longer shows the rows that are gone.
        QTest::mouseClick(window.Command(1), Qt::LeftButton);
        QCOMPARE(boxes.texts.size(), 2);
        QVERIFY2(boxes.texts.at(1).startsWith(QStringLiteral("Error while getting LogData. Error No.")), qPrintable(boxes.texts.at(1)));
        QCOMPARE(boxes.styles, QList<int>({16, 16}));
        QCOMPARE(boxes.titles, QStringList({kCaption, kCaption}));
        // The grid is emptied rather than left holding rows that can no longer be read.
        QCOMPARE(window.Grid()->model()->rowCount(), 0);
        // The failure leaves the window open.
        QVERIFY(!window.IsUnloaded());

        // Back again, the rows read as before.
        installation.ExecOnLog(QStringLiteral("ALTER TABLE Gone RENAME TO TessarinMobileLog"));
        QTest::mouseClick(window.Command(1), Qt::LeftButton);
        QCOMPARE(Ids(window).size(), 6);
        QCOMPARE(boxes.texts.size(), 2);
    }

    void rowGoneBeforeItsMemo()
    {
        Installation installation;
        installation.Log(SampleRequests());
        BoxRecorder boxes;
        auto running = Loaded(QDate(2024, 3, 8), QDate(2024, 3, 10), &installation);
        QVERIFY(running);
        frmTessarinMobileLog& window = *running->window;
        // Deletes ID 7, which the default newest-first load puts in row 0.
        installation.ExecOnLog(QStringLiteral("DELETE FROM TessarinMobileLog WHERE RequestID = 7"));
        MemoWatch watch;
        QTableView* grid = window.Grid();
        // Row 0's button, which still shows ID 7.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 8)).center());
        QTest::qWait(50);
        QVERIFY(!watch.seen);
        // The box names the missing ID, and no memo opens.
        QCOMPARE(boxes.texts, QStringList({QStringLiteral("Request ID 7 is not in the log.")}));
        QCOMPARE(boxes.styles, QList<int>({16}));
    }

    // --- the folder button ------------------------------------------------------------------

    void openLogFolder()
    {
        BoxRecorder boxes;
        // Receives file: URLs through its Open slot in place of the desktop handler, recording
        // each one.
        FolderOpener opener;
        // While set, this handler receives the folder button's file: URL.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "Open");
        QTemporaryDir lock;
        auto window = MakeWindow(m_installation->ProgramFolder(), lock.path());
        QVERIFY(StartWindow(*window));
        QTest::mouseClick(window->Command(2), Qt::LeftButton);
        // The handler is removed before any check can end the test and leave it in place.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opener.opened.size(), 1);
        // The button opens the LogFiles folder inside the program folder, and only once.
        QCOMPARE(opener.opened.first().toLocalFile(), m_installation->ProgramFolder() + QStringLiteral("/LogFiles"));
        QCOMPARE(boxes.texts, QStringList());
    }
};

// Makes the application object the widgets need and runs the test slots.
QTEST_MAIN(TestLogViewer)
#include "test_log_viewer.moc"
