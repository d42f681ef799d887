// SPDX-License-Identifier: MIT
// Purpose: where the running program lies: its own folder (Aularis.ini beside it) and the folder of the files installed with it.
#pragma once

#include <filesystem>

namespace enlazio::platform {

// The folder of the program's own file, links resolved. Each system links its own definition.
std::filesystem::path executableFolder();

// The folder of the read-only files installed with the program (the help): on Windows the
// program's own folder, as the installer and the zip lay them out; on POSIX
// <executable folder>/../share/enlazio, as the package installs them under /usr.
std::filesystem::path installedDataFolder();

} // namespace enlazio::platform
