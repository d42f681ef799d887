// SPDX-License-Identifier: MIT
// Purpose: code pages: the tool's working text is Windows-1252, tables may declare others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace enlazio {

// A code page by its Windows number; the ones language drivers name have a name here, and any
// other number the system converts may be cast. 932, 936, 949 and 950 take one or two bytes a
// character; the rest one.
enum class CodePage : std::uint16_t {
    Ibm437 = 437,
    Mazovia = 620, // Polish DOS; neither Windows nor iconv converts it
    Ibm737 = 737,
    Ibm850 = 850,
    Ibm852 = 852,
    Ibm857 = 857,
    Ibm860 = 860,
    Ibm861 = 861,
    Ibm862 = 862,
    Ibm863 = 863,
    Ibm864 = 864,
    Ibm865 = 865,
    Ibm866 = 866,
    Windows874 = 874,
    Kamenicky = 895, // Czech DOS; neither Windows nor iconv converts it
    ShiftJis = 932,
    Gbk = 936,
    Korean = 949,
    Big5 = 950,
    Windows1250 = 1250,
    Windows1251 = 1251,
    Windows1252 = 1252,
    Windows1253 = 1253,
    Windows1254 = 1254,
    Windows1255 = 1255,
    Windows1256 = 1256,
    Windows1257 = 1257,
    Windows1258 = 1258,
    MacRoman = 10000,
    MacGreek = 10006,
    MacCyrillic = 10007,
    MacLatin2 = 10029,
};

inline constexpr unsigned codePageNumber(CodePage cp) { return static_cast<unsigned>(cp); }
bool isMultiByte(CodePage cp);
// "Windows-1251", "IBM 866", "GBK 936": for messages and the viewer.
std::string codePageName(CodePage cp);
// Whether this system converts the code page (620 and 895 are nowhere to be had).
bool codePageAvailable(CodePage cp);

// The ANSI code page of a Spanish Windows system: every 8-bit text the core passes
// around (values read from the document, fields of the tables) is in this code page.
inline constexpr CodePage kAnsiCodePage = CodePage::Windows1252;

// Language-driver byte (offset 29 of a dBase header) that we write: Windows ANSI 1252.
inline constexpr std::uint8_t kAnsiLanguageDriver = 0x57;

// The code page a language-driver byte names (dBase III to 5, FoxPro): 0x01 437, 0x02 850,
// 0xC9 1251, 0x7A 936 ...; nullopt for 0 (no driver) and for a byte no driver uses.
std::optional<CodePage> languageDriverCodePage(std::uint8_t ldid);
// The same, with the default (1252) for 0 and for a byte no driver uses.
CodePage codePageFromLanguageDriver(std::uint8_t ldid);
// The code page a level-7 language-driver name names: "DBWINUS0" 1252, "DB866RU0" 866 ...;
// nullopt for a name that names none.
std::optional<CodePage> driverNameCodePage(std::string_view name);

// UTF-8 to 8-bit (or, for 932 to 950, multi-byte) as Windows converts it: a character the code page lacks becomes its best
// fit ("ő" becomes "o") or else '?', "??" outside the Basic Multilingual Plane (one per UTF-16
// code unit). Invalid UTF-8 bytes become '?'.
std::string utf8ToCodePage(std::string_view utf8, CodePage cp = kAnsiCodePage);
// The same, appended to out: a caller converting many values converts them into place.
void appendUtf8AsCodePage(std::string& out, std::string_view utf8, CodePage cp = kAnsiCodePage);
// The same, written to out, which has room for utf8.size() bytes (the 8-bit text is never
// longer); returns the bytes written.
std::size_t utf8ToCodePage(std::string_view utf8, CodePage cp, char* out);
// The same, setting *inexact when any character came out as another (a best fit, '?').
std::size_t utf8ToCodePage(std::string_view utf8, CodePage cp, char* out, bool* inexact);
// 8-bit or multi-byte text to UTF-8; bytes the code page leaves undefined map to U+FFFD.
std::string codePageToUtf8(std::string_view bytes, CodePage cp = kAnsiCodePage);
// A value from the tables or the document (Windows-1252) quoted for a message, in UTF-8: 'GARC'.
std::string quotedText(std::string_view ansiText);
// 8-bit text from one code page to another (through Unicode), converted as above.
std::string recode(std::string_view bytes, CodePage from, CodePage to);

// One character each way, exactly: the character a byte stands for, and the byte that
// stands for a character, or -1 when the code page has none (no best-fit substitute). In a
// multi-byte code page only the characters of one byte: a lead byte stands for U+FFFD.
char32_t codePageChar(unsigned char byte, CodePage cp);
int codePageByteExactly(char32_t c, CodePage cp);

// Letter case folded to small letters as a Spanish locale does on Windows-1252: A-Z,
// the accented capitals À..Þ (but not ×), and Š, Œ, Ž, Ÿ pair with their small letters.
std::string foldCaseAnsi(std::string_view ansi);

} // namespace enlazio
