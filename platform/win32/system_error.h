// SPDX-License-Identifier: MIT
// Purpose: Windows error codes as text, and UTF-16 to and from UTF-8, for the Win32 side of every seam.
#pragma once

#include <string>
#include <string_view>
#include <windows.h>

namespace enlazio::platform {

// The system's own words for a GetLastError() code, as UTF-8 on one line.
std::string systemMessage(DWORD error);

std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);

} // namespace enlazio::platform
