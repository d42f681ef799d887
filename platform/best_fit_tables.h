// SPDX-License-Identifier: MIT
// Purpose: the 8-bit code pages as Windows converts them, recorded once, so every build converts alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace enlazio::platform {

// A character the code page lacks that Windows writes as a near one ("ő" as "o").
struct BestFit {
    std::uint16_t codeUnit;
    std::uint8_t byte;
};

struct SystemCodePage {
    unsigned number;
    const char16_t (&toUnicode)[256]; // U+FFFD where a byte stands for nothing
    std::span<const BestFit> bestFit; // sorted by code unit
};

// Recorded in best_fit_tables.cpp, which scripts/make-best-fit-tables.sh makes: 1252, then the DOS,
// Windows and Mac code pages that language drivers name.
extern const SystemCodePage kSystemCodePages[];
extern const std::size_t kSystemCodePageCount;

// A recorded code page; nullptr for another number (the multi-byte ones, 932 to 950, among them).
const SystemCodePage* recordedCodePage(unsigned number);

// For each UTF-16 code unit, the byte Windows writes for it: the character's own byte, its
// best fit, or 0 where it writes "?".
std::vector<unsigned char> windowsConversion(const SystemCodePage& codePage);

} // namespace enlazio::platform
