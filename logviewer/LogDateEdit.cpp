#include "LogDateEdit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace logviewer {

namespace {
const char* const kCausesValidation = "causesValidation";
const QString kFormat = QStringLiteral("dd/MM/yyyy");
// The format's places as the text box's input mask: digits are typed over the "_", and the
// slashes keep their places. Each place takes a digit or stays blank ("0", not "9", which would
// have a digit in every place), so that a text put back into the mask keeps its blanks where
// they stand: "12/_3/2024" stays as it is rather than becoming "12/3_/2024".
const QString kMask = QStringLiteral("00/00/0000;_");
// What an empty box shows: the places of the parts, none typed.
const QString kEmptyMask = QStringLiteral("__/__/____");
// The range a date spin box gives by default, kept so that the same dates are taken.
const QDate kMinimumDate(1752, 9, 14);
const QDate kMaximumDate(9999, 12, 31);

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsSeparator(QChar c)
{
    return QStringLiteral("/-.").contains(c);
}

bool IsStepKey(const QKeyEvent* event)
{
    const int key = event->key();
    return !(event->modifiers() & Qt::AltModifier) &&
           (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown);
}

// F4 and Alt+Down (or Alt+Up) open the calendar, as they open any drop-down.
bool IsCalendarKey(const QKeyEvent* event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    return (event->key() == Qt::Key_F4 && !(event->modifiers() & ~Qt::KeypadModifier)) ||
           (alt && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up));
}

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The keys with which a text box removes the selection, or text before or after the caret.
bool IsRemovingKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
           event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine);
}

bool IsRedoKey(const QKeyEvent* event)
{
    // Ctrl+Y too, as on Windows, where the platform's own key is another.
    return event->matches(QKeySequence::Redo) ||
           (event->key() == Qt::Key_Y && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier);
}

// The date a text gives as dd/mm/yyyy, dd/mm/yy (20yy), ddmmyyyy or ddmmyy; day and month may
// have one digit where separators ("/", "-" or ".") stand between them. A text in the box's mask
// gives a date the same way when each part's digits stand at its start, its places after them
// blank ("5_/1_/26__" is 5/1/26). Invalid when the text is none of these or names no day.
QDate ParseTyped(QString text)
{
    static const QRegularExpression masked(QStringLiteral("^(\\d\\d|\\d_)/(\\d\\d|\\d_)/(\\d{4}|\\d\\d__)$"));
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    if (text.contains(u'_')) {
        if (!masked.match(text).hasMatch())
            return {};
        text.remove(u'_');
    }
    QRegularExpressionMatch match = separated.match(text);
    if (!match.hasMatch())
        match = digits.match(text);
    if (!match.hasMatch())
        return {};
    int year = match.captured(3).toInt();
    if (match.captured(3).size() == 2)
        year += 2000;
    return QDate(year, match.captured(2).toInt(), match.captured(1).toInt());
}

// The drop-down calendar's window. A press on the box's arrow while it is open closes it and
// goes no further, so that the same press does not open it again.
class CalendarPopup : public QWidget {
public:
    explicit CalendarPopup(QWidget* parent) : QWidget(parent, Qt::Popup)
    {
        setAttribute(Qt::WA_WindowPropagation);
    }
    std::function<bool(const QPoint&)> onArrow;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (onArrow && onArrow(event->globalPosition().toPoint()))
            setAttribute(Qt::WA_NoMouseReplay);
        QWidget::mousePressEvent(event);
    }
};

}  // namespace

LogDateEdit::LogDateEdit(QWidget* parent) : QWidget(parent), m_date(2000, 1, 1)
{
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    // The box holds the focus and hands the text box the keys that are not the box's own.
    m_edit->setFocusProxy(this);
    m_edit->setFocusPolicy(Qt::StrongFocus);
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);  // the box's own menu
    m_edit->setAcceptDrops(false);
    m_edit->setInputMask(kMask);
    // A whole date typed over the box and emptied again shows the places of the parts, until
    // its next edit puts it back into the mask.
    m_edit->setPlaceholderText(kEmptyMask);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, &LogDateEdit::Edited);
    // The wheel gives no focus: turned over a box that lacks it, it would change the date with
    // no check, while another box keeps the focus.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    ShowDate(m_date);
}

