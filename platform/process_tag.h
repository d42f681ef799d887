// SPDX-License-Identifier: MIT
// Purpose: this process's number, to name its own temporary files.
#pragma once

#include <string>

namespace enlazio::platform {

// This process's number, to tell its temporary files from another run's.
std::string processTag();

// Whether the process a tag names (one processTag() gave) may still be running: false only
// when the system says no such process is there, so that nothing of a live run is taken.
bool processRunning(const std::string& tag);

} // namespace enlazio::platform
