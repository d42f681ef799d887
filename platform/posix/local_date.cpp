// SPDX-License-Identifier: MIT
// Purpose: today's local date on POSIX systems.
#include "platform/local_date.h"

#include <ctime>

namespace enlazio::platform {

LocalDate today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace enlazio::platform
