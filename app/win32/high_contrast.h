// SPDX-License-Identifier: MIT
// Purpose: whether the system asks for high contrast, as the window's Win32 view reads it.
#pragma once

namespace enlazio::win32 {

// True while the system's high-contrast setting is on. Linked from a file of its own, so that a
// test copy of the window can answer for a system that cannot be asked (Wine never turns it on).
bool systemAsksHighContrast();

} // namespace enlazio::win32
