// SPDX-License-Identifier: MIT
// Purpose: test helper: keeps a file open unshared, as the timetable program's engine does, until standard input ends.
//
//   hold_open.exe FILE     prints "abierto" once it has the file
#include <cstdio>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("uso: hold_open ARCHIVO\n", stderr);
        return 2;
    }
    HANDLE file = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_open: error %lu\n", ::GetLastError());
        return 1;
    }
    std::puts("abierto");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    ::CloseHandle(file);
    return 0;
}
