// SPDX-License-Identifier: MIT
// Purpose: an 8-bit code page as the system converts it, in both directions, as tables built once.
#pragma once

#include <array>
#include <vector>

namespace enlazio::platform {

// Code page number (1252, 437, 850): the character each byte stands for; U+FFFD for a
// byte that stands for none. Throws std::runtime_error when the system lacks the code page.
std::array<char32_t, 256> codePageToUnicode(unsigned codePage);

// For each UTF-16 code unit, the byte the system writes for it; 0 where it writes none of
// its own (the caller writes "?"). toUnicode is what codePageToUnicode gave.
std::vector<unsigned char> unicodeToCodePage(unsigned codePage, const std::array<char32_t, 256>& toUnicode);

} // namespace enlazio::platform
