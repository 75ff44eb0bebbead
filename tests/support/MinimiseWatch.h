#pragma once

// Whether a program has asked the window manager to minimise a window of its own, told without
// waiting for a time. A program minimises its window by a WM_CHANGE_STATE message to the root
// window, which a client that watches the root window's structure sees as the manager does. A
// ping (_NET_WM_PING) sent to the window marks a moment: the program answers it, on the root
// window too, once it has done what it was doing when the ping came, so the messages seen before
// the answer are all that it asked until then. The watch is made before the program starts, so
// that none of its messages is missed. Tests that include this link libxcb.

#include "Patience.h"
#include "WindowManagerClose.h"

#include <QSet>
#include <QString>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace windowtest {

class MinimiseWatch {
public:
    MinimiseWatch()
    {
        if (!m_display.IsOpen())
            return;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Checked, so that the watch is in place once this returns.
        const xcb_void_cookie_t cookie =
            xcb_change_window_attributes_checked(m_display.Connection(), m_display.Root(), XCB_CW_EVENT_MASK, &mask);
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(m_display.Connection(), cookie), &std::free);
        m_watching = !error;
    }

    bool IsWatching() const { return m_watching && m_display.IsOpen(); }

    // Pings the program's `window` and reads the root window's messages until the program has
    // answered. Empty when it has; otherwise which step did not happen.
    QString Settle(quint64 window)
    {
        if (!IsWatching())
            return QStringLiteral("the test could not watch the root window of its X display");
        xcb_connection_t* connection = m_display.Connection();
        const quint32 token = 0x5e770000u + ++m_pings;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window);
        message.type = m_display.Atom("WM_PROTOCOLS");
        message.data.data32[0] = m_display.Atom("_NET_WM_PING");
        message.data.data32[1] = token;
        message.data.data32[2] = quint32(window);
        // No event mask: the message goes to the client that made the window.
        const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                                                              reinterpret_cast<const char*>(&message));
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection, sent), &std::free);
        if (error)
            return QStringLiteral("the ping could not be sent to window %1").arg(window);
        bool answered = false;
        (void)QTest::qWaitFor([&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto* seen = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (seen->type == m_display.Atom("WM_CHANGE_STATE") && seen->data.data32[0] == kIconicState)
                    m_minimiseAsked.insert(seen->window);
                else if (seen->type == m_display.Atom("WM_PROTOCOLS") && seen->data.data32[0] == m_display.Atom("_NET_WM_PING")
                         && seen->data.data32[1] == token && seen->data.data32[2] == quint32(window))
                    answered = true;
            }
            return answered || !m_display.IsOpen();
        }, kPatienceMs);
        if (!answered)
            return QStringLiteral("the program did not answer a ping to window %1").arg(window);
        return {};
    }

    // Whether the program asked to minimise `window` before its last answer to Settle.
    bool MinimiseAsked(quint64 window) const { return m_minimiseAsked.contains(quint32(window)); }

    // Whether the window manager shows `window` minimised (its WM_STATE is iconic).
    bool Minimised(quint64 window) const
    {
        return m_display.Values(xcb_window_t(window), "WM_STATE").value(0) == kIconicState;
    }

private:
    // The iconic state of WM_CHANGE_STATE and WM_STATE.
    static constexpr quint32 kIconicState = 3;

    XDisplay m_display;
    bool m_watching = false;
    quint32 m_pings = 0;
    QSet<quint32> m_minimiseAsked;
};

}  // namespace windowtest
