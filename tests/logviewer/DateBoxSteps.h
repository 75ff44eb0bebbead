#pragma once

// A date box driven as the user drives it, step by step, through its window (clicks and keys go
// to the window, which hands them on), and sequences of its own edits drawn at random from a
// seed, each followed by an ending whose result is known whatever came before. Shared by the
// tests on the offscreen platform and on an X display with a window manager.

#include "LogDateEdit.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;

namespace dateboxtest {

// A switch to another window and back, the box's window active again with the focus in the
// box; what went wrong, or empty.
using WindowSwitch = std::function<QByteArray()>;

// The text box inside a date box.
QLineEdit* EditOf(logviewer::LogDateEdit* box);

// The point of a box's text box where a click puts the caret before the character at `pos` of
// its text; none when there is no such point.
std::optional<QPoint> PointAt(logviewer::LogDateEdit* box, int pos);

// Puts a text on the clipboard; false when it did not get there.
bool OnTheClipboard(const QString& text);

// Opens the menu of a right click on the box and chooses the action whose caption (without its
// "&" and its keys) is `caption`, when it is enabled; else the menu is closed. `actions` takes
// each caption of the menu and whether it was enabled. False when nothing was chosen.
bool ChooseInMenu(logviewer::LogDateEdit* box, const QString& caption, QMap<QString, bool>* actions = nullptr);

// Gives the box one step of what a user does: "click:N" clicks before the character N of its
// text (the last one where the text is shorter), "dclick:N" double-clicks the character N,
// "menu:Caption" chooses the action of the box's menu with that caption ("menu:" opens the
// menu and closes it), "paste:Text" puts the
// text on the clipboard and pastes it with Ctrl+V, "switch" goes to another window and back; a
// step that begins with a capital is a key with its modifiers ("End", "Shift+Left", "Ctrl+V"),
// or a modifier pressed alone ("Shift", "Ctrl", "Alt"); any other step is typed. What went
// wrong, or empty.
QByteArray Give(logviewer::LogDateEdit* box, const QString& step, const WindowSwitch& windowSwitch = {});

// Gives a box with the focus a date, its day selected, and a sequence of its own edits, drawn
// from `seed`, then one of the endings whose result is known whatever came before:
// - Ctrl+A, a whole date typed, Enter: the box holds that date;
// - where the box shows the mask ("dd/mm/yyyy" with its slashes, digits or blanks): a click in
//   the day (or Home) and two digits, which the box shows in its day, its month and year as it
//   showed them; then Esc, as below;
// - Esc: the box holds the date it held before the entry, or the date the entry gave when all
//   of it was selected (Ctrl+A, or a paste over the whole box);
// - the box emptied (Ctrl+A, then Delete, BackSpace or Ctrl+X), the emptying maybe taken back
//   and made again (Ctrl+Z, then Ctrl+Y or Ctrl+Shift+Z), a date typed part by part from the
//   day (5/11/25): the box shows it in its mask (05/11/25__), and Enter takes it;
// - a digit typed, then what leaves the box as it was (the digit taken back and made again, a
//   switch to another window and back, Ctrl+C), then digits: the box shows what it shows when
//   the same sequence is given again without it.
// No entry is refused meanwhile. What went wrong, with the seed and the steps, or empty.
QByteArray RunSequence(logviewer::LogDateEdit* box, quint32 seed, const WindowSwitch& windowSwitch);

// The seeds a test runs: its fixed ones, unless DATE_BOX_SEEDS ("first-last") names others, to
// look further.
QList<quint32> Seeds(const QList<quint32>& fixed);

}  // namespace dateboxtest
