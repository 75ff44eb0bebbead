/*
 * Runs the log viewer's only window: it builds the date boxes, the three command buttons and a
 * grid with a filter bar, then hands every read, sort and filter to the clsSetup object made in
 * Form_Load. The order of events is fixed. The constructor builds the controls and loads the
 * window, taking the one-copy lock and checking the folder. The first show queues Form_Activate,
 * which reads the settings and fills the grid. Every way out goes through CloseForm, and CloseForm
 * calls Form_Unload exactly once. The grid model points into Setup's row list, and the Rebind
 * signal from Setup refreshes the column widths, the sort picture and the current column.
 */
#include "frmTessarinMobileLog.h"

#include "LogFonts.h"
#include "MsgBox.h"
#include "PressedByEnter.h"
#include "clock/Clock.h"
#include "clsSetup.h"
#include "core/RuntimeError.h"
#include "process/OneCopyLock.h"
#include "frmMemo.h"
#include "KeyboardFocus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>

#ifndef LODREVIN_VERSION
// A build may define its own value; Form_Activate reads it as three dot-separated numbers for the
// window title.
#define LODREVIN_VERSION "1.1.2"
#endif

using platform::RuntimeError;

namespace {
// The data field of the column whose cells are buttons; that column is never filtered or sorted.
const QString kRequestAndResponse = QStringLiteral("RequestAndResponse");
// Keys of the two sort pictures in m_imgMain, chosen by Setup->eSortOrder in ShowSortImage.
const QString kSortDesc = QStringLiteral("ImgSortDesc");
const QString kSortAsc = QStringLiteral("ImgSortAsc");

// The column that opens the memo window, found by its data field.
int ButtonColumn()
{
    // With the list DataFields returns, the match is at index 8. The match ignores letter case, so
    // it finds the field whatever its case.
    const QStringList& fields = frmTessarinMobileLog::DataFields();
    for (int col = 0; col < fields.size(); ++col)
        if (fields.at(col).compare(kRequestAndResponse, Qt::CaseInsensitive) == 0)
            return col;
    // Reached only if no field matches, so callers must be ready for -1.
    return -1;
}

// What a date box showed, as a message quotes it: a text longer than any date is cut short,
// with "…" where it was cut, so that the message shows whole and the cut is seen.
QString Quoted(const QString& typed)
{
    // Example: a 45-character text becomes its first 40 characters plus "…", 41 characters in all.
    constexpr int kLongest = 40;
    return typed.size() <= kLongest ? typed : typed.left(kLongest) + u'…';
}
}  // namespace

const QStringList& frmTessarinMobileLog::DataFields()
{
    // Nine fields, built once; their order is the column order shared by Headings, m_columnWidths
    // and FilterTerms.
    static const QStringList fields = {
        QStringLiteral("RequestID"), QStringLiteral("RequestDateTime"), QStringLiteral("Action"),
        QStringLiteral("MobileNo"),  QStringLiteral("UserID"),          QStringLiteral("FolderName"),
        QStringLiteral("IPAddress"), QStringLiteral("ResponseDateTime"), kRequestAndResponse,
    };
    return fields;
}

const QStringList& frmTessarinMobileLog::Headings()
{
    // One heading per entry of DataFields, in the same order, since SetHeaders labels the columns
    // by position.
    static const QStringList headings = {
        QStringLiteral("RequestID"),  QStringLiteral("Request DateTime"), QStringLiteral("Action"),
        QStringLiteral("Mobile No."), QStringLiteral("User ID"),          QStringLiteral("Folder Name"),
        QStringLiteral("IP Address"), QStringLiteral("Response DateTime"), QStringLiteral("Request & Response"),
    };
    return headings;
}

// --- load ----------------------------------------------------------------------------------

