// SPDX-License-Identifier: MIT
// Purpose: a vertical three-colour gradient painted into a rectangle, the panels of the Win32 window.
#include "app/win32/gradient_fill.h"

namespace enlazio::win32 {
namespace {

BYTE blend(BYTE from, BYTE to, double t)
{
    return static_cast<BYTE>(from + (to - from) * t + 0.5);
}

COLORREF blend(COLORREF from, COLORREF to, double t)
{
    return RGB(blend(GetRValue(from), GetRValue(to), t), blend(GetGValue(from), GetGValue(to), t),
               blend(GetBValue(from), GetBValue(to), t));
}

} // namespace

void fillVerticalGradient(HDC dc, const RECT& area, COLORREF top, COLORREF middle, COLORREF bottom)
{
    // Our own painting, one row at a time, so that both edge rows carry their colour
    // exactly, as the Linux window paints them.
    const int height = area.bottom - area.top;
    for (int row = 0; row < height; ++row) {
        const double t = height > 1 ? static_cast<double>(row) / (height - 1) : 0.0;
        const COLORREF colour = t <= 0.5 ? blend(top, middle, t * 2) : blend(middle, bottom, t * 2 - 1);
        HBRUSH brush = ::CreateSolidBrush(colour);
        const RECT line { area.left, area.top + row, area.right, area.top + row + 1 };
        ::FillRect(dc, &line, brush);
        ::DeleteObject(brush);
    }
}

} // namespace enlazio::win32
