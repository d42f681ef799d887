// SPDX-License-Identifier: MIT
// Purpose: the words the report's timetable names days, slots and a teacher's week in, shared by the grids and the changes.
#include "report/timetable_words.h"

#include "outcome/counted.h"
#include "text/day_letters.h"

namespace enlazio {

std::string rowKeyOf(std::string_view key)
{
    return std::string(slotOfDay(key));
}

std::string loadWords(const Timetable::Load& load, const std::vector<std::string>& days)
{
    std::string words = counted(load.classes, "clase", "clases");
    for (std::size_t d = 0; d < load.perDay.size() && d < days.size(); ++d) {
        const std::string& day = days[d];
        const std::string_view letter
            = day.size() == 1 && day[0] >= '1' && day[0] <= '7' ? dayLetterOfNumber(day[0] - '0') : std::string_view(day);
        words.append(d == 0 ? ": " : ", ").append(letter).append(" ").append(std::to_string(load.perDay[d]));
    }
    return words + "; " + counted(load.gaps, "hueco", "huecos");
}

} // namespace enlazio