frmTessarinMobileLog::frmTessarinMobileLog(const Options& options, QWidget* parent) : QWidget(parent), m_options(options)
{
    // An empty programFolder falls back to the running program's folder; tests pass their own.
    if (m_options.programFolder.isEmpty())
        m_options.programFolder = QCoreApplication::applicationDirPath();
    if (m_options.lockFilePath.isEmpty())
        m_options.lockFilePath = platform::OneCopyLockPath(QStringLiteral("TessarinMobileLog"));
    // The window is active, and the rows take the keys, when the keyboard is in it: not before
    // the window manager has put it there, so that the text window and the boxes opened over it
    // give the keyboard back to it when they close, however soon.
    TakeActivationFromTheKeyboardFocus();
    // The controls must exist before Form_Load, because its refusals call CloseForm, and
    // Form_Unload uses m_tmrTimer and m_model.
    BuildControls();
    // A refused load leaves the window unloaded with exit code 1, and main checks this before
    // showing it.
    Form_Load();
}

frmTessarinMobileLog::~frmTessarinMobileLog()
{
    // Skipped when CloseForm already unloaded the window, so the lock and the settings object are
    // released only once.
    if (!m_unloaded)
        Form_Unload();
}

void frmTessarinMobileLog::BuildControls()
{
    setObjectName(QStringLiteral("frmTessarinMobileLog"));
    setWindowTitle(QStringLiteral("Tessarin Mobile SQL Log"));
    setFont(logviewer::WindowFont(9));

    auto* dateFrame = new QFrame(this);
    dateFrame->setFrameShape(QFrame::StyledPanel);
    auto* dates = new QHBoxLayout(dateFrame);
    const QString labels[2] = {QStringLiteral("Start Date : "), QStringLiteral("Last Date : ")};
    const QString dateTips[2] = {QStringLiteral("Enter Start Date from which you want to get Log Data."),
                                 QStringLiteral("Enter End Date Upto which you want to get Log Data.")};
    for (int i = 0; i < 2; ++i) {
        dates->addWidget(new QLabel(labels[i], dateFrame));
        // Each box's ValidateRequested is routed to TDBDate_ValidateDateRange with its own index,
        // which tells it which bound it holds.
        m_TDBDate[i] = new logviewer::LogDateEdit(dateFrame);
        m_TDBDate[i]->setObjectName(QStringLiteral("TDBDate%1").arg(i));
        m_TDBDate[i]->setToolTip(dateTips[i]);
        m_TDBDate[i]->setMinimumWidth(120);
        connect(m_TDBDate[i], &logviewer::LogDateEdit::ValidateRequested, this,
                [this, i](bool* cancel) { TDBDate_ValidateDateRange(i, cancel); });
        connect(m_TDBDate[i], &logviewer::LogDateEdit::NotADate, this, [this](const QString& typed) {
            // Boxes are skipped once the window is unloaded, so a late edit signal shows nothing
            // over a closing window.
            if (!m_unloaded)
                MsgBox::Show(this, Quoted(typed) + QStringLiteral(" is not a date. Type a date as dd/mm/yyyy or dd/mm/yy."),
                             MsgBox::vbExclamation, windowTitle());
        });
        connect(m_TDBDate[i], &logviewer::LogDateEdit::BeforeFirstDate, this, [this, i](const QString& typed) {
            // The first date is shown in the box's own display format, so the message matches what
            // the user sees.
            const QString first = m_TDBDate[i]->minimumDate().toString(m_TDBDate[i]->displayFormat());
            if (!m_unloaded)
                MsgBox::Show(this, QStringLiteral("%1 is before %2, the first date the box takes.").arg(Quoted(typed), first),
                             MsgBox::vbExclamation, windowTitle());
        });
        dates->addWidget(m_TDBDate[i]);
        dates->addSpacing(12);
    }

    const QString captions[3] = {QStringLiteral("Exit"), QStringLiteral("Get Log Data"), QStringLiteral("Open Log Folder")};
    const QString tips[3] = {QStringLiteral("Click to Exit from Application."),
                             QStringLiteral("Click to Get Log of Data data received and sent."),
                             QStringLiteral("Click to open Log Folder to view log files for details Log error if any.")};
    for (int i = 0; i < 3; ++i) {
        // Each button's click calls cmdCommand_Click with its array index: 0 is Exit, 1 loads the
        // log, 2 opens the log folder.
        m_cmdCommand[i] = new QPushButton(captions[i], this);
        m_cmdCommand[i]->setObjectName(QStringLiteral("cmdCommand%1").arg(i));
        m_cmdCommand[i]->setToolTip(tips[i]);
        PressedByEnter(m_cmdCommand[i]);
        connect(m_cmdCommand[i], &QPushButton::clicked, this, [this, i] { cmdCommand_Click(i); });
    }
    // Exit closes the window whatever the date boxes hold.
    logviewer::LogDateEdit::SetCausesValidation(m_cmdCommand[0], false);
    // Buttons 1 and 2 sit beside the dates; Exit is added to the bottom row further down.
    dates->addWidget(m_cmdCommand[1]);
    dates->addWidget(m_cmdCommand[2]);
    dates->addStretch();

    auto* gridFrame = new QFrame(this);
    gridFrame->setFrameShape(QFrame::StyledPanel);
    auto* gridLayout = new QVBoxLayout(gridFrame);
    m_grid = new QTableView(gridFrame);
    m_grid->setObjectName(QStringLiteral("TDBGrid0"));
    // The filter bar takes the place of the horizontal header, so header clicks and filter edits
    // both arrive from it.
    m_filterBar = new logviewer::FilterHeader(m_grid);
    m_filterBar->setObjectName(QStringLiteral("TDBGrid0FilterBar"));
    m_grid->setHorizontalHeader(m_filterBar);
    m_model = new logviewer::LogGridModel(this);
    m_model->SetHeaders(Headings());
    m_grid->setModel(m_model);
    // The view never sorts itself; header clicks go to Setup->Sort through TDBGrid_SortByColumn.
    m_grid->setSortingEnabled(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the rows for the next control, as it leaves any other; the arrows, Home, End
    // and the page keys move among the cells.
    m_grid->setTabKeyNavigation(false);
    // The filter lets eventFilter turn Space or Enter on a button cell into a click.
    m_grid->installEventFilter(this);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_filterBar->setSectionResizeMode(QHeaderView::Interactive);
    m_filterBar->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int buttonColumn = ButtonColumn();
    // Every column gets a filter cell except the button column, which is passed as the one to
    // leave out.
    m_filterBar->SetFilterColumns(static_cast<int>(DataFields().size()), {buttonColumn});
    m_grid->setItemDelegateForColumn(buttonColumn, new logviewer::ButtonDelegate(m_grid));
    // One starting width per column, in DataFields order; Setup_RebindGrid keeps these current.
    m_columnWidths = {80, 150, 130, 110, 90, 130, 120, 150, 140};
    for (int col = 0; col < m_columnWidths.size(); ++col)
        m_grid->setColumnWidth(col, m_columnWidths.at(col));
    // The filter cells must follow the columns as the rows scroll sideways.
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_filterBar, &logviewer::FilterHeader::AdjustPositions);
    connect(m_filterBar, &QHeaderView::sectionClicked, this, [this](int col) { TDBGrid_SortByColumn(0, col); });
    connect(m_filterBar, &logviewer::FilterHeader::FilterChanged, this, [this](int col) {
        SetCurrentColumn(col);
        // Each edit restarts the 500 ms timer, so the filter runs once the typing pauses.
        TDBGrid_RestartFilterTimer(0);
    });
    connect(m_filterBar, &logviewer::FilterHeader::FilterFocused, this, [this](int col) { SetCurrentColumn(col); });
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Set before the call so tmrTimer_Timer and SetCurrentColumn know the column; clicks
        // outside the button column go no further.
        m_currentColumn = index.column();
        TDBGrid_ShowRequestAndResponse(0, index.column());
    });
    gridLayout->addWidget(m_grid);

    m_tmrTimer = new QTimer(this);
    m_tmrTimer->setObjectName(QStringLiteral("tmrTimer"));
    // The timer is not started here; TDBGrid_RestartFilterTimer starts it, and tmrTimer_Timer
    // stops it on each run.
    m_tmrTimer->setInterval(500);
    connect(m_tmrTimer, &QTimer::timeout, this, &frmTessarinMobileLog::tmrTimer_Timer);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_cmdCommand[0]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dateFrame);
    layout->addWidget(gridFrame, 1);
    layout->addLayout(bottom);
    resize(1180, 600);
}

