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

bool IsTypedDigit(const QKeyEvent* event)
{
    const QString text = event->text();
    return text.size() == 1 && IsDigit(text.at(0));
}

bool IsTypedSeparator(const QKeyEvent* event)
{
    const QString text = event->text();
    return text.size() == 1 && IsSeparator(text.at(0));
}

// A key that types a character (that the box does not take) rather than commanding something.
bool IsTypedText(const QKeyEvent* event)
{
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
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

// The date a text gives as dd/mm/yyyy, dd/mm/yy (20yy), ddmmyyyy or ddmmyy; day and month may
// have one digit where separators ("/", "-" or ".") stand between them. Invalid when the text
// is none of these or names no day.
QDate ParseTyped(const QString& text)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    QRegularExpressionMatch match = separated.match(text.trimmed());
    if (!match.hasMatch())
        match = digits.match(text.trimmed());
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
    // The box holds the focus and hands the text box its keys: what is typed goes through the
    // box's own rules, never straight into the text.
    m_edit->setFocusProxy(this);
    m_edit->setFocusPolicy(Qt::StrongFocus);
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);  // the box's own menu
    m_edit->setAcceptDrops(false);
    m_edit->installEventFilter(this);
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
    m_entry = Entry::None;
    m_typed.clear();
    ShowDate(std::clamp(date, minimumDate(), maximumDate()));
}

QString LogDateEdit::text() const
{
    return m_edit->text();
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

bool LogDateEdit::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (m_edit && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
        resizeEvent(nullptr);
        updateGeometry();
    }
    return handled;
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
    QStyleOptionComboBox option;
    InitComboOption(&option);
    m_edit->setGeometry(style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}

QDate LogDateEdit::TypedDate(const QString& text) const
{
    const QDate date = ParseTyped(text);
    return date.isValid() && date >= minimumDate() && date <= maximumDate() ? date : QDate();
}

void LogDateEdit::ShowDate(const QDate& date)
{
    m_date = date;
    // The part or the caret stays where it was.
    const bool selected = m_edit->hasSelectedText();
    const int start = selected ? m_edit->selectionStart() : m_edit->cursorPosition();
    const int length = static_cast<int>(m_edit->selectedText().size());
    const QSignalBlocker blocker(m_edit);
    m_edit->setText(date.toString(kFormat));
    if (selected)
        m_edit->setSelection(start, length);
    else
        m_edit->setCursorPosition(start);
    RememberShown();
}

bool LogDateEdit::AllSelected() const
{
    return m_edit->hasSelectedText() && m_edit->selectedText() == m_edit->text();
}

int LogDateEdit::CurrentPart() const
{
    return PartAt(m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition());
}

void LogDateEdit::SelectPart(int part)
{
    part = std::clamp(part, 0, 2);
    m_edit->setSelection(PartStart(part), PartWidth(part));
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

void LogDateEdit::StepBy(int steps)
{
    const int part = CurrentPart();
    ShowDate(Stepped(part, steps));
    SelectPart(part);
    RememberShown();
}

void LogDateEdit::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        event->accept();
        return;
    }
    if (m_entry == Entry::Whole)
        WholeKey(event, plain);
    else if (m_entry == Entry::Parts)
        PartsKey(event, plain);
    else
        KeyWithoutEntry(event, plain);
}

