// SPDX-License-Identifier: MIT
// Purpose: paths to and from UTF-8 text, the same on every system (never through the ANSI code page).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace enlazio {

// Windows would read a plain std::string path in its ANSI code page, losing what that
// lacks ("€" under 1251); every path the tool builds from text goes through here.
inline std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The path as UTF-8, for messages and comparisons.
inline std::string utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace enlazio
