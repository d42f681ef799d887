// SPDX-License-Identifier: MIT
// Purpose: multi-byte code pages through the system's own conversion (MultiByteToWideChar, WideCharToMultiByte).
#include "platform/multi_byte_text.h"
#include "platform/utf8_encode.h"

#include <stdexcept>
#include <string>
#include <windows.h>

namespace enlazio::platform {
namespace {

// Joins a high surrogate with the low one after it into one code point; for example, D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any unpaired surrogate becomes U+FFFD.
void appendUtf16AsUtf8(std::string& out, const std::wstring& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        appendUtf8(out, c);
    }
}

// The characters of bytes, or nothing when a sequence is not one (MB_ERR_INVALID_CHARS).
bool decodeStrictly(unsigned codePage, std::string_view bytes, std::wstring& out)
{
    // Two passes: the first asks for the needed length and the second writes; a zero or negative
    // length means an invalid sequence or a failed call, and both are reported as false.
    out.clear();
    if (bytes.empty())
        return true;
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    out.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(), length) == length;
}

} // namespace

// True for any code page IsValidCodePage accepts, single-byte ones included.
bool hasMultiByteCodePage(unsigned codePage)
{
    return ::IsValidCodePage(codePage) != 0;
}

std::string multiByteToUtf8(unsigned codePage, std::string_view bytes)
{
    if (!hasMultiByteCodePage(codePage))
        throw std::runtime_error("Windows has no code page " + std::to_string(codePage));
    std::string out;
    std::wstring text;
    // The whole input is tried first, so valid text needs only one conversion; the slower
    // character-by-character pass runs only after a failure.
    if (decodeStrictly(codePage, bytes, text)) {
        appendUtf16AsUtf8(out, text);
        return out;
    }
    // Character by character, so that only what is not a character becomes U+FFFD.
    for (std::size_t i = 0; i < bytes.size();) {
        // The system's lead-byte test decides whether the next unit is two bytes or one.
        std::size_t length = ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i])) ? 2 : 1;
        if (i + length > bytes.size()) {
            out += "\xEF\xBF\xBD"; // a lead byte cut short at the end
            break;
        }
        if (decodeStrictly(codePage, bytes.substr(i, length), text)) {
            appendUtf16AsUtf8(out, text);
            i += length;
        } else {
            // A failed unit advances one byte only, so a bad trail byte is tried again as the
            // start of the next unit.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string utf8ToMultiByte(unsigned codePage, std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // Flags 0 here: the system replaces invalid UTF-8 and unmappable characters instead of
    // refusing them, and a failed conversion leaves wideLength 0, which gives an empty result.
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wideLength);
    const int length = ::WideCharToMultiByte(codePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        ::WideCharToMultiByte(codePage, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace enlazio::platform
