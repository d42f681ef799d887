// SPDX-License-Identifier: MIT
// Purpose: 8-bit code page tables here: Windows' own conversion as recorded, iconv for any other code page.
#include "platform/code_page_tables.h"

#include "platform/best_fit_tables.h"

#include <iconv.h>
#include <stdexcept>
#include <string>

namespace enlazio::platform {

std::array<char32_t, 256> codePageToUnicode(unsigned codePage)
{
    std::array<char32_t, 256> table {};
    if (const SystemCodePage* recorded = recordedCodePage(codePage)) {
        for (std::size_t b = 0; b < table.size(); ++b)
            table[b] = recorded->toUnicode[b];
        return table;
    }
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv cannot convert from " + name);
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || outLeft != 0)
            table[static_cast<size_t>(b)] = U'\uFFFD';
        else
            table[static_cast<size_t>(b)] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
    iconv_close(cd);
    return table;
}

std::vector<unsigned char> unicodeToCodePage(unsigned codePage, const std::array<char32_t, 256>& toUnicode)
{
    // The same bytes as the Windows build writes, best fits included.
    if (const SystemCodePage* recorded = recordedCodePage(codePage))
        return windowsConversion(*recorded);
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
