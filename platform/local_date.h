// SPDX-License-Identifier: MIT
// Purpose: today's date in the local time zone, as tables record their last update.
#pragma once

namespace enlazio::platform {

struct LocalDate {
    int year = 1900; // e.g. 2026
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
};

LocalDate today();

} // namespace enlazio::platform
