// SPDX-License-Identifier: MIT
// Purpose: this process's number on Windows.
#include "platform/process_tag.h"

#include <windows.h>

namespace enlazio::platform {

std::string processTag()
{
    return std::to_string(::GetCurrentProcessId());
}

} // namespace enlazio::platform
