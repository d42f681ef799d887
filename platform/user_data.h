// SPDX-License-Identifier: MIT
// Purpose: the folder where the tool keeps what belongs to its user (the copies of the tables), per system.
#pragma once

#include <filesystem>

namespace enlazio::platform {

// "enlazio" in the user's data folder: $XDG_DATA_HOME/enlazio (by default
// ~/.local/share/enlazio) on POSIX, %LOCALAPPDATA%\Enlazio on Windows. The folder may not
// exist yet. Empty when the system names no such folder for the user.
std::filesystem::path userDataFolder();

} // namespace enlazio::platform
