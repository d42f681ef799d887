// SPDX-License-Identifier: MIT
// Purpose: 8-bit code page tables from the system's own conversion (MultiByteToWideChar, WideCharToMultiByte).
#include "platform/code_page_tables.h"

#include <stdexcept>
#include <string>
#include <windows.h>

namespace enlazio::platform {

std::array<char32_t, 256> codePageToUnicode(unsigned codePage)
{
    if (!::IsValidCodePage(codePage))
        throw std::runtime_error("Windows has no code page " + std::to_string(codePage));
    std::array<char32_t, 256> table {};
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        wchar_t out = 0;
        const int made = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, &out, 1);
        table[static_cast<size_t>(b)] = made == 1 ? static_cast<char32_t>(out) : U'\uFFFD';
    }
    return table;
}

std::vector<unsigned char> unicodeToCodePage(unsigned codePage, const std::array<char32_t, 256>&)
{
    // What the system writes, best-fit characters included: "ő" comes out as "o" here, as it
    // does in every other program on this system.
    std::vector<unsigned char> table(0x10000, 0);
    for (unsigned u = 1; u < 0x10000; ++u) {
        const wchar_t in = static_cast<wchar_t>(u);
        char out = 0;
        if (::WideCharToMultiByte(codePage, 0, &in, 1, &out, 1, nullptr, nullptr) == 1)
            table[u] = static_cast<unsigned char>(out);
    }
    return table;
}

} // namespace enlazio::platform
