#include "clock/TimeZone.h"
#include "process/StopSignals.h"
#include "process/WindowSystemStart.h"
#include "MsgBox.h"
#include "frmTessarinMobileLog.h"

#include <QApplication>

#include <optional>

int main(int argc, char** argv)
{
    platform::KeepTimeZoneLoaded();
    std::optional<platform::WindowSystemStart> windowSystem(
        std::in_place, QStringLiteral("Lodrevin"),
        QStringLiteral("It shows the request log in a window: run it on a desktop, or over ssh -X."));
    QApplication app(argc, argv);
    windowSystem.reset();
    QApplication::setApplicationName(QStringLiteral("Lodrevin"));
    QApplication::setApplicationVersion(QStringLiteral(LODREVIN_VERSION));
    // The window decides when the program ends (its close or a refused start-up).
    QApplication::setQuitOnLastWindowClosed(false);

    // A stop signal that comes while the window loads waits for the event loop. One that comes
    // while a message is on show (at start, say) closes it as its default button does, and no
    // later message waits for a user: the program goes on as after that answer, and ends.
    platform::StopSignals stopSignals;
    MsgBox::AnswerBoxesOnStop(stopSignals);
    frmTessarinMobileLog window;
    if (window.IsUnloaded())
        return window.ExitCode();
    MsgBox::CloseOnStop(stopSignals, &window, [&window] { window.CloseFromOutside(); });
    QObject::connect(&window, &frmTessarinMobileLog::Unloaded, &app,
                     [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
