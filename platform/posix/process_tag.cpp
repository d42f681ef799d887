// SPDX-License-Identifier: MIT
// Purpose: this process's number on POSIX systems.
#include "platform/process_tag.h"

#include <unistd.h>

namespace enlazio::platform {

std::string processTag()
{
    return std::to_string(::getpid());
}

} // namespace enlazio::platform
