// SPDX-License-Identifier: MIT
// Purpose: a name for this run of the process, to name its own temporary files.
#pragma once

#include <string>

namespace enlazio::platform {

// This process's number and the time it began ("4242_1234567"): the number alone is given
// again to a later process (soon, on some systems), so a file named by it would pass for that
// process's own. No '.' and no '-' in it, so that it can sit inside a file's name.
std::string processTag();

// Whether the process a tag names (one processTag() gave, or a bare number) may still be
// running: false only when the system says no such process is there, or that the process
// there now began at another time, so that nothing of a live run is taken.
bool processRunning(const std::string& tag);

} // namespace enlazio::platform
