// SPDX-License-Identifier: MIT
// Purpose: the timetable an import's result carries, drawn in the report as grids per teacher, group and room.
#pragma once

#include "outcome/comparison.h"
#include "outcome/findings.h"
#include "outcome/timetable.h"
#include "report/page_out.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace enlazio {

// The index, then a grid (days by slots) per teacher, per group and per room, each an A4 page
// in print; the activities the result gives no slot; the SOLUC rows that stay out of it.
// An activity touched by a finding links to it: numberOf gives each finding's number in the
// page (0 for one not listed). With a comparison, each activity new or moved since the earlier
// result says so, and each teacher's grid whether its week changed and what it lost. A
// teacher's week (Timetable::load), when counted, is told in the index and its grid's caption.
// `when` is printed on every grid.
void writeTimetable(PageOut& out, const Timetable& timetable, const std::vector<Finding>& findings,
                    const std::vector<std::size_t>& numberOf, const ResultComparison* comparison,
                    std::string_view when);

} // namespace enlazio
