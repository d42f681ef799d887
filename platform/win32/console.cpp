// SPDX-License-Identifier: MIT
// Purpose: arguments and output on Windows: the UTF-16 command line, and UTF-8 in the console.
#include "platform/console.h"

#include "platform/win32/system_error.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <windows.h>

namespace enlazio::platform {
namespace {

UINT g_consoleCodePage = 0;

void restoreConsoleCodePage()
{
    // The console outlives the program: the prompt it returns to keeps its own code page.
    if (g_consoleCodePage != 0)
        ::SetConsoleOutputCP(g_consoleCodePage);
}

} // namespace

std::vector<std::string> utf8Arguments(int, char**)
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

void prepareConsoleOutput()
{
    // Binary mode: the same bytes as on the other systems, and no "\r" doubled in CSV lines.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const UINT current = ::GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
        g_consoleCodePage = current;
        std::atexit(restoreConsoleCodePage);
    }
}

} // namespace enlazio::platform
