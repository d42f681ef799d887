// SPDX-License-Identifier: MIT
// Purpose: the screen-centring rule of the main window, on the screen or inside the host's client area.
#include "app/win32/centre_window.h"

namespace enlazio::win32 {

POINT centredPosition(SIZE window)
{
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    return POINT { (screenWidth - window.cx) / 2, (screenHeight - window.cy) / 2 };
}

} // namespace enlazio::win32
