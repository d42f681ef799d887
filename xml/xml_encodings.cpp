// SPDX-License-Identifier: MIT
// Purpose: windows-1252 for libxml2, from the tool's code page table, the same on every build.
#include "xml/xml_encodings.h"

#include "text/codepage.h"

#include <libxml/encoding.h>

namespace enlazio::xml {
namespace {

int windows1252ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    int used = 0, written = 0;
    while (used < *inlen) {
        const char32_t c = codePageChar(in[used], CodePage::Windows1252);
        const int length = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (written + length > *outlen)
            break;
        if (length == 1) {
            out[written] = static_cast<unsigned char>(c);
        } else if (length == 2) {
            out[written] = static_cast<unsigned char>(0xC0 | (c >> 6));
            out[written + 1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else {
            out[written] = static_cast<unsigned char>(0xE0 | (c >> 12));
            out[written + 1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            out[written + 2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        written += length;
        ++used;
    }
    *inlen = used;
    *outlen = written;
    return written;
}

// A character that 1252 lacks stops the conversion with -2 and everything before it
// consumed: libxml2 then writes it as a character reference and goes on after it.
int utf8ToWindows1252(unsigned char* out, int* outlen, const unsigned char* in, int* inlen)
{
    if (in == nullptr) { // the call for a heading: this encoding has none
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    int used = 0, written = 0;
    int result = 0;
    while (used < *inlen && written < *outlen) {
        const unsigned char lead = in[used];
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0) {
            result = -2;
            break;
        }
        if (used + length > *inlen)
            break; // the rest of the character comes with the next block
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = c << 6 | (in[used + k] & 0x3F);
        const int byte = codePageByteExactly(c, CodePage::Windows1252);
        if (byte < 0) {
            result = -2;
            break;
        }
        out[written++] = static_cast<unsigned char>(byte);
        used += length;
    }
    *inlen = used;
    *outlen = written;
    return result == 0 ? written : result;
}

bool registerOnce()
{
    // libxml2 keeps the handler in its own list for the life of the process; names are
    // matched in capitals, after the aliases.
    xmlNewCharEncodingHandler("WINDOWS-1252", windows1252ToUtf8, utf8ToWindows1252);
    xmlAddEncodingAlias("WINDOWS-1252", "CP1252");
    xmlAddEncodingAlias("WINDOWS-1252", "MS-ANSI");
    return true;
}

} // namespace

void registerEncodings()
{
    static const bool registered = registerOnce();
    (void)registered;
}

} // namespace enlazio::xml
