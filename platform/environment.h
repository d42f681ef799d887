// SPDX-License-Identifier: MIT
// Purpose: a variable of the process's environment as UTF-8 text, the same on every system.
#pragma once

#include <optional>
#include <string>

namespace enlazio::platform {

// The variable's value, UTF-8 (on Windows read as UTF-16, not through the ANSI code page);
// nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);

} // namespace enlazio::platform
