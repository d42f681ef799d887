// SPDX-License-Identifier: MIT
// Purpose: the folder of the running program on Linux, from /proc/self/exe.
#include "app/form/executable_folder.h"

namespace enlazio {

std::filesystem::path executableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec);
    return self.parent_path();
}

} // namespace enlazio
