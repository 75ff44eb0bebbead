#include "DateBoxSteps.h"

#include "Patience.h"
#include "WindowInput.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

using logviewer::LogDateEdit;
using namespace windowtest;

namespace dateboxtest {

namespace {
const QString kFormat = QStringLiteral("dd/MM/yyyy");

// What the box shows, for a failure message: its text, and the caret or the selection.
QByteArray Shown(LogDateEdit* box)
{
    const QLineEdit* edit = EditOf(box);
    const QString where = edit->hasSelectedText()
                              ? QStringLiteral("%1 to %2 selected").arg(edit->selectionStart()).arg(edit->selectionEnd())
                              : QStringLiteral("the caret at %1").arg(edit->cursorPosition());
    return QStringLiteral("\"%1\" (%2; its date %3)").arg(box->text(), where, box->date().toString(kFormat)).toUtf8();
}

// Whether a text has the mask's shape: "dd/mm/yyyy" with its slashes, each place a digit or "_".
bool MaskShape(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9_]{2}/[0-9_]{2}/[0-9_]{4}$"));
    return shape.match(text).hasMatch();
}

// Whether a step pastes a whole date over the box, as over Ctrl+A: a text that holds more than
// the part with the caret (a separator, or more digits than the part has places), pasted while
// the box shows the mask's shape.
bool PastedWhole(LogDateEdit* box, const QString& step)
{
    if (!step.startsWith(QLatin1String("paste:")) || !MaskShape(box->text()))
        return false;
    const QString text = step.section(u':', 1);
    const QLineEdit* edit = EditOf(box);
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int places = at <= 5 ? 2 : 4;
    return std::any_of(text.begin(), text.end(), [](QChar c) { return QStringLiteral("/-.").contains(c); }) ||
           std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) > places;
}

// A sequence of the box's own edits: digits and slashes typed, a click in a part, the keys that
// move the caret, remove, select, cut, copy, undo and redo, a paste of a part, of a whole date
// and of junk, and a switch to another window and back.
QStringList RandomSteps(QRandomGenerator& random)
{
    static const QStringList keys = {QStringLiteral("Left"),   QStringLiteral("Right"),  QStringLiteral("Home"),
                                     QStringLiteral("End"),    QStringLiteral("Delete"), QStringLiteral("BackSpace"),
                                     QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+X"), QStringLiteral("Ctrl+C"),
                                     QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Y"), QStringLiteral("Ctrl+Shift+Z"),
                                     QStringLiteral("switch")};
    static const QStringList pasted = {
        QStringLiteral("7"),          QStringLiteral("12"),       QStringLiteral("2024"),    // a part
        QStringLiteral("04/11/2026"), QStringLiteral("04112026"), QStringLiteral("4-11-26"),  // a whole date
        QStringLiteral("abc"),        QStringLiteral("1234567890123"), QStringLiteral("24 Nov 2026")};  // junk
    QStringList steps;
    const int count = 1 + int(random.bounded(20));
    for (int i = 0; i < count; ++i) {
        const int kind = int(random.bounded(100));
        if (kind < 30) {
            steps << QString::number(random.bounded(10));
        } else if (kind < 34) {
            steps << QStringLiteral("/");
        } else if (kind < 48) {
            const int part = int(random.bounded(3));
            const int width = part == 2 ? 4 : 2;
            steps << QStringLiteral("click:%1").arg(part * 3 + int(random.bounded(width + 1)));
        } else if (kind < 58) {
            steps << QStringLiteral("paste:") + pasted.at(int(random.bounded(pasted.size())));
        } else {
            steps << keys.at(int(random.bounded(keys.size())));
        }
    }
    return steps;
}

// A whole date typed over the box, in one of the forms it takes.
QString WholeDate(QRandomGenerator& random, QDate* date)
{
    *date = QDate(1900, 1, 1).addDays(random.bounded(200 * 365));
    switch (random.bounded(3)) {
    case 0:
        return date->toString(kFormat);
    case 1:
        return date->toString(QStringLiteral("ddMMyyyy"));
    default:
        return date->toString(date->year() >= 2000 && date->year() < 2100 ? QStringLiteral("d/M/yy") : QStringLiteral("d/M/yyyy"));
    }
}
}  // namespace

