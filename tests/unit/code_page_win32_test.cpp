// SPDX-License-Identifier: MIT
// Purpose: the recorded conversion the Linux build uses is what Windows itself does, for every
// byte and every UTF-16 code unit of each recorded code page.
#include "platform/best_fit_tables.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace enlazio::platform;

TEST(RecordedCodePages, AreWhatWindowsConvertsForEveryCodeUnit)
{
    ASSERT_GE(kSystemCodePageCount, 26u);
    for (std::size_t i = 0; i < kSystemCodePageCount; ++i) {
        const unsigned number = kSystemCodePages[i].number;
        SCOPED_TRACE(number);
        const SystemCodePage* recorded = recordedCodePage(number);
        ASSERT_EQ(recorded, &kSystemCodePages[i]);
        for (int b = 0; b < 256; ++b) {
            const char in = static_cast<char>(b);
            wchar_t out = 0;
            if (::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, &out, 1) != 1)
                out = 0xFFFD;
            ASSERT_EQ(static_cast<unsigned>(recorded->toUnicode[b]), static_cast<unsigned>(out)) << "byte " << b;
        }
        const std::vector<unsigned char> table = windowsConversion(*recorded);
        int bestFits = 0;
        for (unsigned u = 1; u < 0x10000; ++u) {
            const wchar_t in = static_cast<wchar_t>(u);
            char out = 0;
            ASSERT_EQ(::WideCharToMultiByte(number, 0, &in, 1, &out, 1, nullptr, nullptr), 1);
            const unsigned char expected = static_cast<unsigned char>(out);
            const unsigned char ours = table[u] != 0 ? table[u] : '?';
            ASSERT_EQ(static_cast<unsigned>(ours), static_cast<unsigned>(expected)) << "U+" << std::hex << u;
            bestFits += expected != '?' && recorded->toUnicode[expected] != in;
        }
        if (number == 1252 || number == 437 || number == 850) {
            EXPECT_GT(bestFits, 100); // the comparison saw substitutes, not only the code page's own characters
        }
    }
}

