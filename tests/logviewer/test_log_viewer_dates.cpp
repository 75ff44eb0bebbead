// The date boxes of the log window on an X display with a window manager, driven through the
// window as the user drives them (clicks and keys go to the window, which hands them on): a
// refused date keeps the focus in its box without a fight between the boxes, the controls that
// would take the focus meanwhile do nothing, the wheel changes only the box that has the focus,
// dates are taken typed part by part where a click or the arrows put the caret, in the short
// form or as a whole over the selected box, a text that is no date is said, one Tab leaves a
// box, and Tab walks the filter bar. An entry goes on across a switch to another window and back
// (the window manager's Alt+Tab too), a key that changes nothing leaves where the next digit
// goes, and a pasted text is read as its characters typed, over the whole box when it holds more
// than the part with the caret. The text is edited as in any text box: a selected part typed
// over, Delete and BackSpace at the caret, undo and redo, after which typing goes on in the mask,
// as it does in the box emptied; a text that is no date is quoted as the box shows it (a long one
// cut short), a date before the first is said to be one, and a refused range leaves the caret
// where typing ended. A few sequences of the box's own edits drawn at random from fixed seeds run
// through the window, with its clipboard and the window manager (the offscreen test
// test_log_viewer_date_sequences runs many more).
#include "DateBoxSteps.h"
#include "Patience.h"
#include "ViewerTestSupport.h"
#include "UnansweredBoxes.h"
#include "WindowInput.h"

#include "clock/Clock.h"
#include "clsSetup.h"
#include "frmMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>

using namespace viewertest;
using namespace windowtest;

namespace {
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0));
const QDate kToday = kNow.date();
// Where typing begins in a box, besides a part selected: the caret before the day (Home), or all
// of the text selected (Ctrl+A).
constexpr int kHome = -1;
constexpr int kAll = -2;

QList<LoggedRequest> SampleRequests()
{
    const QString reply = QStringLiteral("{\"Action\":\"%1\",\"MobileNo\":\"%2\",\"Status\":1,\"Message\":\"Success\"}<EOF>");
    auto at = [](int day, int hour) { return QDateTime(QDate(2024, 3, day), QTime(hour, 0)); };
    return {
        {at(8, 9), "10.0.0.1", RequestText("Login", "9810000001"), at(8, 9).addSecs(1), reply.arg("Login", "9810000001")},
        {at(9, 9), "10.0.0.2", RequestText("DashBoard", "9820000002", "PEMO", "TESTCO"), at(9, 9).addSecs(1),
         reply.arg("DashBoard", "9820000002")},
        {at(10, 8), "10.0.0.3", RequestText("Login", "9830000003"), at(10, 8).addSecs(1), reply.arg("Login", "9830000003")},
    };
}

// A text pasted into a box: what the box shows after it, and the date it gives when the entry
// ends (invalid: refused).
struct PastedText {
    const char* text;
    const char* shown;
    QDate expected;
};

// Counts the moves of the keyboard focus.
struct FocusMoves {
    int count = 0;
    QMetaObject::Connection connection;
    FocusMoves() { connection = QObject::connect(qApp, &QApplication::focusChanged, [this] { ++count; }); }
    ~FocusMoves() { QObject::disconnect(connection); }
};

// A click of the X server's own near the top left corner of a window, as the user's click on
// it, which makes it the active window through the window manager.
bool ClickWindow(WId window)
{
    return XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QStringLiteral("6"),
                    QStringLiteral("6"), QStringLiteral("click"), QStringLiteral("1")});
}

// Makes a window the active one through the window manager, as a click on its title bar does.
bool ActivateWindow(WId window)
{
    return XDoTool({QStringLiteral("windowactivate"), QString::number(window)});
}

// The window manager's active window (its _NET_ACTIVE_WINDOW); 0 when it has none or cannot
// be asked.
WId ActiveForTheWindowManager()
{
    QString active;
    return XDoTool({QStringLiteral("getactivewindow")}, &active) ? active.toULongLong() : 0;
}

// Waits until the window manager has a window as the active one, as it must before its Alt+Tab
// goes from that window to the one before it; false when it did not.
bool ActiveForTheWindowManager(WId window)
{
    return QTest::qWaitFor([&] { return ActiveForTheWindowManager() == window; }, kPatienceMs);
}

// Whether the window manager's list of windows for Alt+Tab is on show.
bool WindowListShown()
{
    QString shown;
    return XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                    QStringLiteral("OPENBOX_FOCUS_CYCLE_POPUP")},
                   &shown) &&
           !shown.isEmpty();
}

// What the window manager shows, for a failure message: the active window, and whether its
// list of windows for Alt+Tab is on show.
QByteArray WindowManagerState()
{
    QString active;
    XDoTool({QStringLiteral("getactivewindow")}, &active);
    return QByteArray("the window manager's active window: ") + (active.isEmpty() ? "none" : active.toUtf8()) +
           "; its list of windows " + (WindowListShown() ? "on show" : "not on show");
}

// The window manager's own Alt+Tab, pressed once as the user presses it. Alt and Tab are held
// until the window manager shows its list of windows, and so has taken the keyboard, and let go
// then, which makes the next window of the list the active one; the switch is made when the list
// is gone. The Alt comes to the active window first, as the user's does. Keys let go at once
// could be let go before a busy window manager has taken the keyboard, and keys pressed while the
// last switch's list is still on show would be taken into that switch. What went wrong, or empty;
// `listed` tells whether the list came.
QByteArray PressAltTab(bool* listed)
{
    *listed = false;
    if (!QTest::qWaitFor([] { return !WindowListShown(); }, kPatienceMs))
        return "the window manager's list of windows stayed on show from the last switch";
    if (!XDoTool({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("keydown"), QStringLiteral("Tab")}))
        return "xdotool did not press Alt+Tab";
    *listed = QTest::qWaitFor(WindowListShown, kPatienceMs);
    if (!XDoTool({QStringLiteral("keyup"), QStringLiteral("Tab"), QStringLiteral("keyup"), QStringLiteral("alt")}))
        return "xdotool did not let go of Alt+Tab";
    if (!QTest::qWaitFor([] { return !WindowListShown(); }, kPatienceMs))
        return "the window manager's list of windows stayed on show after Alt+Tab was let go";
    return {};
}

// The window manager's own Alt+Tab from its active window `from` to the window `to`, pressed
// until the window manager has made `to` the active one: a busy window manager can miss the
// keys, or end the switch where it began, and what is tested is what the log window does across
// the switch. The keys go again only once the window manager has kept `from` as its active window
// for the whole patience after the last press, so that a switch it makes late is never undone by
// the next. What went wrong, or empty.
QByteArray AltTab(WId from, WId to)
{
    constexpr int kPresses = 3;
    QByteArray missed;
    for (int press = 1; press <= kPresses; ++press) {
        bool listed = false;
        if (const QByteArray failed = PressAltTab(&listed); !failed.isEmpty())
            return failed;
        // While it switches, the window manager has no active window for a moment (none is
        // told): the switch is made once another window is the active one.
        WId active = 0;
        if (QTest::qWaitFor([&] { return (active = ActiveForTheWindowManager()) != from && active != 0; }, kPatienceMs)) {
            if (active == to)
                return {};
            return "Alt+Tab made window " + QByteArray::number(active) + " the active one instead of " + QByteArray::number(to);
        }
        if (active == 0)
            return "the window manager had no active window for " + QByteArray::number(kPatienceMs / 1000)
                   + " s after Alt+Tab (" + WindowManagerState() + ")";
        missed += (missed.isEmpty() ? "" : ", ") + QByteArray(listed ? "the list of windows came" : "no list of windows came");
    }
    return "the window manager kept window " + QByteArray::number(from) + " as its active one after Alt+Tab was pressed "
           + QByteArray::number(kPresses) + " times (" + missed + ")";
}

// Another program's window on the display, in a corner the log window leaves free: an
// xmessage, ended with the object.
struct OtherProgram {
    QProcess process;
    WId window = 0;
    bool Start()
    {
        const QString title = QStringLiteral("another program %1").arg(QCoreApplication::applicationPid());
        process.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                                                   QStringLiteral("+1300+810"), QStringLiteral("Another program")});
        if (!process.waitForStarted(kPatienceMs))
            return false;
        QString found;
        if (!XDoTool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), title}, &found))
            return false;
        window = found.split(u'\n').value(0).toULongLong();
        return window != 0;
    }
    ~OtherProgram()
    {
        process.kill();
        process.waitForFinished(kPatienceMs);
    }
};

}  // namespace

class TestLogViewerDates : public QObject {
    Q_OBJECT

    // A box no one answers fails the test at once rather than hold it up.
    windowtest::UnansweredBoxes m_unansweredBoxes;

    QTemporaryDir m_home;
    std::unique_ptr<Installation> m_installation;
    QTemporaryDir m_lock;
    std::unique_ptr<frmTessarinMobileLog> m_window;

    frmTessarinMobileLog& window() { return *m_window; }
    logviewer::LogDateEdit* box(int i) { return m_window->TDBDate(i); }

    // Puts the focus into a box with a click, and selects one of its sections.
    bool Enter(int i, QDateTimeEdit::Section section)
    {
        Click(box(i), QPoint(8, box(i)->height() / 2));
        if (!QTest::qWaitFor([&] { return box(i)->hasFocus(); }, kPatienceMs))
            return false;
        box(i)->setSelectedSection(section);
        return true;
    }

    static QStringList Ids(const frmTessarinMobileLog& w) { return GridColumn(w, 0); }

    // The text box inside a date box.
    QLineEdit* editOf(int i) { return dateboxtest::EditOf(box(i)); }

    // A click that puts the caret before the character at `pos` of a box's text.
    void ClickAt(int i, int pos)
    {
        const std::optional<QPoint> point = dateboxtest::PointAt(box(i), pos);
        QVERIFY2(point, qPrintable(QStringLiteral("no point of the box puts the caret before character %1 of \"%2\"")
                                       .arg(pos)
                                       .arg(editOf(i)->displayText())));
        Click(editOf(i), *point);
    }

    // A double click on the character at `pos` of a box's text, which selects the part it is in.
    void DoubleClickAt(int i, int pos)
    {
        const std::optional<QPoint> point = dateboxtest::PointAt(box(i), pos);
        QVERIFY(point);
        QTest::mouseDClick(window().windowHandle(), Qt::LeftButton, {}, InWindow(editOf(i), *point));
    }

    // The part of a box's text that is selected, or that holds the caret, as the user sees it.
    QDateTimeEdit::Section SelectedPart(int i)
    {
        QLineEdit* edit = editOf(i);
        const int pos = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        return pos <= 2 ? QDateTimeEdit::DaySection : pos <= 5 ? QDateTimeEdit::MonthSection : QDateTimeEdit::YearSection;
    }

    // The day the entries are typed on: the clock at noon on 11/12/2026 and both boxes on that
    // day; the day.
    QDate OnTheDay()
    {
        const QDate today(2026, 12, 11);
        platform::Clock::Set(QDateTime(today, QTime(12, 0)));
        box(0)->setDate(today);
        box(1)->setDate(today);
        return today;
    }

    // The clock at noon on `today`, the last date on that day, and box `index` on `before`
    // (the start box on 01/01/2026 when the last is typed into).
    void OnTheDay(int index, const QDate& today, const QDate& before)
    {
        platform::Clock::Set(QDateTime(today, QTime(12, 0)));
        box(1)->setDate(today);
        box(0)->setDate(index == 0 ? before : QDate(2026, 1, 1));
        box(index)->setDate(before);
    }

    // Puts the focus into a box with a click and types there: from the part `part` selected
    // (or kHome, kAll), BackSpace first when `emptied`, then `typed`.
    bool TypeFrom(int i, int part, bool emptied, const QString& typed)
    {
        if (!Enter(i, part < 0 ? QDateTimeEdit::DaySection : QDateTimeEdit::Section(part)))
            return false;
        if (part == kHome)
            Key(&window(), Qt::Key_Home);
        else if (part == kAll)
            Key(&window(), Qt::Key_A, Qt::ControlModifier);
        if (emptied)
            Key(&window(), Qt::Key_Backspace);
        Type(&window(), typed);
        return true;
    }

