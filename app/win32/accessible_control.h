// SPDX-License-Identifier: MIT
// Purpose: a control's name, description and role for screen readers, given over the system's own accessible object.
#pragma once

#include <string>
#include <windows.h>

namespace enlazio::win32 {

// From now on a screen reader (or any client of the system's accessibility API, in any process)
// that asks the control for its object gets the system's own object for it, with this name,
// description and role (a ROLE_SYSTEM_ value). The control's text stays what it shows.
void setAccessibleText(HWND control, const std::string& name, const std::string& description, long role);

} // namespace enlazio::win32
