// SPDX-License-Identifier: MIT
// Purpose: test helper: a system that always asks for high contrast, linked into the window's test copy.
#include "app/win32/high_contrast.h"

namespace enlazio::win32 {

bool systemAsksHighContrast()
{
    return true;
}

} // namespace enlazio::win32
