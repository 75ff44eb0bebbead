#pragma once

// Where the keyboard is, as Qt and as the X server see it, said in one line for a failure
// message; and the window manager held back, as on a busy machine it lags behind the program.
// For window tests on an X display with a window manager (tests/run-with-window-manager).

#include "WindowManagerClose.h"

#include <QApplication>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <signal.h>
#include <sys/types.h>

namespace windowtest {

// A window of the X display named by the program's window for it, if it has one.
inline QString XWindowName(quint32 id)
{
    if (id == XCB_WINDOW_NONE)
        return QStringLiteral("none");
    if (id == 1)
        return QStringLiteral("the window under the pointer");
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && window->winId() == id)
            return QStringLiteral("0x%1 (%2)").arg(id, 0, 16).arg(window->objectName());
    return QStringLiteral("0x%1").arg(id, 0, 16);
}

// "Qt: focus window …, active window …, focus widget …; X: keyboard in …, window manager's
// active window …".
inline QString FocusState()
{
    auto named = [](const QObject* object) {
        return object ? (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                         : object->objectName())
                      : QStringLiteral("none");
    };
    QString state = QStringLiteral("Qt: focus window %1, active window %2, focus widget %3")
                        .arg(named(QGuiApplication::focusWindow()), named(QApplication::activeWindow()),
                             named(QApplication::focusWidget()));
    XDisplay display;
    if (!display.IsOpen())
        return state + QStringLiteral("; the test could not open its X display");
    const QList<quint32> active = display.Values(display.Root(), "_NET_ACTIVE_WINDOW");
    return state + QStringLiteral("; X: keyboard in %1, window manager's active window %2")
                       .arg(XWindowName(display.InputFocus()),
                            active.isEmpty() ? QStringLiteral("none") : XWindowName(active.first()));
}

// Holds the window manager back: its process is stopped by Hold() and goes on at Release() or
// at the end of this object. The manager of tests/run-with-window-manager (openbox) names its
// process on the root window; it is looked up, and a connection of the test's own to the display
// opened, when this object is made, so that Hold() stops the manager at once, before it has gone
// on with what it was doing.
class WindowManagerHold {
public:
    WindowManagerHold()
    {
        const QList<quint32> pid = m_display.IsOpen() ? m_display.Values(m_display.Root(), "_OPENBOX_PID") : QList<quint32>();
        if (!pid.isEmpty())
            m_pid = pid_t(pid.first());
    }
    ~WindowManagerHold() { Release(); }
    WindowManagerHold(const WindowManagerHold&) = delete;
    WindowManagerHold& operator=(const WindowManagerHold&) = delete;

    // Stops the manager. A manager stopped while it holds the X server grabbed would hold every
    // program of the display: when the server does not answer at once (twice, so that a grab the
    // manager had asked for just before is seen too), the manager goes on again and is not held
    // (IsHeld() says which). Empty unless the manager could not be stopped at all, and why.
    QString Hold()
    {
        if (m_held)
            return {};
        if (m_pid <= 0)
            return QStringLiteral("the window manager does not name its process on the root window (_OPENBOX_PID)");
        if (::kill(m_pid, SIGSTOP) != 0)
            return QStringLiteral("the window manager (process %1) could not be stopped").arg(m_pid);
        m_held = true;
        if (!m_display.AnswersWithin(500) || !m_display.AnswersWithin(500))
            Release();
        return {};
    }
    bool IsHeld() const { return m_held; }
    void Release()
    {
        if (m_held)
            ::kill(m_pid, SIGCONT);
        m_held = false;
    }

private:
    XDisplay m_display;
    pid_t m_pid = 0;
    bool m_held = false;
};

}  // namespace windowtest
