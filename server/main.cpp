#include "clock/TimeZone.h"
#include "process/Memory.h"
#include "process/StopSignals.h"
#include "process/WindowSystemStart.h"
#include "MsgBox.h"
#include "frmTessarinMobileClient.h"

#include <QApplication>

#include <optional>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    platform::KeepTimeZoneLoaded();
    platform::KeepMemoryForReplies();
    // Every connection takes a file descriptor: the soft limit of open files is raised to the
    // hard limit.
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    std::optional<platform::WindowSystemStart> windowSystem(
        std::in_place, QStringLiteral("Corvantis"),
        QStringLiteral("To run the server without its window: QT_QPA_PLATFORM=offscreen ./Corvantis, as scripts/run does."));
    QApplication app(argc, argv);
    windowSystem.reset();
    QApplication::setApplicationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANTIS_VERSION));
    // The window decides when the program ends (its close or a refused start-up).
    QApplication::setQuitOnLastWindowClosed(false);

    // A stop signal that comes while the window loads waits for the event loop. One that comes
    // while a message is on show (at start, say) closes it as its default button does, and no
    // later message waits for a user: the program goes on as after that answer, and ends.
    platform::StopSignals stopSignals;
    MsgBox::AnswerBoxesOnStop(stopSignals);
    frmTessarinMobileClient window;
    if (window.IsUnloaded())
        return window.ExitCode();
    MsgBox::CloseOnStop(stopSignals, &window, [&window] { window.CloseFromOutside(); });
    QObject::connect(&window, &frmTessarinMobileClient::Unloaded, &app,
                     [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