logviewer::LogDateEdit* frmTessarinMobileLog::TDBDate(int index) const
{
    // Indexes outside 0..1 give nullptr, not an out-of-range read.
    return index >= 0 && index < 2 ? m_TDBDate[index] : nullptr;
}

QPushButton* frmTessarinMobileLog::Command(int index) const
{
    return index >= 0 && index < 3 ? m_cmdCommand[index] : nullptr;
}

void frmTessarinMobileLog::Form_Load()
{
    // Setup's three signals are connected before anything can make it emit: its messages, its
    // failure lines and the grid rebind.
    Setup = std::make_unique<clsSetup>(m_options.programFolder);
    connect(Setup.get(), &clsSetup::Message, this, &frmTessarinMobileLog::Setup_Message);
    connect(Setup.get(), &clsSetup::ShowEvents, this, &frmTessarinMobileLog::Setup_ShowEvents);
    connect(Setup.get(), &clsSetup::RebindGrid, this, &frmTessarinMobileLog::Setup_RebindGrid);

    // One running copy per account, whatever its folder. A lock that cannot be made, or a place
    // that is not the account's own, is no running copy, and is not called one.
    QString refusal;
    bool running = false;
    // On refusal, running tells another live copy (exclamation box) from a lock that could not be
    // made (critical box).
    m_instanceLock = platform::TakeOneCopyLock(QStringLiteral("Tessarin Mobile Log"), m_options.lockFilePath, &refusal, &running);
    if (!m_instanceLock) {
        MsgBox::Show(this, refusal, running ? MsgBox::vbExclamation : MsgBox::vbCritical, windowTitle());
        // Exit code 1 marks a refused start-up; main returns it without showing the window.
        CloseForm(1);
        return;
    }

    const QString literal = QStringLiteral("CALDERWICK/Corvantis");
    // Backslashes become slashes, and the tail is compared in upper case, so a folder of any
    // letter case and either separator style passes.
    const QString folder = QDir::fromNativeSeparators(m_options.programFolder);
    if (folder.right(literal.size()).toUpper() != literal.toUpper()) {
        MsgBox::Show(this, QStringLiteral("Application must be in CALDERWICK\\Corvantis Folder."), MsgBox::vbExclamation,
                     QString());
        CloseForm(1);
        return;
    }
    // Activation still has to run; m_started becomes true only when Form_Activate succeeds.
    m_started = false;
}