    // Puts the focus into a box with a click and types a whole date over it.
    bool TypeWhole(int i, const QString& typed) { return TypeFrom(i, kAll, false, typed); }

    // Gives box `i` what a user does, step by step (see dateboxtest::Give).
    void Do(int i, const QStringList& steps)
    {
        for (const QString& step : steps) {
            const QByteArray failed = dateboxtest::Give(box(i), step);
            QVERIFY2(failed.isEmpty(), failed.constData());
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        fixtures::IsolateUserSettings(m_home.path() + QStringLiteral("/config"));
        m_installation = std::make_unique<Installation>();
        QVERIFY(m_installation->IsValid());
        QCOMPARE(m_installation->Log(SampleRequests()).size(), 3);
    }

    // A started window, active, both boxes at today and the focus in the start box.
    void init()
    {
        platform::Clock::Set(kNow);
        // Qt Test runs no cleanup() after an init() that failed: the window of such a row is
        // closed here, before the next one is made, so that the next one finds its lock free.
        m_window.reset();
        m_window = MakeWindow(m_installation->ProgramFolder(), m_lock.path());
        QVERIFY(StartActiveWindow(*m_window));
        box(0)->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return box(0)->hasFocus(); }, kPatienceMs));
    }
    void cleanup()
    {
        m_window.reset();
        platform::Clock::Reset();
    }

    // --- a refusal keeps the focus, once ----------------------------------------------------

    void refusedBoxKeepsTheFocus_data()
    {
        QTest::addColumn<int>("refusing");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("leaveBy");
        QTest::addColumn<int>("moves");  // how often the focus moves before it rests in the box
        const QDate t = kToday;
        for (const char* leaveBy : {"click", "tab", "program"}) {
            const int moves = QByteArray(leaveBy) == "program" ? 2 : 0;
            // The last date typed before the start, then the start box clicked (or left so).
            QTest::addRow("last before start, %s", leaveBy) << 1 << t << t.addDays(-5) << leaveBy << moves;
            // Both dates after today: each box would refuse to be left.
            QTest::addRow("both after today, %s", leaveBy) << 0 << t.addDays(1) << t.addDays(2) << leaveBy << moves;
        }
    }
    void refusedBoxKeepsTheFocus()
    {
        QFETCH(int, refusing);
        QFETCH(QDate, start);
        QFETCH(QDate, last);
        QFETCH(QString, leaveBy);
        QFETCH(int, moves);
        BoxRecorder boxes;
        const int other = 1 - refusing;
        QVERIFY(Enter(refusing, QDateTimeEdit::DaySection));
        if (refusing == 1) {
            Type(&window(), QStringLiteral("%1").arg(last.day(), 2, 10, QLatin1Char('0')));
        } else {
            box(0)->setDate(start);
            box(1)->setDate(last);
        }
        QCOMPARE(box(0)->date(), start);
        QCOMPARE(box(1)->date(), last);

        FocusMoves focus;
        if (leaveBy == QLatin1String("click")) {
            Click(box(other));
        } else if (leaveBy == QLatin1String("tab")) {
            // Tab from the last section, or Shift+Tab from the first, leaves the box.
            if (refusing == 0) {
                box(0)->setSelectedSection(QDateTimeEdit::YearSection);
                Key(&window(), Qt::Key_Tab);
            } else {
                box(1)->setSelectedSection(QDateTimeEdit::DaySection);
                Key(&window(), Qt::Key_Backtab, Qt::ShiftModifier);
            }
        } else {
            box(other)->setFocus(Qt::OtherFocusReason);
        }
        // The box has the focus back and keeps it: nothing moves any more while the user waits.
        QVERIFY(QTest::qWaitFor([&] { return box(refusing)->hasFocus(); }, kPatienceMs));
        QTest::qWait(300);
        QCOMPARE(focus.count, moves);
        const int settled = focus.count;
        QTest::qWait(300);
        QCOMPARE(focus.count, settled);
        QVERIFY(box(refusing)->hasFocus());

        // What is typed now goes into the box that kept the focus.
        const QDate otherBefore = box(other)->date();
        box(refusing)->setSelectedSection(QDateTimeEdit::DaySection);
        Type(&window(), QStringLiteral("07"));
        QCOMPARE(box(refusing)->date().day(), 7);
        QCOMPARE(box(other)->date(), otherBefore);
        QCOMPARE(boxes.texts, QStringList());
    }

    // Once the date is in order again, the same click moves the focus.
    void correctedDateLetsTheFocusGo()
    {
        QVERIFY(Enter(1, QDateTimeEdit::DaySection));
        Type(&window(), QStringLiteral("05"));
        Click(box(0));
        QVERIFY(box(1)->hasFocus());
        box(1)->setSelectedSection(QDateTimeEdit::DaySection);
        Type(&window(), QStringLiteral("10"));
        Click(box(0));
        QVERIFY(QTest::qWaitFor([&] { return box(0)->hasFocus(); }, kPatienceMs));
        QCOMPARE(box(1)->date(), kToday);
    }

    // --- while a box refuses, what would take the focus does nothing ------------------------

    void refusalStopsTheControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("throughWindow");
        QTest::newRow("Get Log Data, quick click") << "load" << true << true;
        QTest::newRow("Get Log Data, slow click") << "load" << false << true;
        QTest::newRow("Get Log Data, quick click sent to the button") << "load" << true << false;
        QTest::newRow("Open Log Folder, quick click") << "folder" << true << true;
        QTest::newRow("a heading, quick click") << "heading" << true << true;
        QTest::newRow("a row's button, quick click") << "memo" << true << true;
        QTest::newRow("a filter cell, quick click") << "filter" << true << true;
    }
    void refusalStopsTheControls()
    {
        QFETCH(QString, control);
        QFETCH(bool, quick);
        QFETCH(bool, throughWindow);
        BoxRecorder boxes;
        FolderOpener opener;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "Open");
        auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        bool memoOpened = false;
        QTimer memoWatch;
        connect(&memoWatch, &QTimer::timeout, this, [&] {
            if (auto* memo = qobject_cast<frmMemo*>(QApplication::activeModalWidget())) {
                memoOpened = true;
                memo->close();
            }
        });
        memoWatch.start(20);

        // Today's rows loaded and filtered down to the logins.
        box(0)->setDate(kToday.addDays(-2));
        Click(window().Command(1));
        QCOMPARE(Ids(window()), QStringList({"3", "2", "1"}));
        QLineEdit* actionFilter = window().FilterBar()->Cell(2);
        Click(actionFilter);
        Type(&window(), QStringLiteral("Login"));
        QVERIFY(QTest::qWaitFor([&] { return !window().Timer()->isActive(); }, kPatienceMs));
        QCOMPARE(Ids(window()), QStringList({"3", "1"}));

        // A start date after today typed into its box.
        QVERIFY(Enter(0, QDateTimeEdit::DaySection));
        Type(&window(), QStringLiteral("11"));
        QCOMPARE(box(0)->date(), kToday.addDays(1));
        const int sortColumn = window().GetSetup()->nSortColumnNo;
        const int sortOrder = window().GetSetup()->eSortOrder;

        QWidget* target = nullptr;
        QPoint point = kCentre;
        if (control == QLatin1String("load")) {
            target = window().Command(1);
        } else if (control == QLatin1String("folder")) {
            target = window().Command(2);
        } else if (control == QLatin1String("heading")) {
            target = window().FilterBar()->viewport();
            point = QPoint(window().FilterBar()->sectionViewportPosition(3) + 20, 6);
        } else if (control == QLatin1String("memo")) {
            QTableView* grid = window().Grid();
            target = grid->viewport();
            point = grid->visualRect(grid->model()->index(0, 8)).center();
        } else {
            target = window().FilterBar()->Cell(5);
        }
        if (quick)
            QuickClick(target, point, throughWindow);
        else
            Click(target, point);
        QTest::qWait(300);

        // The focus stayed in the box, and the list, the filter and the sort are as they were.
        QVERIFY(box(0)->hasFocus());
        QCOMPARE(Ids(window()), QStringList({"3", "1"}));
        QCOMPARE(window().FilterBar()->Text(2), QStringLiteral("Login"));
        QCOMPARE(window().GetSetup()->nSortColumnNo, sortColumn);
        QCOMPARE(window().GetSetup()->eSortOrder, sortOrder);
        QCOMPARE(opener.opened, QList<QUrl>());
        QVERIFY(!memoOpened);
        QCOMPARE(boxes.texts, QStringList());
        QVERIFY(!window().IsUnloaded());

        // With the date in order again the same control does its work.
        box(0)->setSelectedSection(QDateTimeEdit::DaySection);
        Type(&window(), QStringLiteral("08"));
        if (control == QLatin1String("load")) {
            Click(target);
            QCOMPARE(window().FilterBar()->Text(2), QString());
            QCOMPARE(Ids(window()), QStringList({"3", "2", "1"}));
        }
    }

    void exitWorksWhileABoxRefuses_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::newRow("quick click") << true;
        QTest::newRow("slow click") << false;
    }
    void exitWorksWhileABoxRefuses()
    {
        QFETCH(bool, quick);
        QVERIFY(Enter(0, QDateTimeEdit::DaySection));
        Type(&window(), QStringLiteral("11"));
        if (quick)
            QuickClick(window().Command(0));
        else
            Click(window().Command(0));
        QVERIFY(QTest::qWaitFor([&] { return window().IsUnloaded(); }, kPatienceMs));
        QCOMPARE(window().ExitCode(), 0);
    }

    // --- dates as typed ---------------------------------------------------------------------

    // The year typed with two digits is a year of this century.
    void shortYear_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("23") << "23" << QDate(2023, 3, 10);
        QTest::newRow("00") << "00" << QDate(2000, 3, 10);
        QTest::newRow("24") << "24" << QDate(2024, 3, 10);
        QTest::newRow("2023 in full") << "2023" << QDate(2023, 3, 10);
    }
    void shortYear()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QVERIFY(Enter(0, QDateTimeEdit::YearSection));
        Type(&window(), typed);
        Click(box(1));
        QVERIFY(QTest::qWaitFor([&] { return box(1)->hasFocus(); }, kPatienceMs));
        QCOMPARE(box(0)->date(), expected);
        QCOMPARE(box(0)->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // A whole date typed over the selected box, with or without its slashes, ended by leaving
    // the box or by Enter.
    void wholeDateTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("with slashes") << "09/03/2024" << false << QDate(2024, 3, 9);
        QTest::newRow("without slashes") << "09032024" << false << QDate(2024, 3, 9);
        QTest::newRow("short year with slashes") << "09/03/23" << false << QDate(2023, 3, 9);
        QTest::newRow("short year without slashes") << "090323" << false << QDate(2023, 3, 9);
        QTest::newRow("short year, Enter") << "25/12/23" << true << QDate(2023, 12, 25);
        QTest::newRow("one-digit day and month") << "9/3/2024" << false << QDate(2024, 3, 9);
        QTest::newRow("whole date, Enter") << "01012024" << true << QDate(2024, 1, 1);
    }
    void wholeDateTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QDate, expected);
        QVERIFY(Enter(0, QDateTimeEdit::DaySection));
        Key(&window(), Qt::Key_A, Qt::ControlModifier);
        Type(&window(), typed);
        if (enter) {
            Key(&window(), Qt::Key_Return);
            QVERIFY(box(0)->hasFocus());
        } else {
            Click(box(1));
            QVERIFY(QTest::qWaitFor([&] { return box(1)->hasFocus(); }, kPatienceMs));
        }
        QCOMPARE(box(0)->date(), expected);
        QCOMPARE(box(0)->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // --- the wheel ---------------------------------------------------------------------------

    // The wheel over a box without the focus changes nothing, whether or not the box with the
    // focus refuses its date: no date changes without its check.
    void wheelNeedsTheFocus_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<QString>("typed");  // typed whole into the focused box ("": left as it is)
        QTest::addColumn<int>("notches");
        QTest::newRow("last date refuses, wheel up over the start") << 1 << "11032024" << 9;
        QTest::newRow("start date refuses, wheel down over the last") << 0 << "11032024" << -9;
        QTest::newRow("start date refuses, wheel up over the last") << 0 << "11032024" << 3;
        QTest::newRow("nothing refuses, wheel over the other box") << 0 << "" << -4;
    }
    void wheelNeedsTheFocus()
    {
        QFETCH(int, focused);
        QFETCH(QString, typed);
        QFETCH(int, notches);
        BoxRecorder boxes;
        if (!typed.isEmpty())
            QVERIFY(TypeWhole(focused, typed));
        else
            QVERIFY(Enter(focused, QDateTimeEdit::DaySection));
        const QDate focusedDate = box(focused)->date();
        const int other = 1 - focused;
        FocusMoves focus;
        QVERIFY(Wheel(box(other), notches));
        QTest::qWait(200);
        QCOMPARE(box(other)->date(), kToday);
        QCOMPARE(box(focused)->date(), focusedDate);
        QVERIFY(box(focused)->hasFocus());
        QCOMPARE(focus.count, 0);
        QCOMPARE(boxes.texts, QStringList());
    }

    // The way the wheel used to trap the last date: a start date after today, reached by the
    // wheel while the last date refused, made every last date wrong.
    void wheelCannotTrapTheLastDate()
    {
        QVERIFY(TypeWhole(1, QStringLiteral("11032024")));  // tomorrow: refused
        QVERIFY(Wheel(box(0), 9));
        QCOMPARE(box(0)->date(), kToday);
        Key(&window(), Qt::Key_A, Qt::ControlModifier);
        Type(&window(), QStringLiteral("10032024"));  // today
        Key(&window(), Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return !box(1)->hasFocus(); }, kPatienceMs));
        Click(window().Command(1));
        QCOMPARE(Ids(window()), QStringList({"3"}));
    }

    // The wheel steps the box with the focus; the date it gives is checked on leaving, as a
    // typed one is.
    void wheelStepsAreCheckedOnLeaving()
    {
        QVERIFY(Enter(0, QDateTimeEdit::DaySection));
        QVERIFY(Wheel(box(0), 2));
        QCOMPARE(box(0)->date(), kToday.addDays(2));
        Key(&window(), Qt::Key_Tab);
        QTest::qWait(200);
        QVERIFY(box(0)->hasFocus());
        QVERIFY(Wheel(box(0), -2));
        QCOMPARE(box(0)->date(), kToday);
        Key(&window(), Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return box(1)->hasFocus(); }, kPatienceMs));
    }

    // --- typing part by part ----------------------------------------------------------------

    // A click puts the caret in the day, the month or the year, and digits typed then replace
    // that part; so does Home for the day.
    void digitsReplaceThePartUnderTheCaret_data()
    {
        QTest::addColumn<int>("pos");  // character clicked in "10/03/2024"; -1: Home instead
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("day, first digit") << 0 << "05" << QDate(2024, 3, 5);
        QTest::newRow("day, second digit") << 1 << "07" << QDate(2024, 3, 7);
        QTest::newRow("month") << 3 << "02" << QDate(2024, 2, 10);
        QTest::newRow("year") << 7 << "2023" << QDate(2023, 3, 10);
        QTest::newRow("short year") << 8 << "23" << QDate(2023, 3, 10);
        QTest::newRow("Home, then the day") << -1 << "05" << QDate(2024, 3, 5);
        QTest::newRow("day and month in a row") << 0 << "0502" << QDate(2024, 2, 5);
    }
    void digitsReplaceThePartUnderTheCaret()
    {
        QFETCH(int, pos);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QVERIFY(box(0)->hasFocus());
        if (pos >= 0) {
            ClickAt(0, pos);
            QVERIFY(!editOf(0)->hasSelectedText());
        } else {
            Key(&window(), Qt::Key_Home);
        }
        Type(&window(), typed);
        Key(&window(), Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return box(1)->hasFocus(); }, kPatienceMs));
        QCOMPARE(box(0)->date(), expected);
    }

    // One Tab leaves a box for the next control, whatever part holds the caret; Left and Right
    // (and the separators) move between the parts.
    void oneTabLeaves_data()
    {
        QTest::addColumn<QString>("typed");  // typed whole over the box ("": a part selected)
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("back");  // Shift+Tab from the last date box
        QTest::newRow("whole date, digits") << "09032024" << 0 << false;
        QTest::newRow("whole date, slashes") << "09/03/2024" << 0 << false;
        QTest::newRow("day selected") << "" << int(QDateTimeEdit::DaySection) << false;
        QTest::newRow("month selected") << "" << int(QDateTimeEdit::MonthSection) << false;
        QTest::newRow("back from the day") << "" << int(QDateTimeEdit::DaySection) << true;
        QTest::newRow("back from the year") << "" << int(QDateTimeEdit::YearSection) << true;
    }
    void oneTabLeaves()
    {
        QFETCH(QString, typed);
        QFETCH(int, section);
        QFETCH(bool, back);
        const int from = back ? 1 : 0;
        if (!typed.isEmpty())
            QVERIFY(TypeWhole(from, typed));
        else
            QVERIFY(Enter(from, QDateTimeEdit::Section(section)));
        if (back)
            Key(&window(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            Key(&window(), Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return box(1 - from)->hasFocus(); }, kPatienceMs));
        if (!typed.isEmpty())
            QCOMPARE(box(0)->date(), QDate(2024, 3, 9));
    }

    void arrowsAndSeparatorsMoveBetweenParts()
    {
        QVERIFY(Enter(0, QDateTimeEdit::DaySection));
        Key(&window(), Qt::Key_Right);
        QCOMPARE(SelectedPart(0), QDateTimeEdit::MonthSection);
        Type(&window(), QStringLiteral("02"));
        QCOMPARE(box(0)->date(), QDate(2024, 2, 10));
        Key(&window(), Qt::Key_Left);
        Key(&window(), Qt::Key_Left);
        QCOMPARE(SelectedPart(0), QDateTimeEdit::DaySection);
        Key(&window(), Qt::Key_Left);  // the first part stays
        QCOMPARE(SelectedPart(0), QDateTimeEdit::DaySection);
        QVERIFY(box(0)->hasFocus());
        Type(&window(), QStringLiteral("5/1/"));
        QCOMPARE(box(0)->date(), QDate(2024, 1, 5));
        QCOMPARE(SelectedPart(0), QDateTimeEdit::YearSection);
        Key(&window(), Qt::Key_Right);  // the last part stays
        QVERIFY(box(0)->hasFocus());
        QCOMPARE(SelectedPart(0), QDateTimeEdit::YearSection);
    }

    // A whole text that gives no date is said when the entry ends (Tab or Enter), not before;
    // the box keeps the focus and its date, and is left with the next Tab.
    void textThatIsNoDateIsSaid_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tab");  // Tab ends the entry, else Enter
        QTest::newRow("31 February, digits, Tab") << "31022024" << true;
        QTest::newRow("31 February, slashes, Enter") << "31/02/2024" << false;
        QTest::newRow("month 13, Tab") << "01132024" << true;
        QTest::newRow("too short, Tab") << "0903" << true;
        QTest::newRow("30 February, short year, Enter") << "30/02/24" << false;
    }
    void textThatIsNoDateIsSaid()
    {
        QFETCH(QString, typed);
        QFETCH(bool, tab);
        BoxRecorder boxes;
        QVERIFY(TypeWhole(0, typed));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        Key(&window(), tab ? Qt::Key_Tab : Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kPatienceMs);
        QVERIFY2(boxes.texts.at(0).contains(typed + QStringLiteral(" is not a date")), qPrintable(boxes.texts.at(0)));
        QCOMPARE(boxes.titles.at(0), window().windowTitle());
        QTest::qWait(200);
        QVERIFY(box(0)->hasFocus());
        QCOMPARE(box(0)->date(), kToday);
        QCOMPARE(box(0)->text(), QStringLiteral("10/03/2024"));
        Key(&window(), Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return box(1)->hasFocus(); }, kPatienceMs));
        QCOMPARE(boxes.texts.size(), 1);
    }

    // A date typed part by part from a caret is the date typed, whatever the box held before:
    // the day is not checked against the month it replaces. One that is no date is said, and
    // the box keeps its date and the focus.
    void datesTypedPartByPart_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<int>("pos");  // the character of the box's text clicked
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");  // invalid: refused
        QTest::addColumn<QString>("said");    // the text the refusal names
        const QDate feb28(2026, 2, 28), dec11(2026, 12, 11);
        QTest::newRow("31/03/2026 over 28/02") << 0 << feb28 << 1 << "31/03/2026" << QDate(2026, 3, 31) << "";
        QTest::newRow("31/01/2026 over 28/02") << 0 << feb28 << 0 << "31/01/2026" << QDate(2026, 1, 31) << "";
        QTest::newRow("5/1/2026, one-digit parts") << 0 << feb28 << 1 << "5/1/2026" << QDate(2026, 1, 5) << "";
        QTest::newRow("4/7/26, digits that end a part") << 0 << feb28 << 0 << "4/7/26" << QDate(2026, 7, 4) << "";
        QTest::newRow("0512, the year kept") << 0 << feb28 << 0 << "0512" << QDate(2026, 12, 5) << "";
        QTest::newRow("31/02/2026 over 28/02") << 0 << feb28 << 1 << "31/02/2026" << QDate() << "31/02/2026";
        QTest::newRow("3102, the year kept") << 0 << feb28 << 0 << "3102" << QDate() << "31/02/2026";
        QTest::newRow("31/11/2026 over 11/12") << 1 << dec11 << 1 << "31/11/2026" << QDate() << "31/11/2026";
        QTest::newRow("a year of one digit") << 1 << dec11 << 0 << "10/12/7" << QDate() << "10/12/7___";
        QTest::newRow("month 02 into 31/01") << 0 << QDate(2026, 1, 31) << 4 << "02" << QDate() << "31/02/2026";
    }
    void datesTypedPartByPart()
    {
        QFETCH(int, index);
        QFETCH(QDate, before);
        QFETCH(int, pos);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QFETCH(QString, said);
        OnTheDay();
        box(0)->setDate(index == 0 ? before : QDate(2026, 1, 1));
        box(index)->setDate(before);
        BoxRecorder boxes;
        ClickAt(index, pos);
        QVERIFY(QTest::qWaitFor([&] { return box(index)->hasFocus(); }, kPatienceMs));
        Type(&window(), typed);
        Key(&window(), Qt::Key_Tab);
        if (expected.isValid()) {
            QVERIFY(QTest::qWaitFor([&] { return !box(index)->hasFocus(); }, kPatienceMs));
            QCOMPARE(box(index)->date(), expected);
            QCOMPARE(box(index)->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(boxes.texts, QStringList());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kPatienceMs);
        QCOMPARE(boxes.texts.at(0), said + QStringLiteral(" is not a date. Type a date as dd/mm/yyyy or dd/mm/yy."));
        QTest::qWait(200);
        QVERIFY(box(index)->hasFocus());
        QCOMPARE(box(index)->date(), before);
        QCOMPARE(box(index)->text(), before.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // --- what is typed is shown until the entry ends ----------------------------------------

    // Digits typed into the parts are shown as typed, a date or not, and nothing is judged
    // until the entry ends (Enter, "Get Log Data", Tab); then it is judged once: taken, or said
    // with the box keeping its date and the focus.
    void partsShownAsTyped_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<int>("part");  // the part selected before typing, or kHome
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("endBy");
        QTest::addColumn<QDate>("expected");  // invalid: refused
        const QDate dec11(2026, 12, 11), mar1(2028, 3, 1);
        const QDate dec12(2025, 12, 12), feb29(2028, 2, 29);
        const int home = kHome, year = int(QDateTimeEdit::YearSection);
        QTest::newRow("Home, 31 over 28/02/2026, Enter")
            << 1 << dec11 << QDate(2026, 2, 28) << home << "31" << "31/02/2026" << "Enter" << QDate();
        QTest::newRow("Home, 31 over 28/03/2026, Enter")
            << 1 << dec11 << QDate(2026, 3, 28) << home << "31" << "31/03/2026" << "Enter" << QDate(2026, 3, 31);
        QTest::newRow("Home, 3104 over 12/12/2025, Get Log Data")
            << 0 << dec11 << dec12 << home << "3104" << "31/04/2025" << "Get Log Data" << QDate();
        QTest::newRow("Home, 3103 over 12/12/2025, Get Log Data")
            << 0 << dec11 << dec12 << home << "3103" << "31/03/2025" << "Get Log Data" << QDate(2025, 3, 31);
        QTest::newRow("2027 over the year of 29/02/2028, Tab")
            << 0 << mar1 << feb29 << year << "2027" << "29/02/2027" << "Tab" << QDate();
        QTest::newRow("2024 over the year of 29/02/2028, Tab")
            << 0 << mar1 << feb29 << year << "2024" << "29/02/2024" << "Tab" << QDate(2024, 2, 29);
    }
    void partsShownAsTyped()
    {
        QFETCH(int, index);
        QFETCH(QDate, today);
        QFETCH(QDate, before);
        QFETCH(int, part);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, endBy);
        QFETCH(QDate, expected);
        OnTheDay(index, today, before);
        BoxRecorder boxes;
        QVERIFY(TypeFrom(index, part, false, typed));
        QCOMPARE(box(index)->text(), shown);
        QCoreApplication::processEvents();  // what the keys set going has run
        QCOMPARE(boxes.texts, QStringList());
        EndEntry(endBy);
        EntryJudged(boxes, index, endBy, expected, shown, before);
    }

    // A whole date typed over the selected box is not judged at its last key: until the entry
    // ends it is shown as typed, and a wrong digit can be taken back with BackSpace. One typed
    // with its slashes shows the mask's shape, and is taken back as the mask is, a blank in the
    // place of each digit.
    void wholeDateJudgedWhenTheEntryEnds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("takenBack");  // shown after the BackSpaces
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("shown");  // after all of it
        QTest::addColumn<QString>("endBy");
        QTest::addColumn<QDate>("expected");  // invalid: refused
        QTest::newRow("31/04/2026, Tab") << "31/04/2026" << 0 << "31/04/2026" << "" << "31/04/2026" << "Tab" << QDate();
        QTest::newRow("31/04/2026, Enter") << "31/04/2026" << 0 << "31/04/2026" << "" << "31/04/2026" << "Enter" << QDate();
        QTest::newRow("31042026, Get Log Data")
            << "31042026" << 0 << "31042026" << "" << "31042026" << "Get Log Data" << QDate();
        QTest::newRow("31/04/2026 mended to 31/03/2026, Tab")
            << "31/04/2026" << 6 << "31/__/____" << "3/2026" << "31/03/2026" << "Tab" << QDate(2026, 3, 31);
        QTest::newRow("31042026 mended to 30042026, Enter")
            << "31042026" << 7 << "3" << "0042026" << "30042026" << "Enter" << QDate(2026, 4, 30);
    }
    void wholeDateJudgedWhenTheEntryEnds()
    {
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QString, takenBack);
        QFETCH(QString, retyped);
        QFETCH(QString, shown);
        QFETCH(QString, endBy);
        QFETCH(QDate, expected);
        const QDate today = OnTheDay();
        BoxRecorder boxes;
        QVERIFY(TypeWhole(0, typed));
        QCOMPARE(box(0)->text(), typed);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(box(0)->date(), today);
        for (int i = 0; i < backspaces; ++i)
            Key(&window(), Qt::Key_Backspace);
        QCOMPARE(box(0)->text(), takenBack);
        Type(&window(), retyped);
        QCOMPARE(box(0)->text(), shown);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        EndEntry(endBy);
        EntryJudged(boxes, 0, endBy, expected, shown, today);
    }

    // A part emptied with BackSpace shows its mask, "__", and nothing is put back meanwhile;
    // when the entry ends it is refused like any other incomplete date, unless the part was
    // typed again. All of it emptied is the empty mask, typed again part by part.
    void emptiedPartShowsItsMask_data()
    {
        QTest::addColumn<int>("part");  // or kAll
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("endBy");
        QTest::addColumn<QDate>("expected");  // invalid: refused
        QTest::addColumn<QString>("said");    // the text the refusal names
        const int day = int(QDateTimeEdit::DaySection), month = int(QDateTimeEdit::MonthSection);
        const int year = int(QDateTimeEdit::YearSection);
        QTest::newRow("month, Tab") << month << "" << "01/__/2026" << "Tab" << QDate() << "01/__/2026";
        QTest::newRow("day, Enter") << day << "" << "__/12/2026" << "Enter" << QDate() << "__/12/2026";
        QTest::newRow("year, Get Log Data") << year << "" << "01/12/____" << "Get Log Data" << QDate() << "01/12/____";
        QTest::newRow("month typed again, Tab") << month << "11" << "01/11/2026" << "Tab" << QDate(2026, 11, 1) << "";
        QTest::newRow("all of it, Tab") << kAll << "" << "__/__/____" << "Tab" << QDate() << "__/__/____";
        QTest::newRow("all of it, typed again, Tab") << kAll << "5/11/26" << "05/11/26__" << "Tab" << QDate(2026, 11, 5) << "";
    }
    void emptiedPartShowsItsMask()
    {
        QFETCH(int, part);
        QFETCH(QString, retyped);
        QFETCH(QString, shown);
        QFETCH(QString, endBy);
        QFETCH(QDate, expected);
        QFETCH(QString, said);
        const QDate before(2026, 12, 1);
        OnTheDay(0, QDate(2026, 12, 11), before);
        BoxRecorder boxes;
        QVERIFY(TypeFrom(0, part, true, retyped));
        QCOMPARE(box(0)->text(), shown);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        EndEntry(endBy);
        EntryJudged(boxes, 0, endBy, expected, said, before);
    }

    // --- editing as in a text box -----------------------------------------------------------

    // A part of the text selected (a double click selects the part under the pointer) is copied
    // and typed over as in any text box: in a whole date typed over the box, with or without
    // its slashes, and in the box's own date alike.
    void selectedPartTypedOver_data()
    {
        QTest::addColumn<QString>("typed");     // typed whole over the box first ("": its own date)
        QTest::addColumn<int>("pos");           // the character double-clicked
        QTest::addColumn<QString>("selected");  // what that selects
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("the day of 31/04/2026") << "31/04/2026" << 0 << "31" << "30" << "30/04/2026" << QDate(2026, 4, 30);
        QTest::newRow("the month of 31/04/2026") << "31/04/2026" << 4 << "04" << "03" << "31/03/2026" << QDate(2026, 3, 31);
        QTest::newRow("the year of 30/04/26") << "30/04/26" << 7 << "26" << "25" << "30/04/25" << QDate(2025, 4, 30);
        QTest::newRow("all of 31042026") << "31042026" << 2 << "31042026" << "30042026" << "30042026" << QDate(2026, 4, 30);
        QTest::newRow("the day of the box's date") << "" << 1 << "11" << "05" << "05/12/2026" << QDate(2026, 12, 5);
        QTest::newRow("the month of the box's date") << "" << 4 << "12" << "10" << "11/10/2026" << QDate(2026, 10, 11);
        QTest::newRow("the year of the box's date") << "" << 8 << "2026" << "2025" << "11/12/2025" << QDate(2025, 12, 11);
    }
    void selectedPartTypedOver()
    {
        QFETCH(QString, typed);
        QFETCH(int, pos);
        QFETCH(QString, selected);
        QFETCH(QString, retyped);
        QFETCH(QString, shown);
        QFETCH(QDate, expected);
        const QDate today = OnTheDay();
        BoxRecorder boxes;
        if (!typed.isEmpty())
            QVERIFY(TypeWhole(0, typed));
        DoubleClickAt(0, pos);
        QCOMPARE(editOf(0)->selectedText(), selected);
        // Copied as it stands.
        Key(&window(), Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), selected, kPatienceMs);
        Type(&window(), retyped);
        QCOMPARE(box(0)->text(), shown);
        LeftWithTab(boxes, expected, shown, today);
    }

    // Delete removes the digit after the caret, which shows "_", and the caret stays there:
    // the digits typed next land in its place. BackSpace removes the one before the caret.
    void deleteAndBackSpaceAtTheCaret_data()
    {
        QTest::addColumn<int>("pos");            // the character clicked in 01/12/2025
        QTest::addColumn<QStringList>("keys");   // "Delete", "BackSpace", or digits typed
        QTest::addColumn<QStringList>("shown");  // after each
        QTest::addColumn<QDate>("expected");     // after Tab; invalid: refused
        using L = QStringList;
        QTest::newRow("in the day: Delete, Delete, 5")
            << 1 << L{"Delete", "Delete", "5"} << L{"0_/12/2025", "0_/12/2025", "05/12/2025"} << QDate(2025, 12, 5);
        QTest::newRow("in the month: Delete, 0") << 3 << L{"Delete", "0"} << L{"01/_2/2025", "01/02/2025"} << QDate(2025, 2, 1);
        QTest::newRow("in the month: Delete, 0, 3")
            << 3 << L{"Delete", "0", "3"} << L{"01/_2/2025", "01/02/2025", "01/03/2025"} << QDate(2025, 3, 1);
        QTest::newRow("before the day: Delete, 0") << 0 << L{"Delete", "0"} << L{"_1/12/2025", "01/12/2025"} << QDate(2025, 12, 1);
        QTest::newRow("in the year: Delete, 1") << 8 << L{"Delete", "1"} << L{"01/12/20_5", "01/12/2015"} << QDate(2015, 12, 1);
        QTest::newRow("in the month: Delete, then Tab") << 3 << L{"Delete"} << L{"01/_2/2025"} << QDate();
        QTest::newRow("in the day: BackSpace, 5") << 2 << L{"BackSpace", "5"} << L{"0_/12/2025", "05/12/2025"} << QDate(2025, 12, 5);
    }
    void deleteAndBackSpaceAtTheCaret()
    {
        QFETCH(int, pos);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, shown);
        QFETCH(QDate, expected);
        const QDate before(2025, 12, 1);
        OnTheDay(0, QDate(2026, 12, 11), before);
        BoxRecorder boxes;
        ClickAt(0, pos);
        QTRY_VERIFY_WITH_TIMEOUT(box(0)->hasFocus(), kPatienceMs);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const int caret = editOf(0)->cursorPosition();
            if (keys.at(i) == QLatin1String("Delete")) {
                Key(&window(), Qt::Key_Delete);
                QCOMPARE(editOf(0)->cursorPosition(), caret);
            } else if (keys.at(i) == QLatin1String("BackSpace")) {
                Key(&window(), Qt::Key_Backspace);
            } else {
                Type(&window(), keys.at(i));
            }
            QCOMPARE(box(0)->text(), shown.at(i));
        }
        LeftWithTab(boxes, expected, shown.last(), before);
    }

    // Where the next digit goes: on where the last edit (a digit typed, a digit removed) left the
    // caret, or, in a part that a click, Home, End, Left or Right (Shift with them too) put the
    // caret in, from the part's start, typed anew. A key that changes nothing in the text and
    // does not move the caret (Delete or BackSpace with nothing to remove, a copy, a modifier
    // pressed alone) leaves it as it was.
    void whereTheNextDigitGoes_data()
    {
        QTest::addColumn<QStringList>("steps");  // given to 04/11/2026 (see Do)
        QTest::addColumn<QString>("shown");
        using L = QStringList;
        // Keys that change nothing.
        QTest::newRow("End, Delete, 2025") << L{"click:1", "End", "Delete", "2025"} << "04/11/2025";
        QTest::newRow("End, Delete, 9") << L{"click:1", "End", "Delete", "9"} << "04/11/9___";
        QTest::newRow("Home, BackSpace, 5") << L{"click:4", "Home", "BackSpace", "5"} << "05/11/2026";
        QTest::newRow("before a slash, Delete, 5") << L{"click:2", "Delete", "5"} << "05/11/2026";
        QTest::newRow("1, Shift alone, 5") << L{"dclick:0", "1", "Shift", "5"} << "15/11/2026";
        QTest::newRow("1, Ctrl alone, 5") << L{"dclick:0", "1", "Ctrl", "5"} << "15/11/2026";
        QTest::newRow("1, Alt alone, 5") << L{"dclick:0", "1", "Alt", "5"} << "15/11/2026";
        QTest::newRow("20 in the year, Shift alone, 25") << L{"dclick:7", "20", "Shift", "25"} << "04/11/2025";
        QTest::newRow("1, Ctrl+C, 5") << L{"dclick:0", "1", "Ctrl+C", "5"} << "15/11/2026";
        QTest::newRow("1, a blank deleted, 5") << L{"dclick:0", "1", "Delete", "5"} << "15/11/2026";
        QTest::newRow("1, Undo with nothing to take back, 5") << L{"dclick:0", "1", "Ctrl+Z", "Ctrl+Z", "5"} << "05/11/2026";
        QTest::newRow("1, the menu opened and closed, 5") << L{"dclick:0", "1", "menu:", "5"} << "15/11/2026";
        // Keys that put the caret in a part: it is typed anew, even where the caret was already.
        QTest::newRow("End, 9") << L{"click:1", "End", "9"} << "04/11/9___";
        QTest::newRow("the year typed full, End, 9") << L{"dclick:7", "2025", "End", "9"} << "04/11/9___";
        QTest::newRow("a click, 5") << L{"click:1", "5"} << "05/11/2026";
        QTest::newRow("1, a click at the caret, 5") << L{"dclick:0", "1", "click:1", "5"} << "05/11/2026";
        QTest::newRow("1, Home, 5") << L{"dclick:0", "1", "Home", "5"} << "05/11/2026";
        QTest::newRow("Home, Home, 5") << L{"click:4", "Home", "Home", "5"} << "05/11/2026";
        QTest::newRow("1, Left, 5") << L{"dclick:0", "1", "Left", "5"} << "05/11/2026";
        QTest::newRow("1 in the month, Right, 5") << L{"dclick:3", "1", "Right", "5"} << "04/1_/5___";
        QTest::newRow("Home, Shift+Left, 5") << L{"click:4", "Home", "Shift+Left", "5"} << "05/11/2026";
        QTest::newRow("1, Shift+Right, 5") << L{"dclick:0", "1", "Shift+Right", "5"} << "15/11/2026";
        // Edits: the next digit goes on where they left the caret.
        QTest::newRow("Delete, 5") << L{"click:1", "Delete", "5"} << "05/11/2026";
        QTest::newRow("after a slash, BackSpace, 7") << L{"click:3", "BackSpace", "7"} << "07/11/2026";
        QTest::newRow("1, 2 in the day") << L{"dclick:0", "1", "2"} << "12/11/2026";
        QTest::newRow("1, Undo, Redo, 5") << L{"dclick:0", "1", "Ctrl+Z", "Ctrl+Shift+Z", "5"} << "15/11/2026";
        // Undo and Redo leave the box as the edit taken back or made again did.
        QTest::newRow("12 in the day, Undo, Redo, 5") << L{"dclick:0", "12", "Ctrl+Z", "Ctrl+Shift+Z", "5"} << "12/05/2026";
        QTest::newRow("Delete in the month, Undo, Redo, 0") << L{"click:4", "Delete", "Ctrl+Z", "Ctrl+Y", "0"} << "04/10/2026";
        // A whole date with its slashes shows the mask's shape, and is typed as the mask; one
        // without them is typed as text.
        QTest::newRow("24/12/2025 pasted, a click in the day, 07")
            << L{"click:1", "paste:24/12/2025", "click:1", "07"} << "07/12/2025";
        QTest::newRow("24/12/2025 typed over the box, Home, 07")
            << L{"click:1", "Ctrl+A", "24/12/2025", "Home", "07"} << "07/12/2025";
        QTest::newRow("24/12/2025 typed over the box, a click in the month, 3")
            << L{"click:1", "Ctrl+A", "24/12/2025", "click:4", "3"} << "24/03/2025";
        QTest::newRow("24122025 typed over the box, Home, 07") << L{"click:1", "Ctrl+A", "24122025", "Home", "07"} << "0724122025";
        // A blank before a digit stays where it stands when the box goes back into the mask.
        QTest::newRow("Delete in the month, 1 over the box, Undo, Home, 15")
            << L{"click:3", "Delete", "Ctrl+A", "1", "Ctrl+Z", "Home", "15"} << "15/_1/2026";
    }
    void whereTheNextDigitGoes()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        OnTheDay(0, QDate(2026, 12, 11), QDate(2026, 11, 4));
        Do(0, steps);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(box(0)->text(), shown);
    }

    // Ctrl+Z takes back the entry's edits and Ctrl+Shift+Z (or Ctrl+Y) makes them again, as in
    // any text box: a date typed over the box, a digit typed into a part, and a cut. Taken back
    // to the box's date, the entry leaves the box as it was.
    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("edit");  // "whole", "part", "cut"
        QTest::addColumn<QString>("shown");  // after the edit
        QTest::addColumn<bool>("ctrlY");     // made again with Ctrl+Y, else Ctrl+Shift+Z
        for (const bool ctrlY : {false, true}) {
            const char* redo = ctrlY ? "Ctrl+Y" : "Ctrl+Shift+Z";
            QTest::addRow("05122026 typed over the box, %s", redo) << "whole" << "05122026" << ctrlY;
            QTest::addRow("1 typed into the month, %s", redo) << "part" << "12/1_/2026" << ctrlY;
            QTest::addRow("all of it cut, %s", redo) << "cut" << "__/__/____" << ctrlY;
        }
    }
    void undoAndRedo()
    {
        QFETCH(QString, edit);
        QFETCH(QString, shown);
        QFETCH(bool, ctrlY);
        const QDate before(2026, 12, 12);
        OnTheDay(0, QDate(2026, 12, 31), before);
        const QString beforeText = QStringLiteral("12/12/2026");
        BoxRecorder boxes;
        if (edit == QLatin1String("whole")) {
            QVERIFY(TypeWhole(0, QStringLiteral("05122026")));
        } else if (edit == QLatin1String("part")) {
            ClickAt(0, 3);
            QTRY_VERIFY_WITH_TIMEOUT(box(0)->hasFocus(), kPatienceMs);
            Type(&window(), QStringLiteral("1"));
        } else {
            QVERIFY(Enter(0, QDateTimeEdit::DaySection));
            Key(&window(), Qt::Key_A, Qt::ControlModifier);
            Key(&window(), Qt::Key_X, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), beforeText, kPatienceMs);
        }
        QCOMPARE(box(0)->text(), shown);
        Key(&window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box(0)->text(), beforeText);
        if (ctrlY)
            Key(&window(), Qt::Key_Y, Qt::ControlModifier);
        else
            Key(&window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(box(0)->text(), shown);
        Key(&window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box(0)->text(), beforeText);
        LeftWithTab(boxes, before, QString(), before);
    }

    // An edit the text box makes itself (an undo, a redo, the whole box emptied) leaves the box
    // typed as after any other edit: a click puts the caret in a part, the digits typed replace
    // it from its start, and the mask's blanks stay on show. An undo that takes a whole date
    // typed or pasted over the box back to the box's own text is typed in the mask again, and an
    // emptied box is the empty mask, its next digit typed into the day.
    void typingAfterUndoRedoAndEmptying_data()
    {
        QTest::addColumn<QString>("clipboard");  // pasted by a "Ctrl+V" step
        QTest::addColumn<QStringList>("edits");  // given to the box on 01/12/2025 (see Do)
        QTest::addColumn<QString>("between");    // what the box shows after them
        QTest::addColumn<QStringList>("then");   // given to it next
        QTest::addColumn<QString>("shown");      // what it shows then
        QTest::addColumn<QDate>("expected");     // after Tab; invalid: refused
        using L = QStringList;
        const L day15{"click:1", "15"};
        const QString date = QStringLiteral("01/12/2025"), empty = QStringLiteral("__/__/____");
        const QDate dec15(2025, 12, 15);
        // Taken back.
        QTest::newRow("2025-11-04 pasted into the day, Ctrl+Z")
            << "2025-11-04" << L{"click:1", "Ctrl+V", "Ctrl+Z"} << date << day15 << "15/12/2025" << dec15;
        QTest::newRow("01122026 typed over the box, Ctrl+Z")
            << "" << L{"click:1", "Ctrl+A", "01122026", "Ctrl+Z"} << date << day15 << "15/12/2025" << dec15;
        QTest::newRow("the month emptied, 01122026 typed over the box, Ctrl+Z")
            << "" << L{"dclick:3", "BackSpace", "Ctrl+A", "01122026", "Ctrl+Z"} << "01/__/2025" << L{"click:4", "11"}
            << "01/11/2025" << QDate(2025, 11, 1);
        QTest::newRow("all of it deleted, Ctrl+Z")
            << "" << L{"click:1", "Ctrl+A", "Delete", "Ctrl+Z"} << date << day15 << "15/12/2025" << dec15;
        QTest::newRow("1 typed into the month, Ctrl+Z")
            << "" << L{"click:4", "1", "Ctrl+Z"} << date << day15 << "15/12/2025" << dec15;
        // Made again (and taken back again).
        for (const char* redo : {"Ctrl+Shift+Z", "Ctrl+Y"}) {
            QTest::addRow("2025-11-04 pasted into the day, Ctrl+Z, %s, Ctrl+Z", redo)
                << "2025-11-04" << L{"click:1", "Ctrl+V", "Ctrl+Z", redo, "Ctrl+Z"} << date << day15 << "15/12/2025"
                << dec15;
            QTest::addRow("1 typed into the month, Ctrl+Z, %s", redo)
                << "" << L{"click:4", "1", "Ctrl+Z", redo} << "01/1_/2025" << day15 << "15/1_/2025" << QDate(2025, 1, 15);
            QTest::addRow("all of it deleted, Ctrl+Z, %s", redo)
                << "" << L{"click:1", "Ctrl+A", "Delete", "Ctrl+Z", redo} << empty << day15 << "15/__/____" << QDate();
        }
        // Emptied.
        for (const char* removal : {"Delete", "BackSpace", "Ctrl+X"}) {
            QTest::addRow("Ctrl+A, %s, 1", removal) << "" << L{"click:1", "Ctrl+A", removal} << empty << L{"1"}
                                                    << "1_/__/____" << QDate();
            QTest::addRow("Ctrl+A, %s, a click in the month, 11", removal)
                << "" << L{"click:1", "Ctrl+A", removal} << empty << L{"click:4", "11"} << "__/11/____" << QDate();
        }
        // Emptied, taken back and made again: as emptied, typed from the day.
        for (const char* removal : {"Delete", "BackSpace", "Ctrl+X"}) {
            for (const L& again : {L{"Ctrl+Z", "Ctrl+Y"}, L{"Ctrl+Z", "Ctrl+Shift+Z"}, L{"menu:Undo", "menu:Redo"}}) {
                QTest::addRow("Ctrl+A, %s, %s, 5/11/25", removal, qPrintable(again.join(QStringLiteral(", "))))
                    << "" << (L{"click:1", "Ctrl+A", removal} + again) << empty << L{"5/11/25"} << "05/11/25__"
                    << QDate(2025, 11, 5);
            }
        }
        QTest::newRow("emptied twice, Ctrl+Z, Ctrl+Y, 5/11/25")
            << "" << L{"click:1", "Ctrl+A", "Delete", "Ctrl+A", "Delete", "Ctrl+Z", "Ctrl+Y"} << empty << L{"5/11/25"}
            << "05/11/25__" << QDate(2025, 11, 5);
        QTest::newRow("Ctrl+A, Delete, 15122025")
            << "" << L{"click:1", "Ctrl+A", "Delete"} << empty << L{"15122025"} << "15/12/2025" << dec15;
        QTest::newRow("12 typed over the box, BackSpace, BackSpace, 1")
            << "" << L{"click:1", "Ctrl+A", "12", "BackSpace", "BackSpace"} << empty << L{"1"} << "1_/__/____" << QDate();
        // No edit.
        QTest::newRow("a click in the day, 15") << "" << L{} << date << day15 << "15/12/2025" << dec15;
    }
    void typingAfterUndoRedoAndEmptying()
    {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, edits);
        QFETCH(QString, between);
        QFETCH(QStringList, then);
        QFETCH(QString, shown);
        QFETCH(QDate, expected);
        const QDate before(2025, 12, 1);
        BoxRecorder boxes;
        GivenOn(before, clipboard, edits);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(box(0)->text(), between);
        Do(0, then);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(box(0)->text(), shown);
        LeftWithTab(boxes, expected, shown, before);
    }

    // The box's menu has Undo and Redo, each enabled when there is something to take back or to
    // make again.
    void menuUndoesAndRedoes()
    {
        OnTheDay(0, QDate(2026, 12, 31), QDate(2026, 12, 12));
        ClickAt(0, 3);
        QTRY_VERIFY_WITH_TIMEOUT(box(0)->hasFocus(), kPatienceMs);
        QMap<QString, bool> actions;
        QVERIFY(!ChooseInMenu(0, QString(), &actions));
        QVERIFY2(actions.contains(QStringLiteral("Undo")) && actions.contains(QStringLiteral("Redo")),
                 qPrintable(QStringList(actions.keys()).join(u',')));
        QVERIFY(!actions.value(QStringLiteral("Undo")));
        QVERIFY(!actions.value(QStringLiteral("Redo")));
        Type(&window(), QStringLiteral("1"));
        QCOMPARE(box(0)->text(), QStringLiteral("12/1_/2026"));
        QVERIFY(ChooseInMenu(0, QStringLiteral("Undo")));
        QCOMPARE(box(0)->text(), QStringLiteral("12/12/2026"));
        QVERIFY(ChooseInMenu(0, QStringLiteral("Redo")));
        QCOMPARE(box(0)->text(), QStringLiteral("12/1_/2026"));
        QVERIFY(!ChooseInMenu(0, QStringLiteral("Redo")));  // nothing left to make again
        QVERIFY(box(0)->hasFocus());
    }

    // The menu's Step up and Step down are offered for the part they step. A whole date typed over
    // the box ends its entry with the caret at its end, so that the year steps, wherever the
    // caret was put in the typed text: they are offered as the year allows, not as the day at
    // the caret would.
    void menuStepsOfferThePartStepped()
    {
        OnTheDay(0, QDate(2026, 12, 31), QDate(2026, 12, 12));
        QVERIFY(TypeWhole(0, QStringLiteral("31122026")));
        Key(&window(), Qt::Key_Home);
        QCOMPARE(box(0)->text(), QStringLiteral("31122026"));
        QMap<QString, bool> actions;
        QVERIFY2(ChooseInMenu(0, QStringLiteral("Step up"), &actions),
                 qPrintable(QStringLiteral("Step up offered: %1").arg(actions.value(QStringLiteral("Step up")))));
        QCOMPARE(box(0)->text(), QStringLiteral("31/12/2027"));
        QVERIFY(box(0)->hasFocus());
    }

    // A text that gives no date is quoted in the message as the box shows it: a part emptied or
    // half typed with its "_", a whole date typed over the box as it was typed.
    void notADateQuotesTheBox_data()
    {
        QTest::addColumn<QDate>("before");
        QTest::addColumn<int>("part");      // selected first, or kHome, kAll
        QTest::addColumn<bool>("emptied");  // BackSpace, then the digits
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // and quoted
        const int day = int(QDateTimeEdit::DaySection), month = int(QDateTimeEdit::MonthSection);
        const int year = int(QDateTimeEdit::YearSection), home = kHome, all = kAll;
        const QDate apr10(2026, 4, 10);
        QTest::newRow("the month emptied") << QDate(2026, 5, 12) << month << true << "" << "12/__/2026";
        QTest::newRow("the day emptied") << QDate(2026, 12, 1) << day << true << "" << "__/12/2026";
        QTest::newRow("the day half typed") << apr10 << home << false << "0" << "0_/04/2026";
        QTest::newRow("the year half typed") << apr10 << year << false << "7" << "10/04/7___";
        QTest::newRow("all of it emptied") << apr10 << all << true << "" << "__/__/____";
        QTest::newRow("a whole date, a year of one digit") << apr10 << all << false << "10/12/7" << "10/12/7";
        QTest::newRow("a whole date half typed") << apr10 << all << false << "1012" << "1012";
    }
    void notADateQuotesTheBox()
    {
        QFETCH(QDate, before);
        QFETCH(int, part);
        QFETCH(bool, emptied);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        OnTheDay(0, QDate(2026, 12, 11), before);
        BoxRecorder boxes;
        QVERIFY(TypeFrom(0, part, emptied, typed));
        QCOMPARE(box(0)->text(), shown);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        Key(&window(), Qt::Key_Tab);
        EntryJudged(boxes, 0, QStringLiteral("Tab"), QDate(), shown, before);
    }

    // A date range refused when the box is left keeps the focus in the box without a word, and
    // the caret where the typing ended: at the end of a whole date typed over the box, after
    // what was typed into a part of the box's own date.
    void caretStaysWhereTypingEnded_data()
    {
        QTest::addColumn<int>("pos");  // the character clicked before typing; -1: typed whole over the box
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("typedDate");
        QTest::addColumn<int>("caret");
        const QDate dec11(2026, 12, 11);
        QTest::newRow("11122026 over the box") << -1 << "11122026" << dec11 << 10;
        QTest::newRow("11/12/26 over the box") << -1 << "11/12/26" << dec11 << 10;
        QTest::newRow("11/12/2026 over the box") << -1 << "11/12/2026" << dec11 << 10;
        QTest::newRow("11 into the day") << 0 << "11" << dec11 << 3;
        QTest::newRow("2027 into the year") << 7 << "2027" << QDate(2027, 12, 1) << 10;
    }
    void caretStaysWhereTypingEnded()
    {
        QFETCH(int, pos);
        QFETCH(QString, typed);
        QFETCH(QDate, typedDate);
        QFETCH(int, caret);
        OnTheDay(0, QDate(2026, 12, 11), QDate(2026, 12, 1));
        box(1)->setDate(QDate(2026, 12, 10));
        BoxRecorder boxes;
        if (pos < 0) {
            QVERIFY(TypeWhole(0, typed));
        } else {
            ClickAt(0, pos);
            QTRY_VERIFY_WITH_TIMEOUT(box(0)->hasFocus(), kPatienceMs);
            Type(&window(), typed);
        }
        Key(&window(), Qt::Key_Tab);
        QCoreApplication::processEvents();  // what the key set going has run
        QVERIFY(box(0)->hasFocus());
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(box(0)->date(), typedDate);
        QCOMPARE(box(0)->text(), typedDate.toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(!editOf(0)->hasSelectedText());
        QCOMPARE(editOf(0)->cursorPosition(), caret);
    }

    // Up and Down step the part with the caret by one, PageUp and PageDown by ten, each part
    // within its own range and the box's (14/09/1752 to 31/12/9999), the day cut to the length
    // of a new month.
    void stepsKeepToTheRange_data()
    {
        QTest::addColumn<QDate>("before");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("expected");
        const int day = int(QDateTimeEdit::DaySection), month = int(QDateTimeEdit::MonthSection);
        const int year = int(QDateTimeEdit::YearSection);
        const QDate first(1752, 9, 14), last(9999, 12, 31);
        QTest::newRow("the first day, Down") << first << day << int(Qt::Key_Down) << first;
        QTest::newRow("the first day, PageDown on the year") << first << year << int(Qt::Key_PageDown) << first;
        QTest::newRow("the last day, Up") << last << day << int(Qt::Key_Up) << last;
        QTest::newRow("the last day, PageUp on the year") << last << year << int(Qt::Key_PageUp) << last;
        QTest::newRow("31 January, Up on the month") << QDate(2026, 1, 31) << month << int(Qt::Key_Up) << QDate(2026, 2, 28);
        QTest::newRow("29 February 2028, Up on the year") << QDate(2028, 2, 29) << year << int(Qt::Key_Up) << QDate(2029, 2, 28);
        QTest::newRow("a month, PageUp") << QDate(2026, 1, 5) << month << int(Qt::Key_PageUp) << QDate(2026, 11, 5);
        QTest::newRow("a day, Down") << QDate(2024, 3, 10) << day << int(Qt::Key_Down) << QDate(2024, 3, 9);
    }
    void stepsKeepToTheRange()
    {
        QFETCH(QDate, before);
        QFETCH(int, part);
        QFETCH(int, key);
        QFETCH(QDate, expected);
        box(0)->setDate(before);
        box(0)->setSelectedSection(QDateTimeEdit::Section(part));
        Key(&window(), Qt::Key(key));
        QCOMPARE(box(0)->date(), expected);
        QCOMPARE(box(0)->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(SelectedPart(0), QDateTimeEdit::Section(part));
        QVERIFY(box(0)->hasFocus());
    }

    // What works on the box's date (Up, the wheel, the calendar) takes the date an entry gives
    // and works on it; while the entry gives none they leave it as it is, unjudged, until it
    // ends.
    void dateActionsWaitForADate_data()
    {
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");   // after "31" typed from Home, and the action
        QTest::addColumn<QDate>("expected");  // after Enter; invalid: refused
        const QDate feb28(2026, 2, 28), mar28(2026, 3, 28);
        for (const char* action : {"Up", "wheel", "calendar, Esc"}) {
            const bool calendar = QByteArray(action).startsWith("calendar");
            QTest::addRow("31/02, %s", action) << feb28 << action << "31/02/2026" << QDate();
            QTest::addRow("31/03, %s", action) << mar28 << action << (calendar ? "31/03/2026" : "30/04/2026")
                                               << (calendar ? QDate(2026, 3, 31) : QDate(2026, 4, 30));
        }
    }
    void dateActionsWaitForADate()
    {
        QFETCH(QDate, before);
        QFETCH(QString, action);
        QFETCH(QString, shown);
        QFETCH(QDate, expected);
        OnTheDay(0, QDate(2026, 12, 11), before);
        BoxRecorder boxes;
        QVERIFY(TypeFrom(0, kHome, false, QStringLiteral("31")));
        if (action == QLatin1String("Up")) {
            Key(&window(), Qt::Key_Up);
        } else if (action == QLatin1String("wheel")) {
            QVERIFY(Wheel(box(0), 1));
        } else {
            Key(&window(), Qt::Key_F4);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, kPatienceMs);
            Key(QApplication::activePopupWidget(), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr && box(0)->hasFocus(), kPatienceMs);
        }
        QCOMPARE(box(0)->text(), shown);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        EndEntry(QStringLiteral("Enter"));
        EntryJudged(boxes, 0, QStringLiteral("Enter"), expected, shown, before);
    }

    // --- the filter bar ---------------------------------------------------------------------

    // Tab and Shift+Tab move the caret from filter cell to filter cell; what is typed then goes
    // into the cell it reached.
    void tabWalksTheFilterBar()
    {
        box(0)->setDate(kToday.addDays(-2));
        Click(window().Command(1));
        QCOMPARE(Ids(window()), QStringList({"3", "2", "1"}));
        logviewer::FilterHeader* bar = window().FilterBar();
        Click(bar->Cell(2));
        QVERIFY(QTest::qWaitFor([&] { return bar->Cell(2)->hasFocus(); }, kPatienceMs));
        Type(&window(), QStringLiteral("login"));
        for (int i = 0; i < 4; ++i)
            Key(&window(), Qt::Key_Tab);
        QVERIFY(bar->Cell(6)->hasFocus());
        Type(&window(), QStringLiteral("10.0.0.3"));
        QCOMPARE(bar->Text(2), QStringLiteral("login"));
        QCOMPARE(bar->Text(6), QStringLiteral("10.0.0.3"));
        QVERIFY(QTest::qWaitFor([&] { return !window().Timer()->isActive(); }, kPatienceMs));
        QCOMPARE(Ids(window()), QStringList({"3"}));
        QVERIFY(bar->Cell(6)->hasFocus());

        Key(&window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(bar->Cell(5)->hasFocus());
        Type(&window(), QStringLiteral("x"));
        QCOMPARE(bar->Text(5), QStringLiteral("x"));
        QCOMPARE(bar->Text(6), QStringLiteral("10.0.0.3"));
        // From the last filter cell Tab goes on into the rows, and stays there when the filter
        // typed just before runs; from the first, Shift+Tab goes back out of the grid.
        QVERIFY(QTest::qWaitFor([&] { return !window().Timer()->isActive(); }, kPatienceMs));
        Click(bar->Cell(7));
        Type(&window(), QStringLiteral("2024"));
        Key(&window(), Qt::Key_Tab);
        QVERIFY(window().Grid()->hasFocus());
        QVERIFY(window().Timer()->isActive());
        QVERIFY(QTest::qWaitFor([&] { return !window().Timer()->isActive(); }, kPatienceMs));
        QVERIFY(window().Grid()->hasFocus());
        QCOMPARE(bar->Text(7), QStringLiteral("2024"));
        Click(bar->Cell(0));
        Key(&window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!window().Grid()->hasFocus());
        QVERIFY(!window().Grid()->isAncestorOf(QApplication::focusWidget()));
    }

    // While a whole date is typed the box shows what was typed so far; Backspace takes back a
    // character and Escape the whole entry.
    void wholeDateWhileTyping()
    {
        QVERIFY(Enter(0, QDateTimeEdit::DaySection));
        Key(&window(), Qt::Key_A, Qt::ControlModifier);
        Type(&window(), QStringLiteral("09/0"));
        QCOMPARE(box(0)->text(), QStringLiteral("09/0"));
        Key(&window(), Qt::Key_Backspace);
        QCOMPARE(box(0)->text(), QStringLiteral("09/"));
        Type(&window(), QStringLiteral("02/2024"));
        QCOMPARE(box(0)->date(), QDate(2024, 2, 9));
        Key(&window(), Qt::Key_A, Qt::ControlModifier);
        Type(&window(), QStringLiteral("0102"));
        QCOMPARE(box(0)->text(), QStringLiteral("0102"));
        Key(&window(), Qt::Key_Escape);
        QCOMPARE(box(0)->text(), QStringLiteral("09/02/2024"));
        QCOMPARE(box(0)->date(), QDate(2024, 2, 9));
    }

    // --- a switch to another window ---------------------------------------------------------

    // Leaving the window for another one is not leaving the box: the entry under way, its mask
    // and its caret stay as they were, nothing is said meanwhile, and what is typed on coming
    // back goes on with it: a digit in the middle of a part goes on in that part. The check is
    // made when the box itself is left. The switch is a click on the other window and the
    // window made active again as a click on its title bar does, or the window manager's own
    // Alt+Tab both ways, whose Alt comes to the window before the window manager takes the keys.
    void windowSwitchKeepsTheEntry_data()
    {
        QTest::addColumn<bool>("otherProgram");  // else another window of this program
        QTest::addColumn<bool>("altTab");        // the window manager's Alt+Tab, else clicks
        QTest::addColumn<QStringList>("before"); // given to the box on 11/12/2026 before the switch (see Do)
        QTest::addColumn<QString>("shown");      // the box's text meanwhile
        QTest::addColumn<QString>("after");      // typed after it, then Tab
        QTest::addColumn<QDate>("expected");     // invalid: refused when the box is left
        QTest::addColumn<QString>("said");       // the text the refusal names
        using L = QStringList;
        for (const bool altTab : {false, true}) {
            for (const bool otherProgram : {true, false}) {
                const QByteArray name = QByteArray(altTab ? "Alt+Tab, " : "clicks, ") +
                                        (otherProgram ? "another program" : "a window of this program");
                const char* other = name.constData();
                QTest::addRow("%s, the day half typed", other)
                    << otherProgram << altTab << L{"click:0", "2"} << "2_/12/2026" << "5/11/2026" << QDate(2026, 11, 25) << "";
                QTest::addRow("%s, parts that give no date yet", other)
                    << otherProgram << altTab << L{"click:0", "01/0"} << "01/0_/2026" << "1/2026" << QDate(2026, 1, 1) << "";
                QTest::addRow("%s, a whole date half typed", other)
                    << otherProgram << altTab << L{"click:0", "Ctrl+A", "24/1"} << "24/1" << "1/2026" << QDate(2026, 11, 24) << "";
                QTest::addRow("%s, parts that give no date, then Tab", other)
                    << otherProgram << altTab << L{"click:0", "01/0"} << "01/0_/2026" << "" << QDate() << "01/0_/2026";
            }
            const bool otherProgram = true;
            const char* how = altTab ? "Alt+Tab" : "clicks";
            QTest::addRow("%s, another program, a digit in the double-clicked day", how)
                << otherProgram << altTab << L{"dclick:0", "1"} << "1_/12/2026" << "5/11" << QDate(2026, 11, 15) << "";
            QTest::addRow("%s, another program, a digit in the day after Home", how)
                << otherProgram << altTab << L{"click:4", "Home", "2"} << "2_/12/2026" << "8/11" << QDate(2026, 11, 28) << "";
            QTest::addRow("%s, another program, two digits in the year", how)
                << otherProgram << altTab << L{"dclick:7", "19"} << "11/12/19__" << "99" << QDate(1999, 12, 11) << "";
        }
    }
    void windowSwitchKeepsTheEntry()
    {
        QFETCH(bool, otherProgram);
        QFETCH(bool, altTab);
        QFETCH(QStringList, before);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        QFETCH(QDate, expected);
        QFETCH(QString, said);
        const QDate today = OnTheDay();

        // The other window, shown before the entry begins (a new window takes the focus).
        OtherProgram program;
        QWidget ownWindow;
        WId other = 0;
        if (otherProgram) {
            QVERIFY(program.Start());
            other = program.window;
        } else {
            ownWindow.setWindowTitle(QStringLiteral("Another window"));
            ownWindow.setGeometry(1300, 810, 90, 80);
            ownWindow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&ownWindow, kPatienceMs));
            other = ownWindow.winId();
        }
        QVERIFY(ActivateWindow(window().winId()));
        QTRY_VERIFY_WITH_TIMEOUT(window().isActiveWindow(), kPatienceMs);
        QVERIFY2(ActiveForTheWindowManager(window().winId()), "the window manager did not take the log window as the active one");

        BoxRecorder boxes;
        Do(0, before);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(box(0)->text(), shown);
        const int caret = editOf(0)->cursorPosition();

        // Away: the other window becomes the active one.
        if (altTab) {
            const QByteArray failed = AltTab(window().winId(), other);
            QVERIFY2(failed.isEmpty(), failed.constData());
        } else {
            QVERIFY(ClickWindow(other));
        }
        if (!QTest::qWaitFor([&] { return !window().isActiveWindow() && QGuiApplication::focusWindow() != window().windowHandle(); },
                             kPatienceMs))
            QFAIL("the log window stayed the active one; " + WindowManagerState());
        if (!otherProgram && !QTest::qWaitFor([&] { return ownWindow.isActiveWindow(); }, kPatienceMs))
            QFAIL("the other window of this program did not become the active one; " + WindowManagerState());
        QVERIFY2(ActiveForTheWindowManager(other), "the window manager did not take the other window as the active one");
        QCoreApplication::processEvents();  // what the switch set going has run
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(box(0)->text(), shown);
        QVERIFY(window().focusWidget() == box(0) || box(0)->isAncestorOf(window().focusWidget()));

        // Back: the window made active again.
        if (altTab) {
            const QByteArray failed = AltTab(other, window().winId());
            QVERIFY2(failed.isEmpty(), failed.constData());
        } else {
            QVERIFY(ActivateWindow(window().winId()));
        }
        if (!QTest::qWaitFor([&] { return window().isActiveWindow() && box(0)->hasFocus(); }, kPatienceMs))
            QFAIL("the log window did not become the active one again, with the focus in the box; " + WindowManagerState());
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        QCOMPARE(box(0)->text(), shown);
        QCOMPARE(editOf(0)->cursorPosition(), caret);

        Type(&window(), after);
        // Left with Tab, the entry is checked: taken, or refused and said once.
        Key(&window(), Qt::Key_Tab);
        EntryEnded(boxes, expected, said, today);
    }

    // Sequences of the start box's own edits drawn at random (see dateboxtest::RunSequence),
    // given to the log window with the X server's clipboard and the window manager's switch to
    // another program's window and back; the offscreen test runs many more. The seeds are of
    // sequences that met a fault: a window switch, a paste, a redo on the way.
    void randomEditsInTheWindow_data()
    {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : dateboxtest::Seeds({10, 20, 25, 36, 39, 126, 181, 193}))
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomEditsInTheWindow()
    {
        QFETCH(quint32, seed);
        OtherProgram program;
        QVERIFY(program.Start());
        QVERIFY(ActivateWindow(window().winId()));
        QTRY_VERIFY_WITH_TIMEOUT(window().isActiveWindow() && box(0)->hasFocus(), kPatienceMs);
        QVERIFY2(ActiveForTheWindowManager(window().winId()), "the window manager did not take the log window as the active one");
        BoxRecorder boxes;
        const auto windowSwitch = [&]() -> QByteArray {
            if (!ActivateWindow(program.window) ||
                !QTest::qWaitFor([&] { return !window().isActiveWindow() && ActiveForTheWindowManager() == program.window; },
                                 kPatienceMs))
                return "the other program's window did not become the active one; " + WindowManagerState();
            if (!ActivateWindow(window().winId()) ||
                !QTest::qWaitFor([&] { return window().isActiveWindow() && box(0)->hasFocus(); }, kPatienceMs))
                return "the log window did not become the active one again, with the focus in the box; " + WindowManagerState();
            return {};
        };
        const QByteArray failed = dateboxtest::RunSequence(box(0), seed, windowSwitch);
        QVERIFY2(failed.isEmpty(), failed.constData());
        QCOMPARE(boxes.texts, QStringList());
    }

