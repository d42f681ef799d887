// SPDX-License-Identifier: MIT
// Purpose: this process's number on POSIX systems.
#include "platform/files.h"

#include <unistd.h>

namespace enlazio::platform {

std::string processTag()
{
    return std::to_string(::getpid());
}

} // namespace enlazio::platform
