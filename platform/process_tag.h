// SPDX-License-Identifier: MIT
// Purpose: this process's number, to name its own temporary files.
#pragma once

#include <string>

namespace enlazio::platform {

// This process's number, to tell its temporary files from another run's.
std::string processTag();

} // namespace enlazio::platform
