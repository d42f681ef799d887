// SPDX-License-Identifier: MIT
// Purpose: the user's data folder on Windows: %LOCALAPPDATA%\Enlazio, asked of the shell when the variable is unset.
#include "platform/user_data.h"

#include "platform/environment.h"
#include "platform/utf8_path.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <optional>
#include <string>

namespace enlazio::platform {

std::filesystem::path userDataFolder()
{
    // The variable first, so that a user (or a test) may move the folder.
    if (const std::optional<std::string> value = environmentVariable("LOCALAPPDATA"); value && !value->empty())
        return pathFromUtf8(*value) / L"Enlazio";
    PWSTR known = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known != nullptr)
        folder = std::filesystem::path(known) / L"Enlazio";
    ::CoTaskMemFree(known);
    return folder;
}

} // namespace enlazio::platform
