// SPDX-License-Identifier: MIT
// Purpose: code pages: text to and from UTF-8 through tables built once from the system's conversion,
// or for the multi-byte ones through the system's conversion of the whole text; the language drivers.
#include "text/codepage.h"

#include "platform/code_page_tables.h"
#include "platform/multi_byte_text.h"
#include "platform/utf8_encode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace enlazio {
namespace {

constexpr char32_t kReplacementChar = 0xFFFD;

struct CodePageTable {
    std::array<char32_t, 256> toUnicode {};
    bool asciiUnchanged = false; // bytes below 0x80 are the same characters in UTF-8
    // Basic Multilingual Plane back to a byte; 0 means "not in the code page" (except U+0000).
    std::vector<unsigned char> fromUnicode;
};

CodePageTable buildTable(CodePage cp)
{
    CodePageTable table;
    table.toUnicode = platform::codePageToUnicode(codePageNumber(cp));
    table.asciiUnchanged = true;
    for (int b = 0; b < 0x80; ++b)
        table.asciiUnchanged = table.asciiUnchanged && table.toUnicode[static_cast<size_t>(b)] == static_cast<char32_t>(b);
    // A multi-byte code page converts whole texts through the system, never through this table.
    table.fromUnicode = isMultiByte(cp) ? std::vector<unsigned char>(0x10000, 0)
                                        : platform::unicodeToCodePage(codePageNumber(cp), table.toUnicode);
    return table;
}

const CodePageTable& tableFor(CodePage cp)
{
    // Static locals are built once, thread-safely, and each only when first used; after that a
    // call costs one test. The tool's own code page and the DOS ones of the timetable program
    // come first; any other waits for one lock.
    switch (cp) {
    case CodePage::Windows1252: {
        static const CodePageTable table = buildTable(CodePage::Windows1252);
        return table;
    }
    case CodePage::Ibm437: {
        static const CodePageTable table = buildTable(CodePage::Ibm437);
        return table;
    }
    case CodePage::Ibm850: {
        static const CodePageTable table = buildTable(CodePage::Ibm850);
        return table;
    }
    default: break;
    }
    static std::mutex mutex;
    static std::map<CodePage, std::unique_ptr<const CodePageTable>> tables;
    const std::lock_guard<std::mutex> lock(mutex);
    auto& table = tables[cp];
    if (!table)
        table = std::make_unique<const CodePageTable>(buildTable(cp)); // throws when the system lacks cp
    return *table;
}

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed input gives U+FFFD and
// advances by one byte so that decoding always makes progress.
char32_t decodeUtf8(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
        ++i;
        return kReplacementChar;
    }
    char32_t c = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        unsigned char cont = byte(i + static_cast<size_t>(k));
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return kReplacementChar;
        }
        c = c << 6 | (cont & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacementChar;
    }
    i += static_cast<size_t>(length);
    return c;
}

// End of the run of ASCII bytes that starts at `from`, eight bytes at a time.
size_t asciiRunEnd(std::string_view text, size_t from)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    size_t end = from;
    while (end + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + end, sizeof word);
        if ((word & kHighBits) != 0)
            break;
        end += 8;
    }
    while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80)
        ++end;
    return end;
}

// UTF-8 to a multi-byte code page, written to out (room for utf8.size() bytes, which is enough:
// a character of two or more bytes in UTF-8 takes at most two here). Invalid UTF-8 and what lies
// outside the Basic Multilingual Plane become '?' and "??" here, as in the 8-bit code pages,
// before the system converts the rest.
std::size_t utf8ToMultiByte(std::string_view utf8, CodePage cp, char* out)
{
    if (asciiRunEnd(utf8, 0) == utf8.size()) {
        std::memcpy(out, utf8.data(), utf8.size());
        return utf8.size();
    }
    std::string clean;
    clean.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t c = decodeUtf8(utf8, i);
        if (c >= 0x10000)
            clean += "??";
        else if (c == kReplacementChar && !(i - start == 3 && utf8.substr(start, 3) == "\xEF\xBF\xBD"))
            clean += '?';
        else
            clean.append(utf8, start, i - start);
    }
    const std::string bytes = platform::utf8ToMultiByte(codePageNumber(cp), clean);
    const std::size_t size = std::min(bytes.size(), utf8.size()); // never more, as above; a guard all the same
    std::memcpy(out, bytes.data(), size);
    return size;
}

} // namespace

