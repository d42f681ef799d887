// SPDX-License-Identifier: MIT
// Purpose: Windows program that writes, as C++ source, how the system converts to and from the 8-bit
// code pages tables declare, so that the Linux build converts the same way (scripts/make-best-fit-tables.sh).
#include <cstdio>
#include <windows.h>

int main()
{
    // Every 8-bit code page a language driver names (text/codepage.cpp), the tool's own 1252 first.
    const unsigned codePages[] = {1252, 437,  850,  737,  852,  857,  860,  861,  862,  863,  864,   865,   866,
                                  874,  1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 10000, 10006, 10007, 10029};
    std::printf("// SPDX-License-Identifier: MIT\n"
                "// Purpose: the system's own conversion of the 8-bit code pages, recorded from Windows.\n"
                "// Made by `bash scripts/make-best-fit-tables.sh` (WideCharToMultiByte and\n"
                "// MultiByteToWideChar under Wine); not edited by hand.\n"
                "#include \"platform/best_fit_tables.h\"\n\n"
                "namespace enlazio::platform {\n"
                "namespace {\n");
    for (unsigned cp : codePages) {
        if (!::IsValidCodePage(cp)) {
            std::fprintf(stderr, "the system lacks code page %u\n", cp);
            return 1;
        }
        std::printf("\nconstexpr char16_t kToUnicode%u[256] = {", cp);
        wchar_t toUnicode[256] = {};
        for (int b = 0; b < 256; ++b) {
            const char in = static_cast<char>(b);
            if (::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &in, 1, &toUnicode[b], 1) != 1)
                toUnicode[b] = 0xFFFD;
            std::printf("%s0x%04X,", b % 12 == 0 ? "\n    " : " ", static_cast<unsigned>(toUnicode[b]));
        }
        std::printf("\n};\n\n// Characters the code page lacks that the system writes as a near one.\n");
        std::printf("constexpr BestFit kBestFit%u[] = {", cp);
        int n = 0;
        for (unsigned u = 1; u < 0x10000; ++u) {
            const wchar_t in = static_cast<wchar_t>(u);
            char out = 0;
            if (::WideCharToMultiByte(cp, 0, &in, 1, &out, 1, nullptr, nullptr) != 1)
                continue;
            const unsigned char byte = static_cast<unsigned char>(out);
            if (toUnicode[byte] == in || byte == '?')
                continue; // the character itself, or no substitute
            std::printf("%s{0x%04X, 0x%02X},", n++ % 6 == 0 ? "\n    " : " ", u, byte);
        }
        if (n == 0)
            std::printf("\n    {0, 0},"); // none: an array needs one element; code unit 0 is never looked up
        std::printf("\n};\n");
    }
    std::printf("\n} // namespace\n\nconst SystemCodePage kSystemCodePages[] = {\n");
    for (unsigned cp : codePages)
        std::printf("    {%u, kToUnicode%u, kBestFit%u},\n", cp, cp, cp);
    std::printf("};\nconst std::size_t kSystemCodePageCount = sizeof kSystemCodePages / sizeof kSystemCodePages[0];\n\n"
                "} // namespace enlazio::platform\n");
    return 0;
}
