// SPDX-License-Identifier: MIT
// Purpose: the timetable the result will carry, checked for clashes and counted per teacher, before it is uploaded.
#pragma once

#include "outcome/findings.h"
#include "outcome/timetable.h"

#include <vector>

namespace enlazio {

// Fills the timetable's days, clashes and load, and adds one finding per clash (kinds
// TeacherClash and RoomClash, naming SOLUC's first row of the clash). Only activities the
// result carries with a slot take part: rows left out never reach the service.
//   - A teacher clashes when one section has, in one slot, activities that differ in room or
//     in subject; the same room and subject for several groups is one class.
//   - A room (with a code) clashes when, in one slot, two of its activities differ in teacher,
//     in subject and in group; a group is never checked, as splits put one in two places.
// Warnings: nothing the run writes depends on them.
void checkTimetable(Timetable& timetable, std::vector<Finding>& findings);

// "lunes, 3.º tramo 10:20–11:15": a slot of the timetable as the user knows it.
std::string slotWords(const Timetable& timetable, std::uint32_t slot);

} // namespace enlazio