bool isMultiByte(CodePage cp)
{
    return cp == CodePage::ShiftJis || cp == CodePage::Gbk || cp == CodePage::Korean || cp == CodePage::Big5;
}

std::string codePageName(CodePage cp)
{
    const unsigned n = codePageNumber(cp);
    switch (cp) {
    case CodePage::Mazovia: return "Mazovia 620";
    case CodePage::Kamenicky: return "Kamenický 895";
    case CodePage::ShiftJis: return "Shift-JIS 932";
    case CodePage::Gbk: return "GBK 936";
    case CodePage::Korean: return "coreano 949";
    case CodePage::Big5: return "Big5 950";
    case CodePage::MacRoman: return "Mac Roman 10000";
    case CodePage::MacGreek: return "Mac griego 10006";
    case CodePage::MacCyrillic: return "Mac cirílico 10007";
    case CodePage::MacLatin2: return "Mac Europa central 10029";
    default: break;
    }
    if (n >= 1250 && n <= 1258)
        return "Windows-" + std::to_string(n);
    if (n == 874)
        return "Windows-874";
    return "IBM " + std::to_string(n);
}

bool codePageAvailable(CodePage cp)
{
    if (isMultiByte(cp))
        return platform::hasMultiByteCodePage(codePageNumber(cp));
    try {
        tableFor(cp);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::optional<CodePage> languageDriverCodePage(std::uint8_t ldid)
{
    // The bytes of dBase IV/5 and the Borland engine (the DOS drivers up to 0x37) and the code page
    // marks of FoxPro (0x40 and up), each with the code page its driver converts with.
    switch (ldid) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19:
    case 0x1B: return CodePage::Ibm437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D:
    case 0x25: case 0x37: return CodePage::Ibm850;
    case 0x03: case 0x57: case 0x58: case 0x59: return CodePage::Windows1252;
    case 0x04: return CodePage::MacRoman;
    case 0x08: case 0x17: case 0x66: return CodePage::Ibm865;
    case 0x13: case 0x7B: return CodePage::ShiftJis;
    case 0x1C: case 0x6C: return CodePage::Ibm863;
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return CodePage::Ibm852;
    case 0x24: return CodePage::Ibm860;
    case 0x26: case 0x65: return CodePage::Ibm866;
    case 0x4D: case 0x7A: return CodePage::Gbk;
    case 0x4E: case 0x79: return CodePage::Korean;
    case 0x4F: case 0x78: return CodePage::Big5;
    case 0x50: case 0x7C: return CodePage::Windows874;
    case 0x67: return CodePage::Ibm861;
    case 0x68: return CodePage::Kamenicky;
    case 0x69: return CodePage::Mazovia;
    case 0x6A: case 0x86: return CodePage::Ibm737;
    case 0x6B: case 0x88: return CodePage::Ibm857;
    case 0x7D: return CodePage::Windows1255;
    case 0x7E: return CodePage::Windows1256;
    case 0x96: return CodePage::MacCyrillic;
    case 0x97: return CodePage::MacLatin2;
    case 0x98: return CodePage::MacGreek;
    case 0xC8: return CodePage::Windows1250;
    case 0xC9: return CodePage::Windows1251;
    case 0xCA: return CodePage::Windows1254;
    case 0xCB: return CodePage::Windows1253;
    case 0xCC: return CodePage::Windows1257;
    default: return std::nullopt;
    }
}

CodePage codePageFromLanguageDriver(std::uint8_t ldid)
{
    return languageDriverCodePage(ldid).value_or(kAnsiCodePage);
}

std::optional<CodePage> driverNameCodePage(std::string_view name)
{
    // "DBWINUS0", "DBWINWE0": the Windows ANSI drivers; "DB437US0", "DB866RU0": "DB", the DOS
    // code page, the country and a version digit.
    if (name.starts_with("DBWIN"))
        return CodePage::Windows1252;
    if (!name.starts_with("DB"))
        return std::nullopt;
    unsigned number = 0;
    std::size_t digits = 0;
    for (std::size_t i = 2; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 5; ++i, ++digits)
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    switch (number) {
    case 437: case 737: case 850: case 852: case 857: case 860: case 861: case 862: case 863: case 864:
    case 865: case 866: case 874: case 932: case 936: case 949: case 950:
        return static_cast<CodePage>(number);
    default: return std::nullopt;
    }
}

std::string utf8ToCodePage(std::string_view utf8, CodePage cp)
{
    std::string out;
    appendUtf8AsCodePage(out, utf8, cp);
    return out;
}

std::size_t utf8ToCodePage(std::string_view utf8, CodePage cp, char* out)
{
    return utf8ToCodePage(utf8, cp, out, nullptr);
}

std::size_t utf8ToCodePage(std::string_view utf8, CodePage cp, char* out, bool* inexact)
{
    if (isMultiByte(cp)) {
        const std::size_t written = utf8ToMultiByte(utf8, cp, out);
        // Rare enough to pay for a round trip.
        if (inexact && codePageToUtf8(std::string_view(out, written), cp) != utf8)
            *inexact = true;
        return written;
    }
    const CodePageTable& table = tableFor(cp);
    char* const begin = out;
    for (size_t i = 0; i < utf8.size();) {
        if (table.asciiUnchanged) {
            // Most text is ASCII: copy each run of it whole.
            const size_t end = asciiRunEnd(utf8, i);
            if (end != i)
                std::memcpy(out, utf8.data() + i, end - i);
            out += end - i;
            i = end;
            if (i == utf8.size())
                break;
        }
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80 && table.toUnicode[b] == b) {
            *out++ = static_cast<char>(b);
            ++i;
            continue;
        }
        // Every sequence, and every byte that starts none, gives at most as many bytes as it has.
        char32_t c = decodeUtf8(utf8, i);
        if (c >= 0x10000) {
            // Two UTF-16 code units, each "?" to Windows; four bytes in, so still no longer.
            *out++ = '?';
            *out++ = '?';
            if (inexact)
                *inexact = true;
            continue;
        }
        unsigned char mapped = table.fromUnicode[c];
        *out++ = mapped != 0 || c == 0 ? static_cast<char>(mapped) : '?';
        // A best fit or a '?' stands for another character; an invalid byte decodes to U+FFFD.
        if (inexact && c != 0 && (mapped == 0 || table.toUnicode[mapped] != c))
            *inexact = true;
    }
    return static_cast<std::size_t>(out - begin);
}

