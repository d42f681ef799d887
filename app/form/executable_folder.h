// SPDX-License-Identifier: MIT
// Purpose: the folder of the running program, where Aularis.ini lives.
#pragma once

#include <filesystem>

namespace enlazio {

// The folder of the program's own file, links resolved. Each system links its own definition.
std::filesystem::path executableFolder();

} // namespace enlazio
