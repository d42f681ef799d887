// SPDX-License-Identifier: MIT
// Purpose: the folder of the running program on Windows, from GetModuleFileNameW.
#include "app/form/executable_folder.h"

#include <string>
#include <windows.h>

namespace enlazio {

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

} // namespace enlazio