void LogDateEdit::KeyWithoutEntry(QKeyEvent* event, bool plain)
{
    event->accept();
    if (IsCalendarKey(event)) {
        OpenCalendar();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (plain && IsTypedDigit(event)) {
        // A digit typed over the whole selected text starts a whole date, as in a text box;
        // anywhere else it starts the part that holds the caret or the selection.
        if (AllSelected()) {
            BeginEntry(Entry::Whole);
            AddTyped(event->text());
        } else {
            BeginEntry(Entry::Parts);
            m_part = CurrentPart();
            PartDigit(event->text().at(0));
        }
        return;
    }
    if (plain && IsTypedSeparator(event)) {
        // A separator ends the part being typed and goes on to the next one; a part still
        // selected whole (reached just now, its digits all typed) has nothing to end.
        const int part = CurrentPart();
        const bool untouched = m_edit->hasSelectedText() && m_edit->selectionStart() == PartStart(part) &&
                               m_edit->selectedText().size() == PartWidth(part);
        if (!untouched)
            StepPart(true);
        return;
    }
    if (plain && !shift && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        StepPart(event->key() == Qt::Key_Right);
        return;
    }
    if (plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        // Emptied text is shown as such, in its mask, and judged when the entry ends.
        if (AllSelected()) {
            BeginWholeOver();
            ShowTyped();
        } else {
            BeginEntry(Entry::Parts);
            m_part = CurrentPart();
            m_partFresh = m_edit->hasSelectedText();
            ClearPart(event->key() == Qt::Key_Backspace);
        }
        return;
    }
    if (IsStepKey(event)) {
        const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
        StepBy((up ? 1 : -1) * (page ? 10 : 1));
        return;
    }
    if (IsEnter(event)) {
        // The date stands selected, and Enter goes on to the window.
        m_edit->selectAll();
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        Cut();
        return;
    }
    if (EditKey(event) || IsTypedText(event))
        return;  // no other character is typed into the box
    event->ignore();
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
        m_calendar->setDateRange(minimumDate(), maximumDate());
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

bool LogDateEdit::EditKey(QKeyEvent* event)
{
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::Copy,          QKeySequence::SelectAll,         QKeySequence::Deselect,
        QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock, QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
    };
    const bool edit = event->key() == Qt::Key_Home || event->key() == Qt::Key_End ||
                      std::any_of(std::begin(keys), std::end(keys), [event](auto key) { return event->matches(key); });
    if (!edit)
        return false;
    QCoreApplication::sendEvent(m_edit, event);
    event->accept();
    return true;
}

bool LogDateEdit::CommonEntryKey(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    event->accept();
    if (event->matches(QKeySequence::Cancel)) {
        // Escape gives up the entry: the box shows its date again.
        EndTyping(false);
        return true;
    }
    if (IsEnter(event)) {
        // Enter ends the entry: the date it gives is taken, or it is refused and said.
        if (EndTyping(true))
            KeyWithoutEntry(event, plain);
        return true;
    }
    if (IsStepKey(event) || IsCalendarKey(event)) {
        // They work on a date: on the entry's where it gives one, else they wait for one.
        if (IsCalendarKey(event) || TypedDate(EntryText()).isValid()) {
            if (!IsCalendarKey(event))
                EndTyping(true);
            KeyWithoutEntry(event, plain);
        }
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // All of it selected, to be typed anew; an entry that gives a date has given it.
        if (TypedDate(EntryText()).isValid())
            EndTyping(true);
        m_edit->selectAll();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        Cut();
        return true;
    }
    if (EditKey(event) || IsTypedText(event))
        return true;
    event->ignore();
    return false;
}

void LogDateEdit::WholeKey(QKeyEvent* event, bool plain)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    event->accept();
    if (plain && (IsTypedDigit(event) || IsTypedSeparator(event))) {
        if (AllSelected())
            m_typed.clear();
        if (m_typed.size() < 10)
            AddTyped(event->text());
        return;
    }
    if (plain && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        if (AllSelected())
            m_typed.clear();
        else if (event->key() == Qt::Key_Backspace)
            m_typed.chop(1);
        ShowTyped();
        return;
    }
    const int key = event->key();
    if (plain && !shift && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End))
        return;  // a whole date is typed from its end
    CommonEntryKey(event);
}

