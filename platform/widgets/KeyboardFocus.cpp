/*
 * Stops X11 client messages of type _NET_ACTIVE_WINDOW, the activation requests, before Qt handles
 * them. The public function does nothing when there is no QGuiApplication, no xcb connection, or
 * no atom can be had. The filter is built at most once per process, is kept in a function-level
 * static, and is never removed.
 */
#include "KeyboardFocus.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Passes over the client messages of one type (the activation requests) that reach the program.
class ActivationRequestsPassedOver : public QAbstractNativeEventFilter {
public:
    explicit ActivationRequestsPassedOver(xcb_atom_t type) : m_type(type) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by a client, as these are.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        // Returning true stops the event, so Qt never sees the request; every other event passes.
        return reinterpret_cast<const xcb_client_message_event_t*>(event)->type == m_type;
    }

private:
    xcb_atom_t m_type;
};

}  // namespace

void TakeActivationFromTheKeyboardFocus()
{
    // The static pointer makes every call after the first successful one return early.
    static std::unique_ptr<ActivationRequestsPassedOver> installed;
    if (installed || !qGuiApp)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const char name[] = "_NET_ACTIVE_WINDOW";
    // With only_if_exists set to 0, the server creates the atom if it is missing. The reply blocks
    // until it arrives, and is released with free.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return;
    installed = std::make_unique<ActivationRequestsPassedOver>(atom->atom);
    qGuiApp->installNativeEventFilter(installed.get());
}