void LogDateEdit::SetCausesValidation(QWidget* control, bool causes)
{
    control->setProperty(kCausesValidation, causes);
}

bool LogDateEdit::CausesValidation(const QWidget* control)
{
    const QVariant value = control->property(kCausesValidation);
    return !value.isValid() || value.toBool();
}

void LogDateEdit::setDate(const QDate& date)
{
    if (!date.isValid())
        return;
    m_entry = false;
    ShowDate(std::clamp(date, minimumDate(), maximumDate()));
}

QString LogDateEdit::text() const
{
    const QString shown = m_edit->displayText();
    return shown.isEmpty() ? kEmptyMask : shown;
}

QString LogDateEdit::displayFormat() const
{
    return kFormat;
}

QDate LogDateEdit::minimumDate() const
{
    return kMinimumDate;
}

QDate LogDateEdit::maximumDate() const
{
    return kMaximumDate;
}

void LogDateEdit::setSelectedSection(QDateTimeEdit::Section section)
{
    if (section == QDateTimeEdit::DaySection)
        SelectPart(0);
    else if (section == QDateTimeEdit::MonthSection)
        SelectPart(1);
    else if (section == QDateTimeEdit::YearSection)
        SelectPart(2);
}

void LogDateEdit::InitComboOption(QStyleOptionComboBox* option) const
{
    // Drawn as a drop-down with an editable field, as a date box with a calendar is.
    option->initFrom(this);
    option->editable = true;
    option->frame = true;
    option->subControls = QStyle::SC_All;
    if (m_popup && m_popup->isVisible()) {
        option->state |= QStyle::State_On | QStyle::State_Sunken;
        option->activeSubControls = QStyle::SC_ComboBoxArrow;
    }
}

QRect LogDateEdit::ArrowRect() const
{
    QStyleOptionComboBox option;
    InitComboOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
}

QSize LogDateEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int width = std::max(metrics.horizontalAdvance(minimumDate().toString(kFormat) + u' '),
                               metrics.horizontalAdvance(maximumDate().toString(kFormat) + u' ')) +
                      2;  // room for the caret
    // Measured as a date spin box with a calendar measures itself, so that the window keeps
    // its layout.
    QStyleOptionSpinBox option;
    option.initFrom(this);
    option.frame = true;
    option.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField | QStyle::SC_ComboBoxArrow;
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(width, m_edit->sizeHint().height()), this);
}

QSize LogDateEdit::minimumSizeHint() const
{
    return sizeHint();
}

void LogDateEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);  // the size hint asked again
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        PlaceEdit();
}

void LogDateEdit::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    InitComboOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
}

void LogDateEdit::resizeEvent(QResizeEvent*)
{
    PlaceEdit();
}

