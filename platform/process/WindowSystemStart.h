#pragma once

#include <QString>

namespace platform {

// Watches over the making of a program's QApplication, from its construction to its
// destruction. When no window system can be reached (no display, or one that cannot be opened:
// no platform plugin of Qt can be initialised), Qt ends the program with abort (status 134) and
// the advice to reinstall it. The program ends instead with status 1 and a line on standard
// error: "<program> cannot show its window: there is no display (DISPLAY is not set)." or "… on
// the display <name>.", then `advice` (how to do without the window). Qt's messages while the
// application is made are held: passed on as they came once it stands; left out when there is
// no display at all (they say the same at length); written before the line when a display was
// named, since they say why it could not be opened.
class WindowSystemStart {
public:
    WindowSystemStart(const QString& program, const QString& advice);
    // The application stands: Qt's messages go their way again, the held ones first.
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;
};

}  // namespace platform