// --- activation ----------------------------------------------------------------------------

void frmTessarinMobileLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Form_Activate is queued so it runs after the show is complete, inside the event loop. The
    // guards stop later shows from running it again.
    if (!m_started && !m_activating && !m_unloaded)
        QMetaObject::invokeMethod(this, &frmTessarinMobileLog::Form_Activate, Qt::QueuedConnection);
}

void frmTessarinMobileLog::Form_Activate()
{
    // Message boxes in the start-up run nested event loops, and a show during one of them must not
    // start a second activation.
    if (m_started || m_activating || m_unloaded)
        return;
    m_activating = true;
    bool ok = false;
    try {
        // Example: "1.1.2" gives " (1.1.2)"; a value of "2.5" gives " (2.5.0)", since a missing
        // part reads as 0.
        const QStringList parts = QStringLiteral(LODREVIN_VERSION).split(QLatin1Char('.'));
        const QString version = QStringLiteral("%1.%2.%3")
                                    .arg(parts.value(0).toInt())
                                    .arg(parts.value(1).toInt())
                                    .arg(parts.value(2).toInt());
        // A repeated activation, after one that threw, does not add the version twice.
        if (!windowTitle().endsWith(QStringLiteral(" (") + version + QLatin1Char(')')))
            setWindowTitle(windowTitle() + QStringLiteral(" (") + version + QLatin1Char(')'));
        // Each step is checked for m_unloaded as well as for failure, since a stop signal can
        // unload the window while one of its boxes is open.
        if (!Setup->GetSettings() || m_unloaded) {
            CloseForm(1);
        } else if (!Setup->GetCompanyList() || m_unloaded) {
            CloseForm(1);
        } else if (!Setup->CheckLogData() || m_unloaded) {
            CloseForm(1);
        } else {
            const QDate today = platform::Clock::Today();
            // Both bounds start at today, so the first load covers one day.
            m_TDBDate[0]->setDate(today);
            m_TDBDate[1]->setDate(today);
            Setup_RebindGrid();
            m_started = true;
            ok = true;
        }
    } catch (const RuntimeError& e) {
        ShowRuntimeError(e.Number(), e.Description());
    } catch (const std::exception& e) {
        ShowRuntimeError(0, QString::fromLocal8Bit(e.what()));
    }
    m_activating = false;
    // Reports success only if the window was not unloaded during the start-up.
    emit StartupFinished(ok && !m_unloaded);
}

