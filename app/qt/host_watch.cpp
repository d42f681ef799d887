// SPDX-License-Identifier: MIT
// Purpose: the embedded window's tie to the host's: the keyboard focus taken from it, its going away.
#include "app/qt/host_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace enlazio {
HostWatch::HostWatch(WId embedded, QObject* parent)
    : QObject(parent)
    , m_embedded(embedded)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

HostWatch::~HostWatch()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void HostWatch::takeKeyboardFocus()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool ours = focus != nullptr && focus->focus == m_embedded;
    std::free(focus);
    if (ours)
        return;
    // Gone with our window, the focus falls back to the host's. Checked, so that a window not
    // viewable meanwhile (BadMatch) leaves the focus where it was without an X error printed.
    const xcb_void_cookie_t cookie =
        xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, m_embedded, XCB_CURRENT_TIME);
    std::free(xcb_request_check(connection, cookie));
}

bool HostWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events sent by another client; the type is the rest.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAP_NOTIFY) {
        const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // Only a viewable window can take the focus: asked for once the server has mapped ours.
        if (mapped->window == m_embedded)
            takeKeyboardFocus();
        return false;
    }
    if (type != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    if (destroyed->window == m_embedded)
        Q_EMIT hostGone();
    return false;
}

} // namespace enlazio