QLineEdit* EditOf(LogDateEdit* box)
{
    return box->findChild<QLineEdit*>();
}

std::optional<QPoint> PointAt(LogDateEdit* box, int pos)
{
    QLineEdit* edit = EditOf(box);
    const int y = edit->height() / 2;
    QList<int> xs;
    for (int x = 0; x < edit->width(); ++x)
        if (edit->cursorPositionAt(QPoint(x, y)) == pos)
            xs << x;
    if (xs.isEmpty())
        return std::nullopt;
    return QPoint(xs.at(xs.size() / 2), y);
}

bool OnTheClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    return QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == text; }, kPatienceMs);
}

bool ChooseInMenu(LogDateEdit* box, const QString& caption, QMap<QString, bool>* actions)
{
    bool chosen = false;
    bool found = false;
    QTimer menuWatch;
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || found || !menu->isVisible())
            return;
        found = true;
        QAction* choice = nullptr;
        for (QAction* action : menu->actions()) {
            const QString shown = action->text().remove(u'&').section(u'\t', 0, 0);
            if (action->isSeparator())
                continue;
            if (actions)
                actions->insert(shown, action->isEnabled());
            if (shown == caption && action->isEnabled())
                choice = action;
        }
        if (!choice) {
            menu->close();
            return;
        }
        chosen = true;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(choice).center());
    });
    menuWatch.start(20);
    QLineEdit* edit = EditOf(box);
    QTest::mouseClick(box->window()->windowHandle(), Qt::RightButton, {}, InWindow(edit, QPoint(8, edit->height() / 2)));
    return QTest::qWaitFor([&] { return found && !QApplication::activePopupWidget(); }, kPatienceMs) && chosen;
}

QByteArray Give(LogDateEdit* box, const QString& step, const WindowSwitch& windowSwitch)
{
    static const QMap<QString, Qt::Key> alone = {
        {QStringLiteral("Shift"), Qt::Key_Shift}, {QStringLiteral("Ctrl"), Qt::Key_Control}, {QStringLiteral("Alt"), Qt::Key_Alt}};
    QWidget* window = box->window();
    const QByteArray named = step.toUtf8() + ": ";
    if (step.startsWith(QLatin1String("click:")) || step.startsWith(QLatin1String("dclick:"))) {
        // Clicked where the box shows the character now: the text box places its text (scrolled
        // or not) when it paints. Where the text is longer than the box shows, the nearest
        // character on show.
        EditOf(box)->repaint();
        const int asked = std::min(step.section(u':', 1).toInt(), int(EditOf(box)->displayText().size()));
        std::optional<QPoint> point;
        for (int off = 0; !point && off <= EditOf(box)->displayText().size(); ++off)
            point = PointAt(box, asked - off) ? PointAt(box, asked - off) : PointAt(box, asked + off);
        if (!point)
            return named + "no point of the box puts the caret in " + Shown(box);
        if (step.startsWith(u'd'))
            QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, InWindow(EditOf(box), *point));
        else
            Click(EditOf(box), *point);
        if (!QTest::qWaitFor([&] { return box->hasFocus(); }, kPatienceMs))
            return named + "the box did not have the focus";
    } else if (step.startsWith(QLatin1String("menu:"))) {
        // "menu:" alone opens the menu and closes it.
        QMap<QString, bool> actions;
        const QString caption = step.section(u':', 1);
        if (!ChooseInMenu(box, caption, &actions) && (!caption.isEmpty() || actions.isEmpty()))
            return named + (actions.isEmpty() ? "no menu came" : "not offered");
    } else if (step.startsWith(QLatin1String("paste:"))) {
        if (!OnTheClipboard(step.section(u':', 1)))
            return named + "the text did not get onto the clipboard";
        Key(window, Qt::Key_V, Qt::ControlModifier);
    } else if (step == QLatin1String("switch")) {
        if (!windowSwitch)
            return named + "no other window to switch to";
        if (const QByteArray failed = windowSwitch(); !failed.isEmpty())
            return named + failed;
    } else if (alone.contains(step)) {
        Key(window, alone.value(step));
    } else if (step.at(0).isUpper()) {
        const QKeySequence key(step, QKeySequence::PortableText);
        if (key.count() != 1)
            return named + "not a key";
        Key(window, key[0].key(), key[0].keyboardModifiers());
    } else {
        Type(window, step);
    }
    return {};
}

