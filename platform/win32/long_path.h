// SPDX-License-Identifier: MIT
// Purpose: a path as the wide-char file functions take it past MAX_PATH (\\?\C:\..., \\?\UNC\server\share\...).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <windows.h>

namespace enlazio::platform {

// The path made absolute and normalised (as Windows itself would: separators, "." and "..",
// trailing dots and spaces), then prefixed so that the system takes it as it is, however long:
// "\\?\" before a drive, "\\?\UNC\" in place of a share's "\\". A path already so prefixed, a
// device ("\\.\") and an empty path are given back unchanged. Only the calls into the system
// see it: what the user reads keeps the path as the user wrote it.
std::wstring longPath(const std::filesystem::path& path);

// A Windows error code as the error std::filesystem would give, so that the texts the user
// reads are the same whichever road reached the folder.
std::error_code folderError(DWORD code);

} // namespace enlazio::platform
