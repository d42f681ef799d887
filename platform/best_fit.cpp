// SPDX-License-Identifier: MIT
// Purpose: the whole conversion table of a recorded code page, from its bytes and its best fits.
#include "platform/best_fit_tables.h"

namespace enlazio::platform {

const SystemCodePage* recordedCodePage(unsigned number)
{
    for (std::size_t i = 0; i < kSystemCodePageCount; ++i)
        if (kSystemCodePages[i].number == number)
            return &kSystemCodePages[i];
    return nullptr;
}

std::vector<unsigned char> windowsConversion(const SystemCodePage& codePage)
{
    std::vector<unsigned char> table(0x10000, 0);
    // Filled in reverse so that, should two bytes share a character, the lower byte wins.
    for (int b = 255; b >= 1; --b) {
        const char16_t u = codePage.toUnicode[b];
        if (u != u'\uFFFD')
            table[u] = static_cast<unsigned char>(b);
    }
    for (const BestFit& fit : codePage.bestFit)
        table[fit.codeUnit] = fit.byte;
    return table;
}

} // namespace enlazio::platform