private:
    // Ends an entry: "Enter", "Tab", or a click on "Get Log Data".
    void EndEntry(const QString& endBy)
    {
        if (endBy == QLatin1String("Enter"))
            Key(&window(), Qt::Key_Return);
        else if (endBy == QLatin1String("Tab"))
            Key(&window(), Qt::Key_Tab);
        else
            Click(window().Command(1));
    }

    // How an entry of a box ended by EndEntry was judged, once: the date `expected` taken
    // without a word (the focus gone on, except after Enter); or, when `expected` is invalid,
    // "`said` is not a date" said once, and the box keeping its date (`kept`) and the focus.
    void EntryJudged(const BoxRecorder& boxes, int index, const QString& endBy, const QDate& expected,
                     const QString& said, const QDate& kept)
    {
        if (expected.isValid()) {
            if (endBy == QLatin1String("Enter"))
                QVERIFY(box(index)->hasFocus());
            else
                QTRY_VERIFY_WITH_TIMEOUT(!box(index)->hasFocus(), kPatienceMs);
            QCOMPARE(box(index)->date(), expected);
            QCOMPARE(box(index)->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
            QCoreApplication::processEvents();
            QCOMPARE(boxes.texts, QStringList());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kPatienceMs);
        QCOMPARE(boxes.texts.at(0), said + QStringLiteral(" is not a date. Type a date as dd/mm/yyyy or dd/mm/yy."));
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(box(index)->hasFocus());
        QCOMPARE(box(index)->date(), kept);
        QCOMPARE(box(index)->text(), kept.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // The first box left with Tab once nothing has been said while its entry went on; its entry
    // ended as EntryEnded says.
    void LeftWithTab(const BoxRecorder& boxes, const QDate& expected, const QString& typed, const QDate& kept)
    {
        QCoreApplication::processEvents();  // what the keys set going has run
        QCOMPARE(boxes.texts, QStringList());
        Key(&window(), Qt::Key_Tab);
        EntryEnded(boxes, expected, typed, kept);
    }

    // How an entry of the first box ended: the date `expected` taken and the focus gone on to
    // the second box without a word; or, when `expected` is invalid, "`typed` is not a date"
    // said once, and the box keeping the date it held (`kept`) and the cursor.
    void EntryEnded(const BoxRecorder& boxes, const QDate& expected, const QString& typed, const QDate& kept)
    {
        if (expected.isValid()) {
            QTRY_VERIFY_WITH_TIMEOUT(box(1)->hasFocus(), kPatienceMs);
            QCOMPARE(box(0)->date(), expected);
            QCOMPARE(box(0)->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(boxes.texts, QStringList());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kPatienceMs);
        QCOMPARE(boxes.texts.at(0), typed + QStringLiteral(" is not a date. Type a date as dd/mm/yyyy or dd/mm/yy."));
        QVERIFY(box(0)->hasFocus());
        QCOMPARE(box(0)->date(), kept);
        QCOMPARE(box(0)->text(), kept.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // The first box on `before` on 11/12/2026, the clipboard holding `clipboard` (unless it is
    // empty), then `steps` given to the box (see Do).
    void GivenOn(const QDate& before, const QString& clipboard, const QStringList& steps)
    {
        OnTheDay(0, QDate(2026, 12, 11), before);
        if (!clipboard.isEmpty())
            QVERIFY2(dateboxtest::OnTheClipboard(clipboard), "the text did not get onto the clipboard");
        Do(0, steps);
    }

    // Pastes the clipboard into box `index` with Paste in its menu, or else with Ctrl+V; false
    // when the menu offered no Paste.
    bool PasteInto(int index, bool menu)
    {
        if (menu)
            return ChooseInMenu(index, QStringLiteral("Paste"));
        Key(&window(), Qt::Key_V, Qt::ControlModifier);
        return true;
    }

    // Opens the menu of a right click on box `index` and chooses an action (see
    // dateboxtest::ChooseInMenu).
    bool ChooseInMenu(int index, const QString& caption, QMap<QString, bool>* actions = nullptr)
    {
        return dateboxtest::ChooseInMenu(box(index), caption, actions);
    }

private slots:
    // --- pasted dates -----------------------------------------------------------------------

    // A text pasted (Ctrl+V, or Paste in the box's menu) is the same as its characters typed:
    // what typing leaves out the paste leaves out, nothing is said at the paste, and the box
    // shows the text as typed until the entry ends; then the same forms are taken, and one that
    // is no date is said and leaves the box its date and the cursor. A paste that holds more
    // than the part with the caret (a separator, or more digits than the part has places) is a
    // whole date: it goes over the whole box as over the selected box (Ctrl+A), wherever the
    // caret was, so that the same text gives the same date or the same refusal. Digits that fit
    // the part are typed into it. Either way Ctrl+Z takes the paste back.
    void pasteIsReadAsTyped_data()
    {
        QTest::addColumn<QStringList>("from");  // given to the box on 11/12/2026 (see Do)
        QTest::addColumn<QString>("way");       // "typed", "Ctrl+V", "menu"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");   // what the box shows after it
        QTest::addColumn<QDate>("expected");  // invalid: refused
        using L = QStringList;
        const L all{"click:1", "Ctrl+A"}, home{"click:4", "Home"}, day{"click:1"}, year{"dclick:7"};
        const PastedText overTheBox[] = {
            {"31/04/2026", "31/04/2026", QDate()},
            {"31/02/2026", "31/02/2026", QDate()},
            {"31/11/2026", "31/11/2026", QDate()},
            {"24-11-2026", "24-11-2026", QDate(2026, 11, 24)},
            {"231126", "231126", QDate(2026, 11, 23)},
            {"04 11 2026", "04112026", QDate(2026, 11, 4)},
            {"24 Nov 2026", "242026", QDate()},
            // Nothing the box can take: the box keeps its date, selected, and no entry is begun.
            {"abc", "11/12/2026", QDate(2026, 12, 11)},
        };
        for (const char* way : {"typed", "Ctrl+V", "menu"})
            for (const auto& c : overTheBox)
                QTest::addRow("Ctrl+A, %s, %s", c.text, way) << all << way << c.text << c.shown << c.expected;
        // Whole dates, pasted from a part as over the selected box.
        const struct {
            const char* name;
            QStringList steps;
        } parts[] = {{"Home", home}, {"a click in the day", day}, {"the year double-clicked", year}};
        const PastedText wholes[] = {
            {"2026-11-04", "2026-11-04", QDate()},
            {"1234567890123", "1234567890123", QDate()},
            {"04/11/2026", "04/11/2026", QDate(2026, 11, 4)},
            {"04112026", "04112026", QDate(2026, 11, 4)},
            {"24 Nov 2026", "242026", QDate()},
        };
        for (const auto& part : parts)
            for (const auto& whole : wholes)
                QTest::addRow("%s, %s, Ctrl+V", part.name, whole.text)
                    << part.steps << "Ctrl+V" << whole.text << whole.shown << whole.expected;
        QTest::newRow("Home, 1234567890123, menu") << home << "menu" << "1234567890123" << "1234567890123" << QDate();
        QTest::newRow("Home, 123, more than the day's places") << home << "Ctrl+V" << "123" << "123" << QDate();
        QTest::newRow("the year double-clicked, 20251, more than its places")
            << year << "Ctrl+V" << "20251" << "20251" << QDate();
        // Digits that fit the part are typed into it.
        QTest::newRow("Home, 10, Ctrl+V") << home << "Ctrl+V" << "10" << "10/12/2026" << QDate(2026, 12, 10);
        QTest::newRow("Home, 10, menu") << home << "menu" << "10" << "10/12/2026" << QDate(2026, 12, 10);
        QTest::newRow("a click in the day, 7") << day << "Ctrl+V" << "7" << "07/12/2026" << QDate(2026, 12, 7);
        QTest::newRow("the year double-clicked, 2025") << year << "Ctrl+V" << "2025" << "11/12/2025" << QDate(2025, 12, 11);
        QTest::newRow("the month clicked, 1") << L{"click:3"} << "Ctrl+V" << "1" << "11/1_/2026" << QDate(2026, 1, 11);
        QTest::newRow("Home, 1 0 with spaces and a newline") << home << "Ctrl+V" << " 1 0\n" << "10/12/2026"
                                                              << QDate(2026, 12, 10);
        QTest::newRow("Home, abc") << home << "Ctrl+V" << "abc" << "11/12/2026" << QDate(2026, 12, 11);
    }
    void pasteIsReadAsTyped()
    {
        QFETCH(QStringList, from);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QDate, expected);
        const QDate today = OnTheDay();
        QVERIFY(dateboxtest::OnTheClipboard(text));
        BoxRecorder boxes;
        Do(0, from);
        if (QTest::currentTestFailed())
            return;
        const QString before = box(0)->text();
        if (way == QLatin1String("typed"))
            Type(&window(), text);
        else
            QVERIFY(PasteInto(0, way == QLatin1String("menu")));
        QCOMPARE(box(0)->text(), shown);
        // Taken back and made again.
        Key(&window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box(0)->text(), before);
        Key(&window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(box(0)->text(), shown);

        LeftWithTab(boxes, expected, shown, today);
        if (QTest::currentTestFailed() || expected.isValid())
            return;
        // The next Tab leaves the box with its date.
        Key(&window(), Qt::Key_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(box(1)->hasFocus(), kPatienceMs);
        QCOMPARE(box(0)->date(), today);
        QCOMPARE(boxes.texts.size(), 1);
    }

    // --- what a refusal says ----------------------------------------------------------------

    // A date before the box's first date is a date: the refusal says that it comes before the
    // first, naming it; a text that is no date is said to be none. A long text is quoted cut
    // short, with "…" where it was cut.
    void refusalSaysWhy_data()
    {
        QTest::addColumn<QStringList>("steps");  // given to the box on 01/12/2026 (see Do)
        QTest::addColumn<QString>("clipboard");  // pasted by a "Ctrl+V" step
        QTest::addColumn<QString>("said");       // "": taken
        using L = QStringList;
        const QString notADate = QStringLiteral(" is not a date. Type a date as dd/mm/yyyy or dd/mm/yy.");
        const QString beforeFirst = QStringLiteral(" is before 14/09/1752, the first date the box takes.");
        const L all{"click:1", "Ctrl+A"};
        const QString digits300 = QStringLiteral("1234567890").repeated(30);
        const QString chars40 = QStringLiteral("1234567890").repeated(4);
        QTest::newRow("01/01/1700 over the box") << (all + L{"01/01/1700"}) << "" << "01/01/1700" + beforeFirst;
        QTest::newRow("13091752 over the box") << (all + L{"13091752"}) << "" << "13091752" + beforeFirst;
        QTest::newRow("1700 typed into the year") << L{"dclick:7", "1700"} << "" << "01/12/1700" + beforeFirst;
        QTest::newRow("0001 typed into the year") << L{"dclick:7", "0001"} << "" << "01/12/0001" + beforeFirst;
        QTest::newRow("14/09/1752, the first date") << (all + L{"14/09/1752"}) << "" << "";
        QTest::newRow("31/02/2026") << (all + L{"31/02/2026"}) << "" << "31/02/2026" + notADate;
        QTest::newRow("00/00/0000") << (all + L{"00/00/0000"}) << "" << "00/00/0000" + notADate;
        QTest::newRow("300 digits pasted") << (all + L{"Ctrl+V"}) << digits300 << digits300.left(40) + u'…' + notADate;
        QTest::newRow("41 digits pasted") << (all + L{"Ctrl+V"}) << chars40 + u'1' << chars40 + u'…' + notADate;
        QTest::newRow("40 digits pasted, quoted whole") << (all + L{"Ctrl+V"}) << chars40 << chars40 + notADate;
    }
    void refusalSaysWhy()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, clipboard);
        QFETCH(QString, said);
        const QDate before(2026, 12, 1);
        BoxRecorder boxes;
        GivenOn(before, clipboard, steps);
        if (QTest::currentTestFailed())
            return;
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts, QStringList());
        Key(&window(), Qt::Key_Tab);
        if (said.isEmpty()) {
            QVERIFY2(QTest::qWaitFor([&] { return box(1)->hasFocus(); }, kPatienceMs), "the box was not left");
            QCOMPARE(boxes.texts, QStringList());
            return;
        }
        QVERIFY2(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, kPatienceMs), "nothing was said");
        QCOMPARE(boxes.texts, QStringList{said});
        QVERIFY(box(0)->hasFocus());
        QCOMPARE(box(0)->date(), before);
    }
};

QTEST_MAIN(TestLogViewerDates)
#include "test_log_viewer_dates.moc"