void LogDateEdit::PlaceEdit()
{
    QStyleOptionComboBox option;
    InitComboOption(&option);
    m_edit->setGeometry(style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}

QDate LogDateEdit::DateOf(const QString& text)
{
    const QDate date = ParseTyped(text);
    return date.isValid() && date >= kMinimumDate && date <= kMaximumDate ? date : QDate();
}

void LogDateEdit::ShowDate(const QDate& date)
{
    m_date = date;
    const bool whole = !Masked();
    PutInMask(date.toString(kFormat));
    // The part or the caret stays where it was; after a whole date typed over the box, at its
    // end, where the typing ended.
    if (whole)
        m_edit->end(false);
    m_typedAt = -1;
}

void LogDateEdit::PutInMask(const QString& text)
{
    const bool selected = m_edit->hasSelectedText();
    const int start = selected ? m_edit->selectionStart() : m_edit->cursorPosition();
    const int length = m_edit->selectionLength();
    const QSignalBlocker blocker(m_edit);
    if (!InMask())
        m_edit->setInputMask(kMask);
    m_edit->setText(text);
    if (selected)
        m_edit->setSelection(start, length);
    else
        m_edit->setCursorPosition(start);
}

bool LogDateEdit::InMask() const
{
    return !m_edit->inputMask().isEmpty();
}

bool LogDateEdit::Masked() const
{
    // Worked out from what the box shows: out of the mask, a text in the mask's shape (the text
    // the mask was left with, a whole date taken back to it, or typed with its slashes) is typed
    // as the mask, and so is an emptied one, which shows the mask's places.
    static const QRegularExpression shape(QStringLiteral("^[0-9_]{2}/[0-9_]{2}/[0-9_]{4}$"));
    return InMask() || m_edit->text().isEmpty() || shape.match(m_edit->text()).hasMatch();
}

void LogDateEdit::Remask()
{
    // Put back only now, at the next edit: a text box's undo history ends when its mask
    // changes, and an undo is made again with redo until then.
    if (!InMask() && Masked())
        PutInMask(text());
}

bool LogDateEdit::AllSelected() const
{
    return m_edit->hasSelectedText() && m_edit->selectionLength() == m_edit->displayText().size();
}

int LogDateEdit::CurrentPart() const
{
    return PartAt(m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition());
}

void LogDateEdit::SelectPart(int part)
{
    part = std::clamp(part, 0, 2);
    m_edit->setSelection(PartStart(part), PartWidth(part));
    m_typedAt = -1;
}

QDate LogDateEdit::Stepped(int part, int steps) const
{
    // Each part stays within its own range, as the parts of a date spin box do: the day within
    // its month, the month within the year; the day is cut to the length of a new month.
    int day = m_date.day();
    int month = m_date.month();
    int year = m_date.year();
    if (part == 0) {
        day = std::clamp(day + steps, 1, m_date.daysInMonth());
    } else {
        if (part == 1)
            month = std::clamp(month + steps, 1, 12);
        else
            year = std::clamp(year + steps, minimumDate().year(), maximumDate().year());
        day = std::min(day, QDate(year, month, 1).daysInMonth());
    }
    return std::clamp(QDate(year, month, day), minimumDate(), maximumDate());
}

bool LogDateEdit::GivesDate() const
{
    return !m_entry || DateOf(text()).isValid();
}

int LogDateEdit::PartStepped() const
{
    // A whole date typed over the box ends its entry with the caret at its end.
    return Masked() ? CurrentPart() : 2;
}

void LogDateEdit::StepBy(int steps)
{
    const int part = PartStepped();
    EndTyping(true);
    ShowDate(Stepped(part, steps));
    SelectPart(part);
}

void LogDateEdit::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->matches(QKeySequence::Cancel)) {
        // Escape gives up the entry: the box shows its date again.
        if (m_entry)
            EndTyping(false);
        else
            event->ignore();
        return;
    }
    if (IsEnter(event)) {
        // Enter ends the entry: the date it gives is taken, the date stands selected and Enter
        // goes on to the window; or the entry is refused and said.
        if (EndTyping(true)) {
            m_edit->selectAll();
            event->ignore();
        }
        return;
    }
    if (IsCalendarKey(event)) {
        OpenCalendar();
        return;
    }
    if (IsStepKey(event)) {
        // They work on a date: on the entry's where it gives one, else they wait for one.
        if (GivesDate()) {
            const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
            const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
            StepBy((up ? 1 : -1) * (page ? 10 : 1));
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        RemoveSelected(true);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    if (event->matches(QKeySequence::Undo) || IsRedoKey(event)) {
        Undo(IsRedoKey(event));
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(modifiers & Qt::ControlModifier)) {
        // A character typed; with Alt (or Meta) the key is a command, not for the text.
        if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
            event->ignore();
        else
            TypeText(typed);
        return;
    }
    const bool right = event->key() == Qt::Key_Right;
    if (Masked() && modifiers == Qt::NoModifier && (right || event->key() == Qt::Key_Left)) {
        // Left and Right go to the part before or after the one with the caret, and select it.
        SelectPart(CurrentPart() + (right ? 1 : -1));
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->ignore();  // for the window
        return;
    }
    // The rest is the text box's own: the caret and the selection moved, the text copied, text
    // removed. Handed to it directly: a key it does not take goes on from the box to the
    // window, as any key the box leaves.
    const bool removing = IsRemovingKey(event);
    if (removing)
        Remask();
    const QString before = m_edit->displayText();
    static_cast<QObject*>(m_edit)->event(event);
    if (m_edit->displayText() != before) {
        // Text removed: the digits typed next land where it was.
        m_typedAt = m_edit->cursorPosition();
    } else if (event->isAccepted() && !removing && !event->matches(QKeySequence::Copy)) {
        // The caret or the selection put somewhere (Home, End, Shift with the arrows), even
        // where it already stood: the part is typed anew.
        m_typedAt = -1;
    }
    // A key that changed nothing leaves the next digit to do what it would have done: Delete or
    // BackSpace with nothing to remove, a copy, a key the text box does not take (a modifier
    // pressed alone, such as the Alt of the window manager's Alt+Tab, which comes to the window
    // before the window manager takes the keys).
}

void LogDateEdit::BeginWhole()
{
    if (!InMask() || !AllSelected())
        return;
    const QString shown = m_edit->displayText();
    const QSignalBlocker blocker(m_edit);
    m_edit->setInputMask(QString());
    m_edit->setText(shown);
    m_edit->selectAll();
}

void LogDateEdit::Type(QChar c)
{
    if (!IsDigit(c) && !IsSeparator(c))
        return;  // no other character is typed into the box
    Remask();
    BeginWhole();  // a whole date typed over the box
    if (!InMask()) {
        m_edit->insert(QString(c));
        m_typedAt = m_edit->cursorPosition();
        return;
    }
    if (IsSeparator(c)) {
        // A separator ends the part with the caret and goes on to the next, as the mask's slash
        // does; at a part just reached, or a selected one, it has nothing to end.
        if (!m_edit->hasSelectedText())
            m_edit->insert(QStringLiteral("/"));
        m_typedAt = -1;
        return;
    }
    // A part reached otherwise than by typing in it is typed anew, from its start.
    if (!m_edit->hasSelectedText() && m_edit->cursorPosition() != m_typedAt)
        SelectPart(CurrentPart());
    const int at = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    const int part = PartAt(at);
    // A day from 4 or a month from 2 typed into an empty part can take no second digit: it is
    // written with its 0, and the caret goes on to the next part.
    const bool alone = part < 2 && at == PartStart(part) &&
                       (m_edit->selectionEnd() > at + 1 || m_edit->displayText().at(at + 1) == u'_');
    const bool ends = alone && c > (part == 0 ? u'3' : u'1');
    m_edit->insert(ends ? QStringLiteral("0") + c : QString(c));
    // Typing goes on in the part until it is full; the caret then stands at the next part,
    // which is typed anew.
    const int caret = m_edit->cursorPosition();
    m_typedAt = caret == PartStart(1) || caret == PartStart(2) ? -1 : caret;
}

void LogDateEdit::Paste()
{
    // A paste is its characters typed, so that what typing leaves out it leaves out too, and
    // nothing is judged before the entry ends. One that holds more than the part with the caret
    // (a separator, or more digits than the part has places) is a whole date, wherever the
    // caret is: it goes over the whole box, as over the selected box, and the same text gives
    // the same date, or the same refusal, from any part.
    const QString text = QGuiApplication::clipboard()->text();
    if (Masked() && (std::any_of(text.begin(), text.end(), IsSeparator) ||
                     std::count_if(text.begin(), text.end(), IsDigit) > PartWidth(CurrentPart())))
        SelectAll();
    TypeText(text);
}

void LogDateEdit::TypeText(const QString& text)
{
    for (const QChar c : text)
        Type(c);
}

void LogDateEdit::RemoveSelected(bool copy)
{
    if (!m_edit->hasSelectedText())
        return;
    Remask();
    if (copy)
        m_edit->cut();
    else
        m_edit->del();
    m_typedAt = m_edit->cursorPosition();
}

void LogDateEdit::Undo(bool redo)
{
    const int selected = m_edit->hasSelectedText() ? m_edit->selectionStart() : -1;
    const int length = m_edit->selectionLength();
    if (redo && m_edit->isRedoAvailable())
        m_edit->redo();
    else if (!redo && m_edit->isUndoAvailable())
        m_edit->undo();
    else
        return;
    // Typing goes on as after the edit taken back or made again, worked out from what the box
    // shows: the text box's undo and redo in the mask leave the caret where that edit did not
    // (its redo of a removal puts it after the blanks: "__/__/____" made again with the caret
    // after the year, where no digit goes; of digits typed to a part's end, before the slash).
    const QString after = m_edit->displayText();
    const int at = m_edit->cursorPosition();
    bool movedOn = false;
    if (InMask() && !m_edit->hasSelectedText() && at > 0 && after.at(at - 1) == u'_') {
        // Blanks made again, up to the caret: typed from where removing them left the caret, the
        // start of the selection removed (which the undo before a redo selects again), or the
        // place of the digit removed.
        const bool removed = selected >= 0 && selected + length <= after.size() && selected < at &&
                             std::none_of(after.begin() + selected, after.begin() + selected + length, IsDigit);
        m_edit->setCursorPosition(removed ? selected : at - 1);
    } else if (InMask() && !m_edit->hasSelectedText() && (at == PartStart(1) - 1 || at == PartStart(2) - 1)) {
        // Digits brought back up to a part's end: the next part is typed anew, as after typing them.
        m_edit->setCursorPosition(at + 1);
        movedOn = true;
    }
    m_typedAt = movedOn ? -1 : m_edit->cursorPosition();
}

void LogDateEdit::SelectAll()
{
    if (m_entry) {
        const QDate typed = DateOf(text());
        if (typed.isValid())
            m_dateBefore = typed;
    }
    m_edit->selectAll();
}

void LogDateEdit::Edited()
{
    // An entry begins with its first edit. The box's date follows it where it gives a date, so
    // that a check made meanwhile sees the date typed; the entry is judged when it ends.
    if (!m_entry) {
        m_entry = true;
        m_dateBefore = m_date;
    }
    const QDate typed = DateOf(text());
    if (typed.isValid())
        m_date = typed;
}

void LogDateEdit::OpenCalendar()
{
    if (!m_popup) {
        auto* popup = new CalendarPopup(this);
        popup->onArrow = [this](const QPoint& global) { return ArrowRect().contains(mapFromGlobal(global)); };
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(QMargins());
        layout->setSpacing(0);
        m_calendar = new QCalendarWidget(popup);
        m_calendar->setDateRange(minimumDate(), maximumDate());
        layout->addWidget(m_calendar);
        // The box follows the day chosen in the calendar; Enter or a click on a day closes it.
        connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { setDate(m_calendar->selectedDate()); });
        const auto chosen = [this, popup](const QDate& date) {
            setDate(date);
            popup->close();
        };
        connect(m_calendar, &QCalendarWidget::activated, this, chosen);
        connect(m_calendar, &QCalendarWidget::clicked, this, chosen);
        popup->installEventFilter(this);
        m_popup = popup;
    }
    {
        // An entry under way gives the calendar its date when it gives one, and goes on
        // unless a day is chosen there.
        const QSignalBlocker blocker(m_calendar);
        m_calendar->setSelectedDate(m_date);
    }
    // Below the box, or above it where the screen ends.
    const QSize size = m_popup->sizeHint();
    QPoint pos = mapToGlobal(rect().bottomLeft());
    const QPoint above = mapToGlobal(rect().topLeft());
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    if (pos.x() + size.width() > available.right())
        pos.setX(available.right() - size.width());
    pos.setX(std::max(pos.x(), available.left()));
    if (pos.y() + size.height() > available.bottom())
        pos.setY(above.y() - size.height());
    pos.setY(std::clamp(pos.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
    m_popup->move(pos);
    m_calendar->setFocus(Qt::PopupFocusReason);
    m_popup->show();
    update();
}

int LogDateEdit::PartWidth(int part)
{
    return part == 2 ? 4 : 2;
}

int LogDateEdit::PartStart(int part)
{
    return part * 3;
}

int LogDateEdit::PartAt(int position)
{
    // The parts stand where the format "dd/MM/yyyy" puts them.
    return position <= 2 ? 0 : position <= 5 ? 1 : 2;
}

bool LogDateEdit::EndTyping(bool take)
{
    if (!m_entry)
        return true;
    m_entry = false;
    const QString shown = text();
    const QDate given = take ? DateOf(shown) : QDate();
    // The box shows its date in its format again: the one the entry gave, or, when it is not
    // taken, the one the box had when the entry began.
    ShowDate(given.isValid() ? given : m_dateBefore);
    if (!take || given.isValid())
        return true;
    m_edit->selectAll();  // ready for the date to be typed again
    // A date before the first one the box takes is a date all the same, and is said so.
    const QDate read = ParseTyped(shown);
    const bool early = read.isValid() && read < minimumDate();
    // Said once the key, click or focus move under way is handled: a box opened in the middle
    // of a press would take its release, and one opened in a focus move would fight it.
    QMetaObject::invokeMethod(
        this,
        [this, shown, early] {
            if (early)
                emit BeforeFirstDate(shown);
            else
                emit NotADate(shown);
        },
        Qt::QueuedConnection);
    return false;
}

void LogDateEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The text's commands, each as its key, then the steps. The menu leaves an entry under way
    // as it is; the steps work on the date it gives, and wait for one.
    event->accept();
    const QPointer<LogDateEdit> self = this;
    QMenu menu;
    const auto shortcut = [](QKeySequence::StandardKey key) {
        return QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    };
    QAction* undo = menu.addAction(tr("&Undo") + shortcut(QKeySequence::Undo));
    undo->setEnabled(m_edit->isUndoAvailable());
    QAction* redo = menu.addAction(tr("&Redo") + shortcut(QKeySequence::Redo));
    redo->setEnabled(m_edit->isRedoAvailable());
    menu.addSeparator();
    const bool selected = m_edit->hasSelectedText();
    QAction* cut = menu.addAction(tr("Cu&t") + shortcut(QKeySequence::Cut));
    cut->setEnabled(selected);
    QAction* copy = menu.addAction(tr("&Copy") + shortcut(QKeySequence::Copy));
    copy->setEnabled(selected);
    QAction* paste = menu.addAction(tr("&Paste") + shortcut(QKeySequence::Paste));
    paste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    QAction* remove = menu.addAction(tr("Delete"));
    remove->setEnabled(selected);
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All") + shortcut(QKeySequence::SelectAll));
    all->setEnabled(!AllSelected());
    menu.addSeparator();
    const bool dated = GivesDate();
    const int part = PartStepped();
    QAction* up = menu.addAction(tr("&Step up"));
    up->setEnabled(dated && Stepped(part, 1) != m_date);
    QAction* down = menu.addAction(tr("Step &down"));
    down->setEnabled(dated && Stepped(part, -1) != m_date);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(QPoint(width() / 2, height() / 2));
    const QAction* chosen = menu.exec(at);
    if (!self || !chosen)
        return;
    if (chosen == undo || chosen == redo) {
        Undo(chosen == redo);
    } else if (chosen == cut || chosen == remove) {
        RemoveSelected(chosen == cut);
    } else if (chosen == copy) {
        m_edit->copy();
    } else if (chosen == paste) {
        Paste();
    } else if (chosen == all) {
        SelectAll();
    } else if (chosen == up || chosen == down) {
        StepBy(chosen == up ? 1 : -1);
    }
}

void LogDateEdit::mousePressEvent(QMouseEvent* event)
{
    // A press on the arrow opens the calendar.
    if (event->button() == Qt::LeftButton && ArrowRect().contains(event->position().toPoint())) {
        event->accept();
        OpenCalendar();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LogDateEdit::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    event->accept();
    // The wheel steps the date the entry gives, when it gives one; until then it waits.
    if (!GivesDate())
        return;
    EndTyping(true);
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0)
        StepBy(event->modifiers() & Qt::ControlModifier ? steps * 10 : steps);
}

void LogDateEdit::focusInEvent(QFocusEvent* event)
{
    QCoreApplication::sendEvent(m_edit, event);  // the caret shows
    QWidget::focusInEvent(event);
    if (!m_entry && !m_takingFocusBack) {
        // Tab gives the day, Shift+Tab the year; a click puts the caret where it was given, and
        // coming back from another window or the calendar leaves all as it was, as does the
        // focus coming back after a refusal.
        switch (event->reason()) {
        case Qt::BacktabFocusReason:
            SelectPart(2);
            break;
        case Qt::MouseFocusReason:
        case Qt::PopupFocusReason:
            break;
        case Qt::ActiveWindowFocusReason:
            if (!m_hadFocus)
                SelectPart(0);
            break;
        default:
            SelectPart(0);
            break;
        }
    }
    m_hadFocus = true;
    update();
    // Presses on the window are looked at before they reach a control, so that one that would
    // take the focus from a refusing box never reaches it.
    QWindow* handle = window()->windowHandle();
    if (handle && handle != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = handle;
        m_window->installEventFilter(this);
    }
}

bool LogDateEdit::Refuses()
{
    if (m_takingFocusBack)
        return true;
    if (!hasFocus())
        return false;
    bool cancel = false;
    emit ValidateRequested(&cancel);
    return cancel;
}

bool LogDateEdit::MayLeave()
{
    if (!EndTyping(true))
        return false;
    bool cancel = false;
    emit ValidateRequested(&cancel);
    return !cancel;
}

// The control that a press at this point of the window would give the focus to, found as the
// application does it: the first enabled control from the one under the pointer outwards that
// takes the focus by click. None when the press leaves the focus where it is.
QWidget* LogDateEdit::FocusTargetAt(const QPointF& windowPos) const
{
    QWidget* top = window();
    QPoint pos = windowPos.toPoint();
    QWidget* w = top->childAt(pos);
    if (!w)
        return nullptr;
    pos = w->mapFrom(top, pos);
    while (w) {
        if (w->isEnabled() && w->rect().contains(pos) && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            while (w->focusProxy())
                w = w->focusProxy();
            return w;
        }
        if (w->isWindow())
            return nullptr;
        const QWidget* proxy = w->focusProxy() ? w->focusProxy() : w;
        if (proxy->hasFocus())
            return nullptr;
        pos += w->pos();
        w = w->parentWidget();
    }
    return nullptr;
}

bool LogDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup && event->type() == QEvent::Hide)
        update();  // the arrow is drawn up again
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The middle button's paste of the selection would go into the text unread.
            if (mouse->button() == Qt::MiddleButton)
                return true;
            // A click puts the caret into a part, to be typed anew; the right button's opens the
            // menu and leaves the caret where it is.
            if (event->type() != QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
                m_typedAt = -1;
            // A double click selects the part under the pointer (the mask's own word would take
            // the slash after it).
            if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton && Masked()) {
                SelectPart(PartAt(m_edit->cursorPositionAt(mouse->position().toPoint())));
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (watched != m_window)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!hasFocus())
            break;
        QWidget* target = FocusTargetAt(mouse->position());
        if (!target || target == this || isAncestorOf(target) || !CausesValidation(target))
            break;
        if (!MayLeave()) {
            m_swallowed |= mouse->button();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_swallowed & mouse->button()) {
            m_swallowed &= ~mouse->button();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool LogDateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the box, as it leaves any field of a form, whichever part holds the caret;
    // the arrows move between the parts.
    if (hasFocus() && !MayLeave())
        return true;
    return QWidget::focusNextPrevChild(next);
}

