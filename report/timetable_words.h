// SPDX-License-Identifier: MIT
// Purpose: the words the report's timetable names days, slots and a teacher's week in, shared by the grids and the changes.
#pragma once

#include "outcome/timetable.h"
#include "text/day_letters.h" // dayName, shared with the import's checks

#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// A slot key's name within its day, as a grid's row shows it: what follows its day letter
// (one character, or one UTF-8 sequence): "L3" is "3".
std::string rowKeyOf(std::string_view key);

// A teacher section's week: "24 clases: L 5, M 5, X 4, J 5, V 5; 3 huecos", each day by its
// letter ("1" is "L"), a day without one by its text. Not escaped.
std::string loadWords(const Timetable::Load& load, const std::vector<std::string>& days);

} // namespace enlazio
