#include "MsgBox.h"

#include "process/StopSignals.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace MsgBox {

namespace {
Hook& CurrentHook()
{
    static Hook hook;
    return hook;
}

bool g_answerByDefault = false;
// The boxes on show, innermost last.
QList<QPointer<QMessageBox>>& OnShow()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}

void CloseByDefault(QMessageBox* box)
{
    if (QAbstractButton* button = box->defaultButton())
        button->click();
    else
        box->reject();
}


// The widest a box may be on its screen.
int BoxLimit(const QScreen& screen)
{
    const int screenWidth = screen.availableGeometry().width();
    return screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
}

// A box breaks a line that is wider than half the screen, even where the box could show it
// whole. A line of a message may be a command to type as it stands: the box is made as wide
// as its widest line instead, up to the widest a box may be with its icon and margins; only a
// line wider than that is broken.
void KeepLinesWhole(QMessageBox& box, const QString& text)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.screen();
    if (!label || !screen)
        return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int iconAndMargins = 120;
    label->setMinimumWidth(std::max(0, std::min(widest + 4, BoxLimit(*screen) - iconAndMargins)));
}

// The window manager draws a box's title on the frame's title bar, beside the frame's buttons,
// and cuts it short where the box is narrower than that needs; Qt sizes a box for its text and
// leaves little room for the title. The box is made as wide as its whole title needs, up to the
// widest a box may be: the title in the desktop's font made bold (the title bar's own font is
// the window manager's, which a program cannot ask for; title bars use about that size),
// centred on the bar between room for three buttons on either side (a window manager puts the
// window's picture on one side and three buttons on the other, each about as wide as the bar
// is high, and centres the title on the whole bar).
void KeepTitleWhole(QMessageBox& box, const QString& title)
{
    auto* buttons = box.findChild<QDialogButtonBox*>();
    const QScreen* screen = box.screen();
    if (!buttons || !screen || !box.layout() || title.isEmpty())
        return;
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int titleBar = metrics.height() + 8;
    const int needed = metrics.horizontalAdvance(title) + 2 * 3 * titleBar;
    // The buttons' row spans the box from margin to margin.
    const QMargins margins = box.layout()->contentsMargins();
    buttons->setMinimumWidth(std::max(0, std::min(needed, BoxLimit(*screen)) - margins.left() - margins.right()));
}

// A box or an event line written to the terminal: one line, "<kind>: <title> | <text>", the text's
// line breaks (CR LF) shown as " / ".
void WriteLine(const char* kind, const QString& title, const QString& text)
{
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    std::fprintf(stderr, "%s: %s | %s\n", kind, qUtf8Printable(caption), qUtf8Printable(line));
    std::fflush(stderr);
}

QList<int> AnswersOf(int style)
{
    switch (style & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

QMessageBox::StandardButton ButtonOf(int answer)
{
    switch (answer) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}
}  // namespace

bool Unattended()
{
    if (g_answerByDefault)
        return true;
    const QString mode = qEnvironmentVariable("CORVANTIS_MESSAGE_BOXES");
    if (mode.compare(QStringLiteral("log"), Qt::CaseInsensitive) == 0)
        return true;
    if (mode.compare(QStringLiteral("show"), Qt::CaseInsensitive) == 0)
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform.compare(QStringLiteral("offscreen"), Qt::CaseInsensitive) == 0
           || platform.compare(QStringLiteral("minimal"), Qt::CaseInsensitive) == 0;
}

namespace {

// What waits for the boxes on show to be closed, and the code that showed them to go on with
// their answers: the close of a window asked to stop.
struct Waiting {
    QPointer<QObject> context;
    std::function<void()> action;
};
std::vector<Waiting>& WaitingForNoneOnShow()
{
    static std::vector<Waiting> waiting;
    return waiting;
}

// Runs `action` from the event loop, so that the code that showed the last box goes on with its
// answer first; while a box is still on show then, it waits for that box (Show hands it on).
void WhenNoneOnShow(QObject* context, std::function<void()> action)
{
    QTimer::singleShot(0, context, [context, action = std::move(action)]() mutable {
        if (OnShow().isEmpty())
            action();
        else
            WaitingForNoneOnShow().push_back({context, std::move(action)});
    });
}

// A stop signal: every box on show is closed as its default button closes it, and every later
// box is answered so at once, as where no one can answer one.
void AnswerByDefaultFromNowOn()
{
    g_answerByDefault = true;
    const QList<QPointer<QMessageBox>> boxes = OnShow();
    for (const QPointer<QMessageBox>& box : boxes)
        if (box)
            CloseByDefault(box);
}

}  // namespace

void AnswerBoxesOnStop(platform::StopSignals& stopSignals)
{
    QObject::connect(&stopSignals, &platform::StopSignals::Received, &stopSignals, [] { AnswerByDefaultFromNowOn(); });
}

void CloseOnStop(platform::StopSignals& stopSignals, QObject* window, std::function<void()> close)
{
    const auto closeWhenNoneOnShow = [window, close] { WhenNoneOnShow(window, close); };
    QObject::connect(&stopSignals, &platform::StopSignals::Received, window, closeWhenNoneOnShow);
    if (g_answerByDefault)
        closeWhenNoneOnShow();  // the signal came while the window loaded
}

void SetHook(Hook hook)
{
    CurrentHook() = std::move(hook);
}

int DefaultAnswer(int style)
{
    const QList<int> answers = AnswersOf(style);
    const int which = (style >> 8) & 3;
    return answers.value(which, answers.first());
}

void Tell(const QString& text, const QString& title)
{
    WriteLine("Event", title, text);
}

int Show(QWidget* parent, const QString& prompt, int style, const QString& title)
{
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    if (CurrentHook())
        return CurrentHook()(prompt, style, caption);
    if (Unattended()) {
        WriteLine("Message box", caption, prompt);
        return DefaultAnswer(style);
    }

    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // Messages break their lines with CR LF; the box shows one line break for each.
    QString shown = prompt;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    KeepLinesWhole(box, shown);
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    const QList<int> answers = AnswersOf(style);
    for (int answer : answers)
        box.addButton(ButtonOf(answer));
    box.setDefaultButton(ButtonOf(DefaultAnswer(style)));
    if (answers.contains(vbCancel))
        box.setEscapeButton(ButtonOf(vbCancel));
    else if (answers.contains(vbNo))
        box.setEscapeButton(ButtonOf(vbNo));
    KeepTitleWhole(box, caption);
    OnShow().append(&box);
    box.exec();
    OnShow().removeAll(&box);
    if (OnShow().isEmpty())
        for (Waiting& waiting : std::exchange(WaitingForNoneOnShow(), {}))
            if (waiting.context)
                WhenNoneOnShow(waiting.context, std::move(waiting.action));
    QAbstractButton* clicked = box.clickedButton();
    for (int answer : answers)
        if (clicked && clicked == box.button(ButtonOf(answer)))
            return answer;
    return answers.contains(vbCancel) ? int(vbCancel) : answers.last();
}

}  // namespace MsgBox
