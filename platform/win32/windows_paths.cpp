// SPDX-License-Identifier: MIT
// Purpose: Windows paths on Windows: they name the real folders, and the file system ignores letter case.
#include "platform/windows_paths.h"

#include "platform/utf8_path.h"

namespace enlazio {

std::filesystem::path driveCRoot()
{
    return std::filesystem::path(L"C:\\");
}

std::filesystem::path resolveWindowsPath(std::string_view windowsPath)
{
    return pathFromUtf8(windowsPath);
}

} // namespace enlazio
