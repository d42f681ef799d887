// SPDX-License-Identifier: MIT
// Purpose: whether the desktop asks for high contrast, as the window's Qt view reads it on Linux.
#include "app/qt/high_contrast.h"

#include <QString>
#include <QtGlobal>

namespace enlazio {

bool desktopAsksHighContrast()
{
    // Qt 6.4 has no contrast setting of its own; the theme's name is what the desktop sets.
    // GTK_THEME may carry a variant after a colon ("HighContrast:dark").
    return qEnvironmentVariable("GTK_THEME").contains(QLatin1String("HighContrast"), Qt::CaseInsensitive);
}

} // namespace enlazio
