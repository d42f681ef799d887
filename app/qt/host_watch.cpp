// SPDX-License-Identifier: MIT
// Purpose: the embedded window's tie to the host's: takes the keyboard focus once shown inside it, notices when it goes away.
#include "app/qt/host_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace enlazio {
namespace {

// Only a viewable window can take the focus, so it is asked for once the server has mapped
// ours, with the server's present time. Checked, so that a host hidden meanwhile (BadMatch)
// leaves the focus where it was without an X error on the console.
void takeKeyboardFocus(xcb_window_t window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* connection = x11->connection();
    // Gone with our window, the focus falls back to the host's.
    const xcb_void_cookie_t cookie =
        xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    std::free(xcb_request_check(connection, cookie));
}

} // namespace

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
        if (mapped->window == m_embedded)
            takeKeyboardFocus(mapped->window);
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
