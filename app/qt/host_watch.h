// SPDX-License-Identifier: MIT
// Purpose: the embedded window's tie to the host's: the keyboard focus taken from it, its going away.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QWindow>

namespace enlazio {

// X11: the server destroys a child window with its parent and tells us so. Without this
// the tool would run on with no window at all. Other platforms never report it.
// Shown inside the host, the window takes the keyboard focus from it, as a window the host
// starts does: Qt never gives the X focus to a window in a foreign parent by itself.
class HostWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Watches the native window embedded, a child of the host's. Installs itself.
    explicit HostWatch(WId embedded, QObject* parent = nullptr);
    ~HostWatch() override;

    // Gives the embedded window the X keyboard focus, unless it has it. Done once it is mapped
    // inside the host; the window asks again whenever Qt makes it the active window (a click
    // in it, its dialog closed), which for a window in a foreign parent moves no X focus.
    void takeKeyboardFocus();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void hostGone();

private:
    WId m_embedded;
};

} // namespace enlazio
