// SPDX-License-Identifier: MIT
// Purpose: the user's data folder on Windows: %LOCALAPPDATA%\Enlazio, asked of the shell when the variable is unset.
#include "platform/user_data.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <string>

namespace enlazio::platform {

std::filesystem::path userDataFolder()
{
    // The variable first, so that a user (or a test) may move the folder.
    const DWORD needed = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (needed > 1) {
        std::wstring value(needed, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), needed);
        if (length > 0 && length < needed) {
            value.resize(length);
            return std::filesystem::path(value) / L"Enlazio";
        }
    }
    PWSTR known = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known != nullptr)
        folder = std::filesystem::path(known) / L"Enlazio";
    ::CoTaskMemFree(known);
    return folder;
}

} // namespace enlazio::platform
