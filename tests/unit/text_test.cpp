// SPDX-License-Identifier: MIT
// Purpose: code page conversion, case folding and the text-to-integer conversion.
#include "text/codepage.h"
#include "outcome/error.h"
#include "text/int_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace enlazio;

TEST(CodePage, SpanishTextRoundTripsThroughWindows1252)
{
    const std::string utf8 = "Educación Física, Año, ¿Qué? €";
    std::string ansi = utf8ToCodePage(utf8);
    EXPECT_EQ(ansi, "Educaci\xF3n F\xEDsica, A\xF1o, \xBFQu\xE9? \x80");
    EXPECT_EQ(codePageToUtf8(ansi), utf8);
}

// As Windows converts: a near character where it has one, else "?", and "??" for a character
// beyond the Basic Multilingual Plane (two UTF-16 code units).
TEST(CodePage, CharacterTheCodePageLacksBecomesItsBestFitOrQuestionMark)
{
    struct Case {
        const char* utf8;
        const char* ansi;
    } const cases[] = {
        {"Łódź Ştefan Kovács-Ő", "L\xF3" "dz Stefan Kov\xE1" "cs-O"}, // best fits
        {"x′y", "x'y"},
        {"α=Ω", "a=O"},
        {"東京", "??"},
        {"a😀b", "a??b"},
        {"a\xFF" "b", "a?b"}, // invalid UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8ToCodePage(c.utf8), c.ansi) << c.utf8;
    // The DOS code pages have best fits of their own.
    EXPECT_EQ(utf8ToCodePage("Ő€", CodePage::Ibm850), "O?");
}

// The form that appends to a caller's buffer gives the same bytes as the other, for runs
// of ASCII around other characters, in every code page, and keeps what the buffer held.
TEST(CodePage, ConversionAppendedToABufferKeepsWhatItHeld)
{
    const std::string texts[] = {"", "ASCII solo", "ñ al principio", "al final ñ", "a\xFF" "b\xC3", "Łódź y más",
                                 std::string(1000, 'x') + "€" + std::string(10, 'y')};
    for (const CodePage cp : {CodePage::Windows1252, CodePage::Ibm437, CodePage::Ibm850}) {
        std::string buffer = "lo que había";
        std::string expected = buffer;
        for (const std::string& text : texts) {
            appendUtf8AsCodePage(buffer, text, cp);
            expected += utf8ToCodePage(text, cp);
            EXPECT_EQ(buffer, expected) << text;
        }
    }
    std::string buffer = "x";
    appendUtf8AsCodePage(buffer, "Pe\xC3\xB1" "a");
    EXPECT_EQ(buffer, "xPe\xF1" "a");
}

TEST(CodePage, DosCodePagesDecodeTheirOwnLetters)
{
    EXPECT_EQ(codePageToUtf8("\xA4\x81", CodePage::Ibm437), "ñü");
    EXPECT_EQ(codePageToUtf8("\xA5\xB5", CodePage::Ibm850), "ÑÁ");
    EXPECT_EQ(recode("\xA4", CodePage::Ibm850, CodePage::Windows1252), "\xF1");
}

TEST(CodePage, LanguageDriverBytesChooseTheCodePage)
{
    struct Case {
        std::uint8_t ldid;
        std::optional<CodePage> named;
    } const cases[] = {
        {0x57, CodePage::Windows1252}, {0x03, CodePage::Windows1252}, {0x59, CodePage::Windows1252},
        {0x01, CodePage::Ibm437},      {0x1B, CodePage::Ibm437},      {0x18, CodePage::Ibm437},
        {0x02, CodePage::Ibm850},      {0x14, CodePage::Ibm850},      {0x64, CodePage::Ibm852},
        {0x26, CodePage::Ibm866},      {0x65, CodePage::Ibm866},      {0x6A, CodePage::Ibm737},
        {0x6B, CodePage::Ibm857},      {0x24, CodePage::Ibm860},      {0x67, CodePage::Ibm861},
        {0x1C, CodePage::Ibm863},      {0x08, CodePage::Ibm865},      {0x69, CodePage::Mazovia},
        {0x68, CodePage::Kamenicky},   {0x7C, CodePage::Windows874},  {0x13, CodePage::ShiftJis},
        {0x7A, CodePage::Gbk},         {0x4D, CodePage::Gbk},         {0x79, CodePage::Korean},
        {0x78, CodePage::Big5},        {0xC8, CodePage::Windows1250}, {0xC9, CodePage::Windows1251},
        {0xCB, CodePage::Windows1253}, {0xCA, CodePage::Windows1254}, {0x7D, CodePage::Windows1255},
        {0x7E, CodePage::Windows1256}, {0xCC, CodePage::Windows1257}, {0x04, CodePage::MacRoman},
        {0x96, CodePage::MacCyrillic}, {0x97, CodePage::MacLatin2},   {0x98, CodePage::MacGreek},
        {0x00, std::nullopt},          {0xF0, std::nullopt},          {0xFF, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(languageDriverCodePage(c.ldid), c.named) << "driver " << int(c.ldid);
        // An unknown driver keeps the default.
        EXPECT_EQ(codePageFromLanguageDriver(c.ldid), c.named.value_or(CodePage::Windows1252)) << "driver " << int(c.ldid);
    }
}

TEST(CodePage, Level7DriverNamesChooseTheCodePage)
{
    struct Case {
        const char* name;
        std::optional<CodePage> named;
    } const cases[] = {
        {"DBWINUS0", CodePage::Windows1252}, {"DBWINWE0", CodePage::Windows1252}, {"DB437US0", CodePage::Ibm437},
        {"DB850ES0", CodePage::Ibm850},      {"DB866RU0", CodePage::Ibm866},      {"DB852PO0", CodePage::Ibm852},
        {"DB0", std::nullopt},               {"DB999XX0", std::nullopt},         {"ASCII", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(driverNameCodePage(c.name), c.named) << c.name;
}

// Every code page a driver names reads its own letters, as the system (and so the other readers)
// decode them; 620 and 895, which no system converts, are not among them.
TEST(CodePage, EveryDriversCodePageDecodesItsOwnLetters)
{
    struct Case {
        CodePage cp;
        const char* bytes;
        const char* utf8;
    } const cases[] = {
        {CodePage::Ibm437, "\xA4\x81", "ñü"},
        {CodePage::Ibm850, "\xA5\xB5", "ÑÁ"},
        {CodePage::Ibm737, "\x80\x98", "Αα"},
        {CodePage::Ibm852, "\xA5\x88", "ął"},
        {CodePage::Ibm857, "\x9E\x8D", "Şı"},
        {CodePage::Ibm860, "\x84\x85", "ãà"},
        {CodePage::Ibm861, "\x8B\x8C", "Ðð"},
        {CodePage::Ibm862, "\x80\x9A", "את"},
        {CodePage::Ibm863, "\x84\x86", "Â¶"},
        {CodePage::Ibm865, "\x9B\x9D", "øØ"},
        {CodePage::Ibm866, "\x8F\xE0", "Пр"},
        {CodePage::Windows874, "\xA1\xC7", "กว"},
        {CodePage::Windows1250, "\xA5\xB3", "Ął"},
        {CodePage::Windows1251, "\xCF\xF0\xE8", "При"},
        {CodePage::Windows1253, "\xC1\xE1", "Αα"},
        {CodePage::Windows1254, "\xDE\xFD", "Şı"},
        {CodePage::Windows1255, "\xE0\xFA", "את"},
        {CodePage::Windows1256, "\xC7\xE1", "ال"},
        {CodePage::Windows1257, "\xC0\xE0", "Ąą"},
        {CodePage::Windows1258, "\xC3\xE3", "Ăă"},
        {CodePage::MacRoman, "\x87\x96", "áñ"},
        {CodePage::MacGreek, "\xA1\xE1", "Γα"},
        {CodePage::MacCyrillic, "\x8F\xF0", "Пр"},
        {CodePage::MacLatin2, "\x84\x88", "Ąą"},
        {CodePage::ShiftJis, "\x93\xFA\x96\x7B", "日本"},
        {CodePage::Gbk, "\xB2\xE2\xCA\xD4\xD6\xD0\xCE\xC4", "测试中文"},
        {CodePage::Korean, "\xC7\xD1\xB1\xB9", "한국"},
        {CodePage::Big5, "\xAE\x7D\xA5\x44", "徐主"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(codePageName(c.cp));
        ASSERT_TRUE(codePageAvailable(c.cp));
        EXPECT_EQ(codePageToUtf8(std::string("a ") + c.bytes + " z", c.cp), std::string("a ") + c.utf8 + " z");
        // Back the same way: a text of the code page's own characters comes back as it was.
        EXPECT_EQ(utf8ToCodePage(std::string("a ") + c.utf8 + " z", c.cp), std::string("a ") + c.bytes + " z");
    }
    EXPECT_FALSE(codePageAvailable(CodePage::Mazovia));
    EXPECT_FALSE(codePageAvailable(CodePage::Kamenicky));
}

// A field cut in the middle of a character, or bytes that are none, give U+FFFD for what is not
// a character, and the characters around it stay.
TEST(CodePage, MultiByteTextCutShortOrInvalidKeepsItsCharacters)
{
    EXPECT_EQ(codePageToUtf8("\xB2\xE2\xCA", CodePage::Gbk), "测\uFFFD");
    EXPECT_EQ(codePageToUtf8("ab", CodePage::ShiftJis), "ab");
    EXPECT_EQ(codePageToUtf8("\xFF" "a", CodePage::Gbk), "\uFFFD" "a");
    // What the code page lacks: "?", and "??" beyond the Basic Multilingual Plane, as in the 8-bit ones.
    EXPECT_EQ(utf8ToCodePage("中a😀", CodePage::Gbk), "\xD6\xD0" "a??");
}

// The import compares codes read from tables of different code pages in the tool's own: "Ñ"
// of a teacher's code written by a DOS or another Windows driver is the "Ñ" of Windows-1252.
TEST(CodePage, TextOfAnyDriverRecodesToTheToolsCodePage)
{
    // Ń has no place in 1252 and becomes its best fit N; Ñ is itself.
    struct Case {
        CodePage cp;
        const char* bytes;
        const char* ansi;
    } const cases[] = {
        {CodePage::Ibm437, "P\xA5" "1", "P\xD1" "1"},      {CodePage::Ibm850, "P\xA5" "1", "P\xD1" "1"},
        {CodePage::Ibm860, "P\xA5" "1", "P\xD1" "1"},      {CodePage::Ibm865, "P\xA5" "1", "P\xD1" "1"},
        {CodePage::MacRoman, "P\x84" "1", "P\xD1" "1"},    {CodePage::Windows1252, "P\xD1" "1", "P\xD1" "1"},
        {CodePage::Ibm852, "P\xE3" "1", "PN1"},             {CodePage::Windows1250, "P\xD1" "1", "PN1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recode(c.bytes, c.cp, CodePage::Windows1252), c.ansi) << codePageName(c.cp);
    EXPECT_EQ(recode("\xB2\xE2", CodePage::Gbk, CodePage::Windows1252), "?");
    EXPECT_EQ(recode("\xCF\xF0", CodePage::Windows1251, CodePage::Windows1252), "??");
}

TEST(CodePage, CaseFoldingPairsAccentedLetters)
{
    EXPECT_EQ(foldCaseAnsi(utf8ToCodePage("MATEMÁTICAS ÑÜ ŠŒŽŸ")), utf8ToCodePage("matemáticas ñü šœžÿ"));
    EXPECT_EQ(foldCaseAnsi("\xD7\xDF"), "\xD7\xDF"); // × and ß have no pair
}

struct IntCase {
    const char* text;
    std::optional<std::int32_t> value;
};

TEST(StrToInt, FollowsThePlatformSyntax)
{
    const IntCase cases[] = {
        {"61", 61}, {"780", 780}, {"-30", -30}, {"+90", 90}, {"$5A", 90}, {"x5a", 90}, {"X5A", 90},
        {"0x5A", 90}, {"0X5a", 90}, {"-$10", -16}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN}, {"0012", 12},
        {"2147483648", std::nullopt}, {"$123456789", std::nullopt}, {"45.5", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"$", std::nullopt}, {"-", std::nullopt},
        {" 5", std::nullopt}, {"5 ", std::nullopt}, {"$zz", std::nullopt}, {"1e3", std::nullopt},
        {"--5", std::nullopt}, {"0x", std::nullopt},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(tryStrToInt(c.text), c.value) << "text '" << c.text << "'";
}

TEST(StrToInt, ErrorQuotesTheTextInUtf8)
{
    try {
        strToInt("\xF1" "o");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::InvalidInteger);
        EXPECT_STREQ(e.what(), "'ño' no es un valor entero válido");
    }
}
