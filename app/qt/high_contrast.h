// SPDX-License-Identifier: MIT
// Purpose: whether the desktop asks for high contrast, as the window's Qt view reads it on Linux.
#pragma once

namespace enlazio {

// True when the desktop's theme is a high-contrast one: GTK_THEME names it (HighContrast,
// HighContrastInverse ...), as GTK and Qt's GTK platform theme read it. The colours themselves
// then come from the application's palette, which that theme provides.
bool desktopAsksHighContrast();

} // namespace enlazio
