#pragma once

// The window manager's close request, given by its own protocol rather than by its key binding:
// a _NET_CLOSE_WINDOW message to the root window, on which the manager sends the window the
// same close request (WM_DELETE_WINDOW) as its title bar's close button. A key such as Alt+F4,
// given through the X server, may be lost before the manager acts on it; a message the manager
// reads is not. The manager acts only on windows it manages, so the request waits for that
// first, and it is sent once. Tests that include this link libxcb (every WINDOW_MANAGER test).

#include "Patience.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEvent>
#include <QList>
#include <QString>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace windowtest {

// A connection of the test's own to its X display (DISPLAY).
class XDisplay {
public:
    XDisplay() : m_connection(xcb_connect(nullptr, &m_screen))
    {
        if (!IsOpen())
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screen && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem > 0)
            m_root = screens.data->root;
    }
    ~XDisplay() { xcb_disconnect(m_connection); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool IsOpen() const { return m_connection && xcb_connection_has_error(m_connection) == 0; }
    xcb_window_t Root() const { return m_root; }
    xcb_connection_t* Connection() const { return m_connection; }

    xcb_atom_t Atom(const char* name) const
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A property of a window, as its raw bytes; empty when it has none.
    QByteArray Property(xcb_window_t window, const char* name) const
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // The values of a property of 32-bit values (window ids, cardinals).
    QList<quint32> Values(xcb_window_t window, const char* name) const
    {
        const QByteArray bytes = Property(window, name);
        QList<quint32> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * 4);
        return values;
    }

    // The window that has the keyboard focus (XCB_NONE: none; 1: the window under the pointer).
    quint32 InputFocus() const
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
        return reply ? reply->focus : quint32(XCB_WINDOW_NONE);
    }

    // Whether the X server answers a request of this connection within `ms` milliseconds. It
    // answers no one else while a client holds it grabbed (a window manager does, for a moment,
    // while it takes a window in).
    bool AnswersWithin(int ms) const
    {
        const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(m_connection);
        xcb_flush(m_connection);
        QDeadlineTimer deadline(ms);
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(m_connection, cookie.sequence, &reply, &error)) {
                std::free(reply);
                std::free(error);
                return true;
            }
            pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            const qint64 left = deadline.remainingTime();
            if (left <= 0 || ::poll(&readable, 1, int(left)) < 0 || !IsOpen()) {
                xcb_discard_reply(m_connection, cookie.sequence);
                return false;
            }
            // Reads what came; this connection asks for no events.
            std::free(xcb_poll_for_event(m_connection));
        }
    }

    // The windows the window manager manages, as it lists them on the root window.
    QList<quint32> ManagedWindows() const { return Values(m_root, "_NET_CLIENT_LIST"); }
    bool IsManaged(quint64 window) const { return ManagedWindows().contains(quint32(window)); }

    // Asks the window manager to close `window` as its close button does.
    bool RequestClose(quint64 window) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window);
        message.type = Atom("_NET_CLOSE_WINDOW");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2;  // from a pager: a request the user gave
        const xcb_void_cookie_t sent = xcb_send_event_checked(
            m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&message));
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(m_connection, sent), &std::free);
        return !error && IsOpen();
    }

private:
    int m_screen = 0;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

// The window of process `pid` whose title begins with `titleStart`, once the window manager
// manages it (0 when none is within the patience).
inline quint64 ManagedWindowOf(qint64 pid, const QString& titleStart)
{
    XDisplay display;
    quint64 found = 0;
    (void)QTest::qWaitFor([&] {
        if (!display.IsOpen())
            return true;
        for (quint32 window : display.ManagedWindows()) {
            const QList<quint32> windowPid = display.Values(window, "_NET_WM_PID");
            if (!windowPid.isEmpty() && windowPid.first() == quint32(pid)
                && QString::fromUtf8(display.Property(window, "_NET_WM_NAME")).startsWith(titleStart)) {
                found = window;
                return true;
            }
        }
        return false;
    }, kPatienceMs);
    return found;
}

// Asks the window manager, once, to close `window`, as a user's click of its close button
// does, once the manager manages it. Empty when the request was given; otherwise which step did
// not happen. What the request does is for the caller to wait for.
inline QString CloseByWindowManager(quint64 window)
{
    XDisplay display;
    if (!display.IsOpen())
        return QStringLiteral("the test could not open its X display");
    if (!QTest::qWaitFor([&] { return display.IsManaged(window); }, kPatienceMs))
        return QStringLiteral("the window manager did not take window %1 in").arg(window);
    if (!display.RequestClose(window))
        return QStringLiteral("the close request for window %1 could not be sent").arg(window);
    return {};
}

// For a window of the test's own: asks the window manager, once, to close it, and waits until
// the request has reached the window (its close event has come, whatever the window answers).
// Empty when it has; otherwise which step did not happen.
inline QString CloseByWindowManager(QWidget* window)
{
    struct CloseSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Close)
                seen = true;
            return false;
        }
    } close;
    window->installEventFilter(&close);
    QString failed = CloseByWindowManager(window->winId());
    if (failed.isEmpty() && !QTest::qWaitFor([&] { return close.seen; }, kPatienceMs))
        failed = QStringLiteral("the window manager's close request did not reach window %1").arg(window->winId());
    window->removeEventFilter(&close);
    return failed;
}

}  // namespace windowtest