void appendUtf8AsCodePage(std::string& out, std::string_view utf8, CodePage cp)
{
    const std::size_t used = out.size();
    out.resize(used + utf8.size());
    out.resize(used + utf8ToCodePage(utf8, cp, out.data() + used));
}

std::string codePageToUtf8(std::string_view bytes, CodePage cp)
{
    if (isMultiByte(cp)) {
        // Their bytes below 0x80 are ASCII, and most texts are nothing else.
        if (asciiRunEnd(bytes, 0) == bytes.size())
            return std::string(bytes);
        return platform::multiByteToUtf8(codePageNumber(cp), bytes);
    }
    const CodePageTable& table = tableFor(cp);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (size_t i = 0; i < bytes.size();) {
        if (table.asciiUnchanged) {
            const size_t end = asciiRunEnd(bytes, i);
            out.append(bytes, i, end - i);
            i = end;
            if (i == bytes.size())
                break;
        }
        appendUtf8(out, table.toUnicode[static_cast<unsigned char>(bytes[i])]);
        ++i;
    }
    return out;
}

char32_t codePageChar(unsigned char byte, CodePage cp)
{
    return tableFor(cp).toUnicode[byte];
}

int codePageByteExactly(char32_t c, CodePage cp)
{
    if (c == 0)
        return 0;
    const CodePageTable& table = tableFor(cp);
    const unsigned char byte = c < 0x10000 ? table.fromUnicode[c] : 0;
    return byte != 0 && table.toUnicode[byte] == c ? byte : -1;
}

std::string quotedText(std::string_view ansiText)
{
    return "'" + codePageToUtf8(ansiText) + "'";
}

std::string recode(std::string_view bytes, CodePage from, CodePage to)
{
    if (from == to)
        return std::string(bytes);
    return utf8ToCodePage(codePageToUtf8(bytes, from), to);
}

std::string foldCaseAnsi(std::string_view ansi)
{
    std::string out(ansi);
    for (char& ch : out) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<unsigned char>(c + 0x20);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            c = static_cast<unsigned char>(c + 0x10);
        else if (c == 0x9F)
            c = 0xFF;
        ch = static_cast<char>(c);
    }
    return out;
}

} // namespace enlazio
