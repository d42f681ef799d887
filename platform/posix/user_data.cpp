// SPDX-License-Identifier: MIT
// Purpose: the user's data folder on POSIX systems, as the XDG base directories name it.
#include "platform/user_data.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace enlazio::platform {

std::filesystem::path userDataFolder()
{
    // A relative XDG_DATA_HOME is to be ignored: it would move with the working folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::filesystem::path(data) / "enlazio";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/')
        return {};
    return std::filesystem::path(home) / ".local" / "share" / "enlazio";
}

} // namespace enlazio::platform