// --- closing -------------------------------------------------------------------------------

void frmTessarinMobileLog::closeEvent(QCloseEvent* event)
{
    // After Exit or a refusal the window is already unloaded, and CloseForm then keeps the earlier
    // exit code.
    CloseForm(0);
    event->accept();
}

void frmTessarinMobileLog::CloseFromOutside()
{
    if (m_unloaded)
        return;
    // The settings object goes with the close, so nothing that runs an event loop of its own
    // (a box, the memo window) may still be under way: it is closed first, as by its Esc key,
    // and the close follows once its loop has returned to its caller.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // The retry runs every 10 ms until no modal window is left, then closes as Exit does.
        QTimer::singleShot(10, this, &frmTessarinMobileLog::CloseFromOutside);
        return;
    }
    CloseForm(0);
}

void frmTessarinMobileLog::CloseForm(int exitCode)
{
    if (m_unloaded)
        return;
    // Steps run in a fixed order: the code is stored first so Unloaded carries it, and the unload
    // comes before hide and the signal.
    m_exitCode = exitCode;
    Form_Unload();
    hide();
    emit Unloaded(m_exitCode);
}

void frmTessarinMobileLog::Form_Unload()
{
    // Set first, so handlers reached during the later steps see the window as gone.
    m_unloaded = true;
    m_tmrTimer->stop();
    // The model is detached before Setup goes, since it points at Setup->xLogData.
    m_model->SetTable(nullptr);
    if (Setup)
        Setup->disconnect(this);
    Setup.reset();
    m_instanceLock.reset();
}

// --- boxes ---------------------------------------------------------------------------------

void frmTessarinMobileLog::ShowRuntimeError(long number, const QString& description)
{
    // Example: number 9 with "Subscript out of range" shows "9 - Subscript out of range".
    MsgBox::Show(this, QString::number(number) + QStringLiteral(" - ") + description, MsgBox::vbCritical, windowTitle());
}

void frmTessarinMobileLog::ShowFailure(const QString& text)
{
    MsgBox::Show(this, text, MsgBox::vbCritical, windowTitle());
}

void frmTessarinMobileLog::Setup_Message(const QString&, const QString&, qint32, const QString& pMsgDescription,
                                         qint32 pMsgButton, qint32 pCancelButton, bool* pCancel, bool)
{
    const int answer = MsgBox::Show(this, pMsgDescription, pMsgButton, windowTitle());
    if (pCancel)
        *pCancel = answer == pCancelButton;
}

void frmTessarinMobileLog::Setup_ShowEvents(const QString& pText)
{
    // Status lines have no place in this window; only a failure of the read under way is kept,
    // to be shown once the read has ended.
    if (m_reading && m_readFailure.isEmpty())
        m_readFailure = pText;
}

// --- commands ------------------------------------------------------------------------------

void frmTessarinMobileLog::cmdCommand_Click(int Index)
{
    // Any index outside the three buttons is ignored, as is any click after unloading.
    if (m_unloaded || Index < 0 || Index >= static_cast<int>(std::size(m_cmdCommand)))
        return;
    // While a date box refuses its date, a click that reached a button all the same does
    // nothing (Exit, which asks no date box, goes on).
    if (logviewer::LogDateEdit::CausesValidation(m_cmdCommand[Index]) &&
        (m_TDBDate[0]->Refuses() || m_TDBDate[1]->Refuses()))
        return;
    switch (Index) {
    case 0: CloseForm(0); break;
    case 1: LoadLogData(); break;
    case 2: OpenLogFolder(); break;
    default: break;
    }
}

