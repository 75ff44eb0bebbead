#pragma once

#include <QDate>
#include <QDateTimeEdit>
#include <QPointer>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QStyleOptionComboBox;
class QWindow;

namespace logviewer {

// A date box that asks, before it gives up the focus, whether it may. A refusal keeps the focus
// in the box: a click on another control of the window, or Tab, then does nothing, and a focus
// taken away some other way comes back to the box once. Controls marked with
// SetCausesValidation(control, false) (the window's Exit) take the focus without asking.
//
// The box is a text box of its own with a drop-down calendar, not a date spin box: a spin box
// fits each part into a date as it is typed, and so shows a date other than the one typed. What
// the box shows is exactly what the user has typed until the entry ends: the box is left (Tab,
// Shift+Tab, a click elsewhere) or Enter is pressed. Only then is it judged, once, as one date:
// taken, or refused with NotADate, the box keeping its date and the focus. Until then nothing is
// cut back, corrected or put back; the box's date follows what is typed only where it gives a
// date, so that a check made meanwhile sees the date typed.
//
// The box is typed part by part (day, month, year), each part shown in the mask "__/__/____":
// digits replace the part that holds the caret, Left and Right (or a separator) move between the
// parts, BackSpace empties a part, and Tab leaves the box. It also takes a whole date typed over
// its selected text, with or without separators, and a two-digit year (20yy). The date changes
// only in the box with the focus, so that every change meets the check when the box is left: the
// wheel over a box without the focus does nothing.
class LogDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit LogDateEdit(QWidget* parent = nullptr);

    static void SetCausesValidation(QWidget* control, bool causes);
    static bool CausesValidation(const QWidget* control);

    QDate date() const { return m_date; }
    // Shows the date in the box's format; an entry under way is dropped.
    void setDate(const QDate& date);
    // What the box shows.
    QString text() const;
    QString displayFormat() const;
    QDate minimumDate() const;
    QDate maximumDate() const;
    // Selects the day, the month or the year.
    void setSelectedSection(QDateTimeEdit::Section section);
    QLineEdit* lineEdit() const { return m_edit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // True while the box refuses to give up the focus: from a refusal until it has the focus
    // back, or, while it has the focus, when it would refuse to be left now.
    bool Refuses();

signals:
    void ValidateRequested(bool* cancel);
    // An entry that gave no date was refused; the box kept its date. Raised once the handling
    // of the key, click or focus move under way has ended.
    void NotADate(const QString& typed);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What is being typed into the box: nothing, a whole date over the selected text, or the
    // parts of a date (day, month, year) from a caret or a selected part.
    enum class Entry { None, Whole, Parts };

    void InitComboOption(QStyleOptionComboBox* option) const;
    QRect ArrowRect() const;
    QDate TypedDate(const QString& text) const;
    // Shows the date in the box's format, without a word.
    void ShowDate(const QDate& date);
    bool AllSelected() const;
    int CurrentPart() const;
    void SelectPart(int part);
    // The date one part of the box's date stepped by `steps`, within the month, the year and the
    // box's range.
    QDate Stepped(int part, int steps) const;
    void StepBy(int steps);
    // The clipboard's text typed where the caret or the selection stands.
    void Paste();
    void Cut();
    void DeleteSelected();
    // Takes in what was typed and asks whether the focus may go.
    bool MayLeave();
    QWidget* FocusTargetAt(const QPointF& windowPos) const;
    void TakeFocusBack();
    void BeginEntry(Entry entry);
    // The text is typed anew as a whole date; an entry under way goes on, so that Escape or a
    // refusal still brings back the date the box had when it began.
    void BeginWholeOver();
    void OpenCalendar();
    void KeyWithoutEntry(QKeyEvent* event, bool plain);
    void WholeKey(QKeyEvent* event, bool plain);
    void PartsKey(QKeyEvent* event, bool plain);
    // The keys that are the same in both kinds of entry; false when the key is none of them.
    bool CommonEntryKey(QKeyEvent* event);
    // BackSpace or Delete in a part: a selected part is emptied; BackSpace takes back the last
    // digit of one being typed.
    void ClearPart(bool backspace);
    // Keys that move the caret or the selection, or copy: handled by the text box itself.
    bool EditKey(QKeyEvent* event);
    void AddTyped(const QString& text);
    void ShowTyped();
    // A digit into the part being typed: a part that was reached just now starts again, and
    // one that can take no more digits moves on to the next part.
    void PartDigit(QChar c);
    void MoveToPart(int part);
    // The parts are shown as typed; the box's date follows them where they give one.
    void FollowParts();
    QString PartsText() const;
    // The text of the entry under way, whole or in parts.
    QString EntryText() const;
    void RememberShown();
    static int PartWidth(int part);
    static int PartStart(int part);
    static int PartAt(int position);
    // Ends the entry: `take` takes the date it gives, else the box shows the date it had when
    // the entry began. False when the entry was to be taken but gave no date: the box says so.
    bool EndTyping(bool take);
    // Moves to the part before or after the one with the caret and selects it; at the first or
    // the last part the caret's part is selected.
    void StepPart(bool next);

    QLineEdit* m_edit = nullptr;
    QDate m_date;
    QPointer<QWidget> m_popup;            // the drop-down calendar, made when first opened
    QCalendarWidget* m_calendar = nullptr;
    QPointer<QWindow> m_window;           // the window whose presses are looked at first
    Qt::MouseButtons m_swallowed;         // buttons whose press was refused: their release goes too
    bool m_takingFocusBack = false;
    bool m_hadFocus = false;
    int m_wheelRemainder = 0;
    Entry m_entry = Entry::None;
    QString m_typed;                      // a whole date as typed so far
    QString m_parts[3];                   // day, month and year as typed so far
    int m_part = 0;                       // the part being typed
    bool m_partFresh = true;              // reached just now: the next digit starts it again
    QDate m_dateBefore;                   // the date when the entry began
    int m_shownSelection = -1;
    int m_shownCursor = 0;
};

}  // namespace logviewer
