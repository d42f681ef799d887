// SPDX-License-Identifier: MIT
// Purpose: the screen-centring rule of the main window, on the screen or inside the host's client area.
#pragma once

#include <windows.h>

namespace enlazio::win32 {

// Half the difference between the screen's size and the window's in each direction. A
// top-level window gets it on the screen; a child window, embedded, the same numbers as a
// position in its parent's client area.
POINT centredPosition(SIZE window);

} // namespace enlazio::win32
