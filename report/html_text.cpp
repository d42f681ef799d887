// SPDX-License-Identifier: MIT
// Purpose: any text from a document, a table or a file name made safe to stand as text in the report's HTML.
#include "report/html_text.h"

#include <cstdint>
#include <cstdio>

namespace enlazio {
namespace {

// The length of the UTF-8 sequence at text[at] and its code point; 0 when it is not one.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

bool reordersText(char32_t code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

void appendHtmlText(std::string& out, std::string_view utf8)
{
    std::size_t plain = 0; // start of the run of bytes that pass as they are
    const auto flush = [&](std::size_t end) { out.append(utf8.data() + plain, end - plain); };
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte >= 0x80) {
            char32_t code = 0;
            const std::size_t length = decode(utf8, at, code);
            if (length == 0) {
                flush(at);
                out += "\xEF\xBF\xBD";
                plain = ++at;
                continue;
            }
            if (reordersText(code)) {
                flush(at);
                char shown[16];
                std::snprintf(shown, sizeof shown, "[U+%04X]", static_cast<unsigned>(code));
                out += shown;
                plain = at + length;
            } else if (code >= 0x80 && code < 0xA0) {
                flush(at);
                out += "\xEF\xBF\xBD"; // C1 controls: HTML may not carry them either
                plain = at + length;
            }
            at += length;
            continue;
        }
        const char* reference = nullptr;
        switch (byte) {
        case '&': reference = "&amp;"; break;
        case '<': reference = "&lt;"; break;
        case '>': reference = "&gt;"; break;
        case '"': reference = "&quot;"; break;
        case '\'': reference = "&#39;"; break;
        default: break;
        }
        if (reference != nullptr || (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) {
            flush(at);
            if (reference != nullptr) {
                out += reference;
            } else {
                // U+2400 + the control's code, U+2421 for DEL: three bytes of UTF-8.
                const char32_t picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
                out += static_cast<char>(0xE0 | (picture >> 12));
                out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (picture & 0x3F));
            }
            plain = at + 1;
        }
        ++at;
    }
    flush(utf8.size());
}

} // namespace enlazio
