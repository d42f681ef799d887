// SPDX-License-Identifier: MIT
// Purpose: this process's number on Windows.
#include "platform/files.h"

#include <windows.h>

namespace enlazio::platform {

std::string processTag()
{
    return std::to_string(::GetCurrentProcessId());
}

} // namespace enlazio::platform
