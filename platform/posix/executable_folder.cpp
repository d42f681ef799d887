// SPDX-License-Identifier: MIT
// Purpose: where the running program lies on Linux: its folder from /proc/self/exe, its data under share/.
#include "platform/executable_folder.h"

namespace enlazio::platform {

std::filesystem::path executableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec);
    return self.parent_path();
}

std::filesystem::path installedDataFolder()
{
    return (executableFolder().parent_path() / "share" / "enlazio").lexically_normal();
}

} // namespace enlazio::platform
