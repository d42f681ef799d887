// SPDX-License-Identifier: MIT
// Purpose: a vertical three-colour gradient painted into a rectangle, the panels of the Win32 window.
#pragma once

#include <windows.h>

namespace enlazio::win32 {

// The top colour along the top row, the middle colour at half height, the bottom colour
// along the bottom row, blended linearly between them.
void fillVerticalGradient(HDC dc, const RECT& area, COLORREF top, COLORREF middle, COLORREF bottom);

} // namespace enlazio::win32