void frmTessarinMobileLog::LoadLogData()
{
    ClearFilterText();
    // Clearing the cells can fire FilterChanged and so restart the timer; stopping it here keeps
    // that run from happening.
    m_tmrTimer->stop();  // the cleared bar needs no filter run
    m_readFailure.clear();
    // While m_reading is true, Setup_ShowEvents keeps the first failure line, and it is shown
    // after GetLogData returns.
    m_reading = true;
    Setup->GetLogData(m_TDBDate[0]->date(), m_TDBDate[1]->date());
    m_reading = false;
    if (!m_readFailure.isEmpty())
        ShowFailure(m_readFailure);
}

void frmTessarinMobileLog::OpenLogFolder()
{
    // The folder opened is LogFiles under the program folder; if the desktop cannot open it, a box
    // names it in native form.
    const QString folder = QDir(m_options.programFolder).filePath(QStringLiteral("LogFiles"));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        MsgBox::Show(this, QStringLiteral("Unable to open folder ") + QDir::toNativeSeparators(folder) + QLatin1Char('.'),
                     MsgBox::vbExclamation, windowTitle());
}

void frmTessarinMobileLog::TDBDate_ValidateDateRange(int Index, bool* Cancel)
{
    // Cancel is only ever set to true here, so the caller's starting value stands for dates that
    // pass. Example: with today 10 March, a start of 12 March is refused; with start 5 and last 3,
    // the start is refused when its box validates, the last date when its box does.
    const QDate today = platform::Clock::Today();
    const QDate start = m_TDBDate[0]->date();
    const QDate last = m_TDBDate[1]->date();
    if (Index == 0) {
        if (start > today || start > last)
            *Cancel = true;
    } else if (Index == 1) {
        if (last > today || last < start)
            *Cancel = true;
    }
}

// --- keyboard ------------------------------------------------------------------------------

