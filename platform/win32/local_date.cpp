// SPDX-License-Identifier: MIT
// Purpose: today's local date on Windows.
#include "platform/local_date.h"

#include <windows.h>

namespace enlazio::platform {

LocalDate today()
{
    SYSTEMTIME now {};
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay};
}

} // namespace enlazio::platform
