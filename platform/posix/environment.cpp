// SPDX-License-Identifier: MIT
// Purpose: a variable of the environment on POSIX systems, whose bytes are taken as UTF-8.
#include "platform/environment.h"

#include <cstdlib>

namespace enlazio::platform {

std::optional<std::string> environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

} // namespace enlazio::platform