bool frmTessarinMobileLog::focusNextPrevChild(bool next)
{
    // Tab goes round the controls in the order they stand on screen: the dates and the two
    // buttons beside them, the filter bar (entered at its first cell going forward, its last
    // going back; the bar moves between its own cells), the rows, and Exit at the bottom.
    QWidget* focus = QApplication::focusWidget();
    // The stops are in screen order; Exit is last, so Shift+Tab from the start date wraps round to
    // it.
    QWidget* const stops[] = {m_TDBDate[0], m_TDBDate[1], m_cmdCommand[1], m_cmdCommand[2], m_filterBar, m_grid,
                              m_cmdCommand[0]};
    const int count = static_cast<int>(std::size(stops));
    int at = -1;
    // The bar lies inside the rows' view, and comes first in the list: it is asked first.
    for (int i = 0; i < count && focus; ++i) {
        if (stops[i] == focus || stops[i]->isAncestorOf(focus)) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    // Example: focus in the rows (index 5) going forward reaches Exit (index 6); from the start
    // date going back, (0 + 7 - 1) % 7 also gives Exit. Stops that are hidden or disabled are
    // skipped.
    for (int step = 1; step < count; ++step) {
        QWidget* to = stops[(at + (next ? step : count - step)) % count];
        if (to == m_filterBar) {
            // The first cell on show going forward, the last going back.
            QLineEdit* cell = nullptr;
            // Cells are visited in on-screen order through logicalIndex. Going forward the loop
            // stops at the first usable cell; going back it runs on and keeps the last one.
            for (int v = 0; v < m_filterBar->count() && !(cell && next); ++v) {
                QLineEdit* shown = m_filterBar->Cell(m_filterBar->logicalIndex(v));
                if (shown && shown->isVisibleTo(this) && shown->isEnabled())
                    cell = shown;
            }
            // With no usable cell, to is null and the bar is skipped like a disabled stop.
            to = cell;
        }
        if (!to || !to->isEnabled() || !to->isVisibleTo(this))
            continue;
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // When no stop can take the focus, it stays where it is, and the key is still counted as
    // handled.
    return true;
}

bool frmTessarinMobileLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        // Space or Enter on a row's button does what a click on it does.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool press = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const QModelIndex current = m_grid->currentIndex();
        // Any modifier other than the keypad one lets the key through, so Shift+Space and similar
        // keys keep their usual meaning.
        if (press && !(key->modifiers() & ~Qt::KeypadModifier) && current.isValid() &&
            current.column() == ButtonColumn()) {
            m_currentColumn = current.column();
            TDBGrid_ShowRequestAndResponse(0, current.column());
            // Returning true keeps the view from also acting on the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- grid ----------------------------------------------------------------------------------

void frmTessarinMobileLog::TDBGrid_ShowRequestAndResponse(int, int ColIndex)
{
    // Only the button column shows text; a click in any other column ends here.
    if (ColIndex < 0 || ColIndex >= DataFields().size() || DataFields().at(ColIndex) != kRequestAndResponse)
        return;
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    // The request ID comes from column 0 of the current row; a value that is not a number reads as
    // 0.
    const qint32 requestID = m_model->data(m_model->index(current.row(), 0), Qt::EditRole).toInt();
    m_readFailure.clear();
    m_reading = true;
    const QString text = Setup->GetRequestAndResponse(requestID);
    m_reading = false;
    if (!m_readFailure.isEmpty()) {
        ShowFailure(m_readFailure);
        return;
    }
    // An empty answer with no reported failure means the ID was not found.
    if (text.isEmpty()) {
        ShowFailure(QStringLiteral("Request ID ") + QString::number(requestID) + QStringLiteral(" is not in the log."));
        return;
    }
    frmMemo memo;
    memo.GetMemo(text, QStringLiteral("Request and Response Text"), false, false);
}

void frmTessarinMobileLog::TDBGrid_SortByColumn(int, int ColIndex)
{
    try {
        // Out-of-range columns and the button column are ignored, so neither reaches Setup->Sort.
        if (ColIndex < 0 || ColIndex > m_model->columnCount() - 1)
            return;
        if (DataFields().value(ColIndex).compare(kRequestAndResponse, Qt::CaseInsensitive) == 0)
            return;
        qint16 col = static_cast<qint16>(ColIndex);
        Setup->Sort(col);
    } catch (const RuntimeError& e) {
        ShowRuntimeError(e.Number(), e.Description());
    }
}

void frmTessarinMobileLog::TDBGrid_RestartFilterTimer(int)
{
    // Stopping then starting restarts the 500 ms count. Example: keys typed 300 ms apart give a
    // single filter run, 500 ms after the last key.
    m_tmrTimer->stop();
    m_tmrTimer->start();
}

QStringList frmTessarinMobileLog::FilterTerms() const
{
    QStringList terms;
    // The button column always gives an empty term, so the list has one term per column, nine in
    // all.
    for (int col = 0; col < DataFields().size(); ++col)
        terms << (DataFields().at(col).compare(kRequestAndResponse, Qt::CaseInsensitive) == 0 ? QString()
                                                                                               : m_filterBar->Text(col));
    return terms;
}

QString frmTessarinMobileLog::LogViewerFilterText() const
{
    const QStringList terms = FilterTerms();
    for (const QString& term : terms)
        if (!term.isEmpty())
            return terms.join(QLatin1Char('|'));
    return QString();
}

void frmTessarinMobileLog::tmrTimer_Timer()
{
    try {
        m_tmrTimer->stop();
        const QStringList terms = FilterTerms();
        const bool any = std::any_of(terms.begin(), terms.end(), [](const QString& t) { return !t.isEmpty(); });
        // If the filter causes a rebind, ShowSortImage moves m_currentColumn to the sort column;
        // the saved value puts it back afterwards.
        const int remembered = m_currentColumn;
        // Typing goes on in the filter cell; a user who has left the filter bar meanwhile
        // (Tab into the rows, a click elsewhere) keeps the focus where it went.
        const bool typing = m_filterBar->isAncestorOf(QApplication::focusWidget());
        // The terms go over one per column, so that a "|" typed into a cell stays in that cell.
        Setup->SetFilter(any ? terms : QStringList());
        SetCurrentColumn(remembered);
        if (QLineEdit* cell = m_filterBar->Cell(remembered)) {
            // Focus is returned to the cell only if the user was still in the filter bar when the
            // timer fired.
            if (typing && !cell->hasFocus())
                cell->setFocus(Qt::OtherFocusReason);
        }
    } catch (const RuntimeError& e) {
        ShowRuntimeError(e.Number(), e.Description());
    }
}

void frmTessarinMobileLog::ClearFilterText()
{
    try {
        for (int col = 0; col < DataFields().size(); ++col)
            m_filterBar->ClearText(col);
    } catch (const RuntimeError& e) {
        ShowRuntimeError(e.Number(), e.Description());
    }
}

void frmTessarinMobileLog::SetCurrentColumn(int col)
{
    m_currentColumn = col;
    // With no rows the column is only remembered, since there is no cell to select.
    if (m_model->rowCount() == 0)
        return;
    // With no current row (row -1), the first row is used.
    const int row = std::max(0, m_grid->currentIndex().row());
    m_grid->setCurrentIndex(m_model->index(row, col));
}

int frmTessarinMobileLog::PictureWidth() const
{
    // The descending picture's width is the amount ShowSortImage adds to a column and
    // ClearSortImage takes away, whichever picture is shown.
    return m_imgMain.Width(kSortDesc);
}

int frmTessarinMobileLog::PictureColumn() const
{
    for (int col = 0; col < m_model->columnCount(); ++col)
        if (m_model->HasHeadingPicture(col))
            return col;
    return -1;
}

// Runs at start-up and whenever Setup emits RebindGrid.
void frmTessarinMobileLog::Setup_RebindGrid()
{
    if (!Setup)
        return;
    // The grid keeps its column layout across the rebind.
    for (int col = 0; col < m_columnWidths.size(); ++col)
        if (m_filterBar->count() > col)
            m_columnWidths[col] = m_grid->columnWidth(col);
    m_model->SetTable(&Setup->xLogData);
    for (int col = 0; col < m_columnWidths.size(); ++col)
        m_grid->setColumnWidth(col, m_columnWidths.at(col));
    // The picture is cleared before it is shown, so it moves to the current sort column and its
    // order, and at most one heading carries it.
    ClearSortImage();
    ShowSortImage();
    m_filterBar->AdjustPositions();
}

void frmTessarinMobileLog::ClearSortImage()
{
    try {
        const int col = PictureColumn();
        if (col < 0)
            return;
        // This undoes the width ShowSortImage added: with picture width w, a column of 130 grows
        // to 130 + w while pictured and goes back to 130.
        m_grid->setColumnWidth(col, m_grid->columnWidth(col) - m_imgMain.Width(kSortDesc));
        m_model->SetHeadingPicture(col, QIcon());
        m_pictureKey.clear();
    } catch (const RuntimeError& e) {
        ShowRuntimeError(e.Number(), e.Description());
    }
}

void frmTessarinMobileLog::ShowSortImage()
{
    try {
        // A sort column outside the model raises error 9 here, and it is shown as a box rather
        // than passed on.
        const int col = Setup->nSortColumnNo;
        if (col < 0 || col >= m_model->columnCount())
            throw RuntimeError(9, QStringLiteral("Subscript out of range"), QStringLiteral("ShowSortImage"));
        // The width is added only when the heading has no picture yet, so calling this again does
        // not widen the column again.
        if (!m_model->HasHeadingPicture(col))
            m_grid->setColumnWidth(col, m_grid->columnWidth(col) + m_imgMain.Width(kSortDesc));
        // Order 0 takes the ascending picture; any other value takes the descending one.
        m_pictureKey = Setup->eSortOrder == 0 ? kSortAsc : kSortDesc;
        m_model->SetHeadingPicture(col, m_imgMain.Picture(m_pictureKey));
        SetCurrentColumn(col);
    } catch (const RuntimeError& e) {
        ShowRuntimeError(e.Number(), e.Description());
    }
}
