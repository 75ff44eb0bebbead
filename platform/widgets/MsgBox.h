#pragma once

#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace platform {
class StopSignals;
}

// Message boxes with the runtime's button and icon values, so that the values clsSetup passes
// with its Message event work unchanged.
namespace MsgBox {

enum Style {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum Answer { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Answers a box instead of showing it: gets the text, the style value and the title and
// returns the answer. Window tests install one; an empty function shows boxes again.
using Hook = std::function<int(const QString& prompt, int style, const QString& title)>;
void SetHook(Hook hook);

// The answer a box gives when its default button is pressed.
int DefaultAnswer(int style);

// Whether no one can answer a box: the environment variable CORVANTIS_MESSAGE_BOXES is "log"
// (unattended runs), or the program runs on a platform that shows nothing (offscreen or
// minimal, as a service does) and the variable is not "show", or the program has been asked to
// stop (AnswerBoxesOnStop).
bool Unattended();

// How a program's window ends on a stop signal (SIGINT, SIGTERM, SIGHUP), in two steps since a
// box may be on show while the window loads. AnswerBoxesOnStop, before the window is built: a
// stop signal closes every box on show as its default button does, and every later box is
// answered so at once, as where no one can answer one. CloseOnStop, once the window is built:
// each stop signal runs `close` from the event loop once no box is on show any more, the code
// that showed a box having gone on with its answer; at once when a signal came while the window
// loaded. Nothing runs once `window` is gone.
void AnswerBoxesOnStop(platform::StopSignals& stopSignals);
void CloseOnStop(platform::StopSignals& stopSignals, QObject* window, std::function<void()> close);

// A line that the window shows only in its event pane but that its user has to act on is
// written to the standard error stream as well, as a box is where no one can answer it: one line
// beginning "Event: " (with the title, an empty one standing for the program's own). The
// terminal or the service's log that the program was started from says it whether or not anyone
// sees the window.
void Tell(const QString& text, const QString& title = QString());

// Shows a modal box and returns the answer. An empty title stands for the program's own
// title. Unattended, no box opens: the box is written to the standard error stream as one line
// beginning "Message box: " and answered with its default button.
int Show(QWidget* parent, const QString& prompt, int style, const QString& title = QString());

}  // namespace MsgBox
