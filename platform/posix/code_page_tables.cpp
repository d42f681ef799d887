// SPDX-License-Identifier: MIT
// Purpose: 8-bit code page tables from the C library's iconv converters.
#include "platform/code_page_tables.h"

#include <iconv.h>
#include <stdexcept>
#include <string>

namespace enlazio::platform {

std::array<char32_t, 256> codePageToUnicode(unsigned codePage)
{
    const std::string name = codePage == 1252 ? "CP1252" : "IBM" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv cannot convert from " + name);
    std::array<char32_t, 256> table {};
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 0)
            // Windows keeps the few undefined bytes of 1252 as the C1 control of the same
            // value; doing the same keeps every byte round-trippable.
            table[static_cast<size_t>(b)] = b >= 0x80 && b < 0xA0 ? static_cast<char32_t>(b) : U'\uFFFD';
        else
            table[static_cast<size_t>(b)] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
    iconv_close(cd);
    return table;
}

std::vector<unsigned char> unicodeToCodePage(unsigned, const std::array<char32_t, 256>& toUnicode)
{
    std::vector<unsigned char> table(0x10000, 0);
    // Filled in reverse so that, should two bytes share a character, the lower byte wins.
    for (int b = 255; b >= 1; --b) {
        const char32_t u = toUnicode[static_cast<size_t>(b)];
        if (u < 0x10000 && u != U'\uFFFD')
            table[u] = static_cast<unsigned char>(b);
    }
    return table;
}

} // namespace enlazio::platform
