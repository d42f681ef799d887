// SPDX-License-Identifier: MIT
// Purpose: this process's number on POSIX systems.
#include "platform/process_tag.h"

#include <cerrno>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

namespace enlazio::platform {

std::string processTag()
{
    return std::to_string(::getpid());
}

bool processRunning(const std::string& tag)
{
    char* end = nullptr;
    const long number = std::strtol(tag.c_str(), &end, 10);
    if (tag.empty() || *end != '\0' || number <= 0 || static_cast<pid_t>(number) != number)
        return true;
    return ::kill(static_cast<pid_t>(number), 0) == 0 || errno != ESRCH;
}

} // namespace enlazio::platform
