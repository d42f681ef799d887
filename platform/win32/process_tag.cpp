// SPDX-License-Identifier: MIT
// Purpose: this process's number and start on Windows.
#include "platform/process_tag.h"

#include <windows.h>

#include <cstdlib>
#include <optional>

namespace enlazio::platform {

namespace {

// When the process began, in the system's 100 ns units; none where the system does not say.
std::optional<unsigned long long> startOf(HANDLE process)
{
    FILETIME created {}, exited {}, kernel {}, user {};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return std::nullopt;
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

} // namespace

std::string processTag()
{
    static const std::string tag = [] {
        const std::optional<unsigned long long> start = startOf(::GetCurrentProcess());
        return std::to_string(::GetCurrentProcessId()) + (start ? "_" + std::to_string(*start) : std::string());
    }();
    return tag;
}

bool processRunning(const std::string& tag)
{
    const std::size_t split = tag.find('_');
    const std::string number = tag.substr(0, split);
    char* end = nullptr;
    const unsigned long long pid = std::strtoull(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || pid == 0 || pid > 0xFFFFFFFFull)
        return true;
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return ::GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    if (running && split != std::string::npos) {
        // The number is given again to a later process: the one there now may not be the one named.
        const std::optional<unsigned long long> start = startOf(process);
        running = !start || tag.substr(split + 1) == std::to_string(*start);
    }
    ::CloseHandle(process);
    return running;
}

} // namespace enlazio::platform
