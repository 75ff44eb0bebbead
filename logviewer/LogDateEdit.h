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
// The box is a text box with a drop-down calendar, not a date spin box: a spin box fits each
// part into a date as it is typed, and so shows a date other than the one typed. The text box
// does the editing, as any text box does: the date is shown in the mask "__/__/____", digits are
// typed over its places, and Delete, BackSpace, the selection, cut, paste, undo and redo are its
// own. A whole date typed over the selected box is shown as typed, with or without separators,
// with a two-digit year (20yy) or a day and a month of one digit; so is a paste that holds more
// than the part with the caret, wherever the caret is. Whatever shows the mask's shape (such a
// date typed with its slashes, or taken back by an undo to the text the box had) and the box
// emptied are typed in the mask, as what the box shows says. The box adds what a text box lacks:
// a part the caret was put in (a click, Left and Right, Home, End, a part typed to its end) is
// typed anew from its start, while an edit (a digit typed or removed) lets typing go on where
// it left the caret, an undo or a redo as after the edit it takes back or makes again, and a
// key that changes nothing (a right click too) leaves that as it was; Up, Down, PageUp,
// PageDown and the wheel step the part with the caret; F4 and Alt+Down open the calendar. What
// the box shows is what was typed until the entry ends: the box is left (Tab, Shift+Tab, a click
// elsewhere) or Enter is pressed. Only then is it judged, once, as one date: taken, or refused
// with NotADate (or BeforeFirstDate), the box keeping its date and the focus. Until then the
// box's date follows what is typed only where it gives a date, so that a check made meanwhile
// sees the date typed. The date changes only in the box with the focus, so that every change
// meets the check when the box is left: the wheel over a box without the focus does nothing.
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
    // The date a text gives when an entry that shows it ends; invalid when it gives none that
    // the box takes.
    static QDate DateOf(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // True while the box refuses to give up the focus: from a refusal until it has the focus
    // back, or, while it has the focus, when it would refuse to be left now.
    bool Refuses();

signals:
    void ValidateRequested(bool* cancel);
    // An entry that gave no date was refused; the box kept its date. `typed` is the text as the
    // box showed it. Raised once the handling of the key, click or focus move under way has
    // ended.
    void NotADate(const QString& typed);
    // As NotADate, for an entry that gave a date before minimumDate().
    void BeforeFirstDate(const QString& typed);

protected:
    void changeEvent(QEvent* event) override;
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
    void InitComboOption(QStyleOptionComboBox* option) const;
    QRect ArrowRect() const;
    // Shows the date in the box's format and mask, without a word.
    void ShowDate(const QDate& date);
    // Puts a text into the mask, the caret or the selection staying where it was.
    void PutInMask(const QString& text);
    // True while the text box holds the mask of the format.
    bool InMask() const;
    // True while the text is typed in the mask, false while a whole date typed over the box is
    // shown as typed. Worked out from what the box shows: a text in the mask's shape
    // ("dd/mm/yyyy", each place a digit or "_") is typed in the mask, as is the box emptied;
    // out of the mask, the text box is given the mask again at the next edit (Remask).
    bool Masked() const;
    void Remask();
    bool AllSelected() const;
    int CurrentPart() const;
    void SelectPart(int part);
    // The date one part of the box's date stepped by `steps`, within the month, the year and the
    // box's range.
    QDate Stepped(int part, int steps) const;
    // Ends the entry and steps the part (PartStepped) of the date it gives.
    void StepBy(int steps);
    // Whether the entry under way gives a date (none under way: the box's date), which the steps
    // and the wheel work on; until it does they wait.
    bool GivesDate() const;
    // The part a step works on: the caret's, or the year after a whole date typed over the box.
    int PartStepped() const;
    // Fits the text box into the box's edit field.
    void PlaceEdit();
    // What is typed next replaces the text: when all of it is selected in the mask, it leaves
    // the mask, so that what is typed over it is shown as typed. It stays as it stands and
    // selected, so that undo brings it back. Removed, it leaves the empty mask.
    void BeginWhole();
    // A character typed: digits and separators go into the text, any other changes nothing.
    void Type(QChar c);
    // The clipboard's text typed, character by character.
    void Paste();
    void TypeText(const QString& text);
    // The selection removed (`copy`: and put on the clipboard).
    void RemoveSelected(bool copy);
    void Undo(bool redo);
    // All of it selected, to be typed anew; an entry that gives a date has given it, and Escape
    // goes back to that date.
    void SelectAll();
    void Edited();
    // Takes in what was typed and asks whether the focus may go.
    bool MayLeave();
    QWidget* FocusTargetAt(const QPointF& windowPos) const;
    void TakeFocusBack();
    void OpenCalendar();
    static int PartWidth(int part);
    static int PartStart(int part);
    static int PartAt(int position);
    // Ends the entry: `take` takes the date it gives, else the box shows the date it had when
    // the entry began. False when the entry was to be taken but gave no date: the box says so.
    bool EndTyping(bool take);

    QLineEdit* m_edit = nullptr;
    QDate m_date;
    QPointer<QWidget> m_popup;            // the drop-down calendar, made when first opened
    QCalendarWidget* m_calendar = nullptr;
    QPointer<QWindow> m_window;           // the window whose presses are looked at first
    Qt::MouseButtons m_swallowed;         // buttons whose press was refused: their release goes too
    bool m_takingFocusBack = false;
    bool m_hadFocus = false;
    int m_wheelRemainder = 0;
    bool m_entry = false;                 // an entry under way, from its first edit
    QDate m_dateBefore;                   // the date when the entry began
    int m_typedAt = -1;                   // where the last edit left the caret, while typing goes on there
};

}  // namespace logviewer