QByteArray RunSequence(LogDateEdit* box, quint32 seed, const WindowSwitch& windowSwitch)
{
    // All that is given is drawn first, from the seed alone.
    QRandomGenerator random(seed);
    const QDate start = QDate(2000, 1, 1).addDays(random.bounded(40 * 365));
    const QStringList steps = RandomSteps(random);
    enum Ending { Whole, Day, Escape, Emptied, Unchanged };
    const auto ending = Ending(random.bounded(5));
    // Ctrl+A, a whole date typed, Enter.
    QDate wholeDate;
    const QString whole = WholeDate(random, &wholeDate);
    // A click before the first or the second digit of the day, or Home, and two digits. (A click
    // before the slash puts the caret after it, in the month, where the text box's mask moves it
    // from the left.)
    const int dayAt = int(random.bounded(3));
    const QString day = QString::number(random.bounded(4)) + QString::number(random.bounded(10));
    // The box emptied, the emptying maybe taken back and made again, and a date of this century
    // typed part by part, a day from 4 or a month from 2 with one digit.
    QStringList emptying = {QStringLiteral("Ctrl+A"), QStringList{"Delete", "BackSpace", "Ctrl+X"}.at(random.bounded(3))};
    if (random.bounded(2))
        emptying << QStringLiteral("Ctrl+Z") << QStringList{"Ctrl+Y", "Ctrl+Shift+Z"}.at(random.bounded(2));
    const QDate partDate = QDate(2000, 1, 1).addDays(random.bounded(100 * 365));
    const QString parts = partDate.toString(QStringLiteral("%1/%2/yy")
                                                .arg(partDate.day() >= 4 ? QStringLiteral("d") : QStringLiteral("dd"),
                                                     partDate.month() >= 2 ? QStringLiteral("M") : QStringLiteral("MM")));
    // A digit typed, then what leaves the box as it was (the digit taken back and made again, a
    // window switch, Ctrl+C), then digits: they land as they do without it.
    const QString digit = QString::number(random.bounded(10));
    static const QList<QStringList> idle = {{"Ctrl+Z", "Ctrl+Y"}, {"Ctrl+Z", "Ctrl+Shift+Z"}, {"switch"}, {"Ctrl+C"}};
    const QStringList unchanged = idle.at(random.bounded(idle.size()));
    const QString digits = QString::number(random.bounded(10000));

    int refusals = 0;
    const auto refused = [&refusals] { ++refusals; };
    const QMetaObject::Connection notADate = QObject::connect(box, &LogDateEdit::NotADate, refused);
    const QMetaObject::Connection beforeFirst = QObject::connect(box, &LogDateEdit::BeforeFirstDate, refused);
    const auto disconnect = qScopeGuard([&] {
        QObject::disconnect(notADate);
        QObject::disconnect(beforeFirst);
    });

    QStringList given;
    const auto failed = [&](const QByteArray& what) {
        return "seed " + QByteArray::number(seed) + ", the box on " + start.toString(kFormat).toUtf8() + ", after " +
               given.join(QStringLiteral(", ")).toUtf8() + ": " + what;
    };
    // DATE_BOX_TRACE set: each step and what the box shows after it, to follow a sequence.
    static const bool trace = qEnvironmentVariableIsSet("DATE_BOX_TRACE");
    const auto give = [&](const QStringList& more) -> QByteArray {
        for (const QString& step : more) {
            given << step;
            const QByteArray wrong = Give(box, step, windowSwitch);
            if (trace)
                qInfo("%s -> %s", qPrintable(step), Shown(box).constData());
            if (!wrong.isEmpty())
                return failed(wrong);
        }
        return {};
    };
    const auto shows = [&](const QString& expected) -> QByteArray {
        if (box->text() != expected)
            return failed("the box shows " + Shown(box) + " where it should show \"" + expected.toUtf8() + "\"");
        return {};
    };
    // The box on its date, the day selected, and the steps given. Escape goes back to the date
    // the box held before the entry, or to the one the entry gave when all of it was selected.
    QDate escaped;
    const auto begin = [&]() -> QByteArray {
        given.clear();
        box->setDate(start);
        box->setSelectedSection(QDateTimeEdit::DaySection);
        escaped = start;
        for (const QString& step : steps) {
            const QString before = box->text();
            const bool selectsAll = step == QLatin1String("Ctrl+A") || PastedWhole(box, step);
            if (const QByteArray wrong = give({step}); !wrong.isEmpty())
                return wrong;
            if (selectsAll && LogDateEdit::DateOf(before).isValid())
                escaped = LogDateEdit::DateOf(before);
        }
        QCoreApplication::processEvents();  // what the steps set going has run
        if (refusals != 0)
            return failed("an entry was refused before it ended");
        return {};
    };
    const auto holds = [&](const QDate& date) -> QByteArray {
        QCoreApplication::processEvents();
        if (box->date() != date || box->text() != date.toString(kFormat) || refusals != 0)
            return failed("the box shows " + Shown(box) + (refusals ? ", refused," : "") + " where it should hold " +
                          date.toString(kFormat).toUtf8());
        return {};
    };
    const auto escape = [&]() -> QByteArray {
        if (const QByteArray wrong = give({QStringLiteral("Escape")}); !wrong.isEmpty())
            return wrong;
        return holds(escaped);
    };

    if (const QByteArray wrong = begin(); !wrong.isEmpty())
        return wrong;
    const QString shown = box->text();
    QByteArray wrong;
    switch (ending) {
    case Whole:
        if ((wrong = give({QStringLiteral("Ctrl+A"), whole, QStringLiteral("Return")})).isEmpty())
            wrong = holds(wholeDate);
        return wrong;
    case Emptied:
        if ((wrong = give(emptying + QStringList{parts})).isEmpty() &&
            (wrong = shows(partDate.toString(QStringLiteral("dd/MM/yy__")))).isEmpty() &&
            (wrong = give({QStringLiteral("Return")})).isEmpty())
            wrong = holds(partDate);
        return wrong;
    case Unchanged: {
        // The digits given once without what changes nothing, then again with it. A digit that
        // changed nothing is not taken back: an undo would take back an edit before it.
        if (!(wrong = give({digit, digits})).isEmpty())
            return wrong;
        const QString without = box->text();
        if (!(wrong = begin()).isEmpty())
            return wrong;
        const QString before = box->text();
        if (!(wrong = give({digit})).isEmpty())
            return wrong;
        const bool undone = unchanged.first() == QLatin1String("Ctrl+Z");
        if ((box->text() != before || !undone) && !(wrong = give(unchanged)).isEmpty())
            return wrong;
        if ((wrong = give({digits})).isEmpty())
            wrong = shows(without);
        return wrong;
    }
    case Day:
        if (MaskShape(shown)) {
            const QString toDay = dayAt < 2 ? QStringLiteral("click:%1").arg(dayAt) : QStringLiteral("Home");
            if (!(wrong = give({toDay, day})).isEmpty() || !(wrong = shows(day + shown.mid(2))).isEmpty())
                return wrong;
        }
        return escape();
    case Escape:
        return escape();
    }
    return {};
}

QList<quint32> Seeds(const QList<quint32>& fixed)
{
    static const QRegularExpression range(QStringLiteral("^(\\d+)-(\\d+)$"));
    const QRegularExpressionMatch asked = range.match(qEnvironmentVariable("DATE_BOX_SEEDS"));
    if (!asked.hasMatch())
        return fixed;
    QList<quint32> seeds;
    for (quint32 seed = asked.captured(1).toUInt(); seed <= asked.captured(2).toUInt(); ++seed)
        seeds << seed;
    return seeds;
}

}  // namespace dateboxtest
