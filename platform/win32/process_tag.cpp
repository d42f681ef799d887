// SPDX-License-Identifier: MIT
// Purpose: this process's number on Windows.
#include "platform/process_tag.h"

#include <windows.h>

#include <cstdlib>

namespace enlazio::platform {

std::string processTag()
{
    return std::to_string(::GetCurrentProcessId());
}

bool processRunning(const std::string& tag)
{
    char* end = nullptr;
    const unsigned long long number = std::strtoull(tag.c_str(), &end, 10);
    if (tag.empty() || *end != '\0' || number == 0 || number > 0xFFFFFFFFull)
        return true;
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(number));
    if (process == nullptr)
        return ::GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

} // namespace enlazio::platform