void LogDateEdit::PartsKey(QKeyEvent* event, bool plain)
{
    // A part chosen meanwhile (by the program, or with the selection keys) is the part typed
    // next.
    if (m_edit->selectionStart() != m_shownSelection || m_edit->cursorPosition() != m_shownCursor) {
        m_part = CurrentPart();
        m_partFresh = m_edit->hasSelectedText();
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int key = event->key();
    event->accept();
    if (plain && IsTypedDigit(event)) {
        if (AllSelected()) {
            BeginWholeOver();
            AddTyped(event->text());
        } else {
            PartDigit(event->text().at(0));
        }
    } else if (plain && IsTypedSeparator(event)) {
        // Ends the part being typed; a part reached just now has nothing to end.
        if (!m_partFresh && m_part < 2)
            MoveToPart(m_part + 1);
    } else if (plain && !shift && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        MoveToPart(m_part + (key == Qt::Key_Right ? 1 : -1));
    } else if (plain && !shift && (key == Qt::Key_Home || key == Qt::Key_End)) {
        MoveToPart(key == Qt::Key_Home ? 0 : 2);
    } else if (plain && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        if (AllSelected()) {
            BeginWholeOver();
            ShowTyped();
        } else {
            ClearPart(key == Qt::Key_Backspace);
        }
    } else {
        CommonEntryKey(event);
    }
}

void LogDateEdit::ClearPart(bool backspace)
{
    QString& part = m_parts[m_part];
    if (m_partFresh)
        part.clear();
    else if (backspace)
        part.chop(1);
    m_partFresh = false;
    FollowParts();
}

void LogDateEdit::StepPart(bool next)
{
    const int part = CurrentPart();
    SelectPart(part + (next ? 1 : -1));
}

void LogDateEdit::BeginEntry(Entry entry)
{
    m_entry = entry;
    m_dateBefore = m_date;
    m_typed.clear();
    const QDate d = m_dateBefore;
    m_parts[0] = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    m_parts[1] = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    m_parts[2] = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    m_part = 0;
    m_partFresh = true;
}

void LogDateEdit::BeginWholeOver()
{
    if (m_entry == Entry::None)
        BeginEntry(Entry::Whole);
    m_entry = Entry::Whole;
    m_typed.clear();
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
    // The parts stand where the format "dd/MM/yyyy" puts them, in the box's date and in the
    // parts shown as they are typed alike.
    return position <= 2 ? 0 : position <= 5 ? 1 : 2;
}

void LogDateEdit::PartDigit(QChar c)
{
    QString& part = m_parts[m_part];
    if (m_partFresh)
        part.clear();
    m_partFresh = false;
    if (part.size() < PartWidth(m_part))
        part += c;
    // A day from 4 and a month from 2 can take no second digit.
    const bool ended = part.size() == PartWidth(m_part) ||
                       (m_part < 2 && part.size() == 1 && c > (m_part == 0 ? u'3' : u'1'));
    if (ended && m_part < 2)
        MoveToPart(m_part + 1);
    else
        FollowParts();  // the year is the last part: the entry goes on until it ends
}

void LogDateEdit::MoveToPart(int part)
{
    QString& left = m_parts[m_part];
    if (m_part < 2 && left.size() == 1)
        left.prepend(QLatin1Char('0'));
    m_part = std::clamp(part, 0, 2);
    m_partFresh = true;
    FollowParts();
}

QString LogDateEdit::PartsText() const
{
    return m_parts[0] + QLatin1Char('/') + m_parts[1] + QLatin1Char('/') + m_parts[2];
}

QString LogDateEdit::EntryText() const
{
    return m_entry == Entry::Parts ? PartsText() : m_typed;
}

void LogDateEdit::FollowParts()
{
    // The box's date follows the parts while they give a date, so that what is typed is what a
    // check made meanwhile sees; the entry itself is judged as a whole when it ends.
    const QDate typed = TypedDate(PartsText());
    if (typed.isValid())
        m_date = typed;
    // Shown in the mask of the format, the missing digits as "_", so that the parts keep their
    // places while a part is half typed or emptied.
    QString text;
    for (int i = 0; i < 3; ++i) {
        text += m_parts[i].leftJustified(PartWidth(i), QLatin1Char('_'));
        if (i < 2)
            text += QLatin1Char('/');
    }
    const QSignalBlocker blocker(m_edit);
    m_edit->setText(text);
    if (m_partFresh)
        m_edit->setSelection(PartStart(m_part), PartWidth(m_part));
    else
        m_edit->setCursorPosition(PartStart(m_part) + static_cast<int>(m_parts[m_part].size()));
    RememberShown();
}

void LogDateEdit::RememberShown()
{
    m_shownSelection = m_edit->selectionStart();
    m_shownCursor = m_edit->cursorPosition();
}

void LogDateEdit::AddTyped(const QString& text)
{
    m_typed += text;
    ShowTyped();
}

void LogDateEdit::ShowTyped()
{
    // Shown as typed (an emptied box as its mask); the box's date follows where the text gives
    // one, and the entry is judged only when it ends.
    const QDate typed = TypedDate(m_typed);
    if (typed.isValid())
        m_date = typed;
    const QSignalBlocker blocker(m_edit);
    m_edit->setText(m_typed.isEmpty() ? kEmptyMask : m_typed);
    m_edit->setCursorPosition(static_cast<int>(m_typed.size()));
    RememberShown();
}

bool LogDateEdit::EndTyping(bool take)
{
    if (m_entry == Entry::None)
        return true;
    const bool parts = m_entry == Entry::Parts;
    const QString typed = EntryText();
    m_entry = Entry::None;
    m_typed.clear();
    const QDate given = take ? TypedDate(typed) : QDate();
    // The box shows its date in its format again: the one the entry gave, or, when it is not
    // taken, the one the box had when the entry began.
    ShowDate(given.isValid() ? given : m_dateBefore);
    if (!take || given.isValid()) {
        if (parts)
            SelectPart(m_part);
        RememberShown();
        return true;
    }
    m_edit->selectAll();  // ready for the date to be typed again
    RememberShown();
    const QString said = typed.isEmpty() ? kEmptyMask : typed;
    // Said once the key, click or focus move under way is handled: a box opened in the middle
    // of a press would take its release, and one opened in a focus move would fight it.
    QMetaObject::invokeMethod(this, [this, said] { emit NotADate(said); }, Qt::QueuedConnection);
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
    const bool dated = m_entry == Entry::None || TypedDate(EntryText()).isValid();
    const int part = CurrentPart();
    QAction* up = menu.addAction(tr("&Step up"));
    up->setEnabled(dated && Stepped(part, 1) != m_date);
    QAction* down = menu.addAction(tr("Step &down"));
    down->setEnabled(dated && Stepped(part, -1) != m_date);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : mapToGlobal(QPoint(width() / 2, height() / 2));
    const QAction* chosen = menu.exec(at);
    if (!self || !chosen)
        return;
    if (chosen == cut) {
        Cut();
    } else if (chosen == copy) {
        m_edit->copy();
    } else if (chosen == paste) {
        Paste();
    } else if (chosen == remove) {
        DeleteSelected();
    } else if (chosen == all) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        CommonEntryKey(&key);
    } else if (chosen == up || chosen == down) {
        EndTyping(true);
        StepBy(chosen == up ? 1 : -1);
    }
}

