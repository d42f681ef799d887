// SPDX-License-Identifier: MIT
// Purpose: where the running program lies on Windows: its folder from GetModuleFileNameW, its data beside it.
#include "platform/executable_folder.h"

#include <string>
#include <windows.h>

namespace enlazio::platform {

std::filesystem::path executableFolder()
{
    // Paths may pass MAX_PATH; grow until the name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    return std::filesystem::path(name).parent_path();
}

std::filesystem::path installedDataFolder()
{
    return executableFolder();
}

} // namespace enlazio::platform