void LogDateEdit::focusOutEvent(QFocusEvent* event)
{
    // Another window taking the focus (another program's, a message box, the calendar) does not
    // leave the box: an entry under way stays as it is, mask and caret, and goes on when the
    // window comes back. It is judged when the box itself is left.
    const bool away = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    const bool taken = away || EndTyping(true);
    QCoreApplication::sendEvent(m_edit, event);  // the caret stops blinking
    QWidget::focusOutEvent(event);
    update();
    // Only a control of this window that asks takes the focus under the test: a popup (the
    // calendar), another window, or the box that is taking its own focus back do not.
    const QWidget* to = QApplication::focusWidget();
    if (m_takingFocusBack || away)
        return;
    if (!to || to->window() != window() || !CausesValidation(to))
        return;
    if (const auto* box = qobject_cast<const LogDateEdit*>(to); box && box->m_takingFocusBack)
        return;
    bool cancel = !taken;  // a text that gave no date keeps the focus, as a refused date does
    if (!cancel)
        emit ValidateRequested(&cancel);
    if (!cancel)
        return;
    // The focus went before the box could refuse (set by the program, say): it comes back
    // once, when the move under way has ended.
    m_takingFocusBack = true;
    QMetaObject::invokeMethod(this, &LogDateEdit::TakeFocusBack, Qt::QueuedConnection);
}

void LogDateEdit::TakeFocusBack()
{
    setFocus(Qt::OtherFocusReason);
    m_takingFocusBack = false;
}

}  // namespace logviewer