void LogDateEdit::Paste()
{
    // A pasted text is the same text typed where the caret or the selection stands, so that the
    // same forms are taken and one that is no date is said when the entry ends.
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (text.isEmpty())
        return;
    const bool over = AllSelected();
    const bool whole = m_entry == Entry::Whole || over;
    const qsizetype before = whole && !over ? m_typed.size() : 0;
    const bool typeable = std::all_of(text.begin(), text.end(), [](QChar c) { return IsDigit(c) || IsSeparator(c); });
    if (!typeable || (whole && before + text.size() > 10)) {
        // No date can be typed so: said, and the box keeps what it had.
        QMetaObject::invokeMethod(this, [this, text] { emit NotADate(text); }, Qt::QueuedConnection);
        return;
    }
    if (whole) {
        if (over)
            BeginWholeOver();
        AddTyped(text);
        return;
    }
    // At a caret, each character as its key: digits and separators are read by their text.
    for (const QChar c : text) {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        keyPressEvent(&typed);
    }
}

void LogDateEdit::Cut()
{
    if (!m_edit->hasSelectedText())
        return;
    m_edit->copy();
    DeleteSelected();
}

void LogDateEdit::DeleteSelected()
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    keyPressEvent(&key);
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
    if (m_entry != Entry::None && !TypedDate(EntryText()).isValid())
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
    if (m_entry == Entry::None) {
        // Tab gives the day, Shift+Tab the year; a click puts the caret where it was given, and
        // coming back from another window or the calendar leaves all as it was.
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
        RememberShown();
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
            // The middle button's paste of the selection would go into the text unread.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::MiddleButton)
                return true;
            break;
        }
        default:
            break;
        }
    }
    if (watched == m_edit && m_entry == Entry::Parts) {
        // While the parts are typed a click chooses the part to type; a drag selects nothing.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            MoveToPart(PartAt(m_edit->cursorPositionAt(mouse->position().toPoint())));
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() | mouse->button()) & Qt::LeftButton)
                return true;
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
    if (away && m_entry != Entry::None) {
        QCoreApplication::sendEvent(m_edit, event);  // the caret stops blinking
        QWidget::focusOutEvent(event);
        update();
        return;
    }
    const bool taken = EndTyping(true);
    QCoreApplication::sendEvent(m_edit, event);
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
