// SPDX-License-Identifier: MIT
// Purpose: this process's number and start on POSIX systems.
#include "platform/process_tag.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <string_view>
#include <unistd.h>

namespace enlazio::platform {

namespace {

// The clock ticks since boot at which the process began (field 22 of /proc/<pid>/stat); none
// where the system does not say.
std::optional<unsigned long long> startOf(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t size = 0;
    do
        size = ::read(fd, buffer, sizeof buffer - 1);
    while (size < 0 && errno == EINTR);
    ::close(fd);
    if (size <= 0)
        return std::nullopt;
    const std::string_view stat(buffer, static_cast<std::size_t>(size));
    // The command's name comes in parentheses and may hold anything: count after the last ')'.
    std::size_t at = stat.rfind(')');
    if (at == std::string_view::npos)
        return std::nullopt;
    for (int field = 2; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string_view::npos)
            return std::nullopt;
    }
    buffer[size] = '\0';
    char* end = nullptr;
    const unsigned long long start = std::strtoull(buffer + at + 1, &end, 10);
    if (end == buffer + at + 1)
        return std::nullopt;
    return start;
}

} // namespace

std::string processTag()
{
    static const std::string tag = [] {
        const pid_t pid = ::getpid();
        const std::optional<unsigned long long> start = startOf(pid);
        return std::to_string(pid) + (start ? "_" + std::to_string(*start) : std::string());
    }();
    return tag;
}

bool processRunning(const std::string& tag)
{
    const std::size_t split = tag.find('_');
    const std::string number = tag.substr(0, split);
    char* end = nullptr;
    const long pid = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || pid <= 0 || static_cast<pid_t>(pid) != pid)
        return true;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    if (split == std::string::npos)
        return true;
    const std::optional<unsigned long long> start = startOf(static_cast<pid_t>(pid));
    return !start || tag.substr(split + 1) == std::to_string(*start);
}

} // namespace enlazio::platform
