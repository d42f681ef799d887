// SPDX-License-Identifier: MIT
// Purpose: whether the system asks for high contrast, as the window's Win32 view reads it.
#include "app/win32/high_contrast.h"

#include <windows.h>

namespace enlazio::win32 {

bool systemAsksHighContrast()
{
    HIGHCONTRASTW contrast {};
    contrast.cbSize = sizeof contrast;
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) != FALSE
        && (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

} // namespace enlazio::win32
