// SPDX-License-Identifier: MIT
// Purpose: which findings touch each activity the report draws, chosen by what each kind marks, by their numbers in the page.
#pragma once

#include "outcome/findings.h"
#include "outcome/timetable.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace enlazio {

class Marks {
public:
    using Index = std::uint32_t;

    // numberOf gives each finding's number in the page (0 for one not listed). What a finding
    // marks is its kind's (findingKindFacts(kind).mark).
    Marks(const Timetable& t, const std::vector<Finding>& findings, const std::vector<std::size_t>& numberOf);

    // The findings an activity is touched by, each once, in the page's order: through its
    // teacher, subject, room, group, slot, subject with group, or a clash it is part of.
    // Worked out once per activity, and only when any finding marks one.
    std::span<const Index> of(Index activity) const
    {
        if (m_start.empty())
            return {};
        return std::span<const Index>(m_numbers).subspan(m_start[activity], m_start[activity + 1] - m_start[activity]);
    }
    // What the finding of that number in the page marks.
    ActivityMark markOf(Index number) const { return number < m_markOf.size() ? m_markOf[number] : ActivityMark::None; }
    // The finding a SOLUC row left out of the result links to; 0 for none.
    Index leftOut(const Timetable::LeftOut& row) const;

private:
    std::vector<ActivityMark> m_markOf; // by number in the page
    Index m_notPlaced = 0;
    std::unordered_map<std::string, Index> m_unknownTeacher; // teacher code -> number
    // Each activity's numbers: m_numbers[m_start[a]] to m_numbers[m_start[a + 1] - 1]; empty
    // when nothing is marked.
    std::vector<Index> m_start, m_numbers;
};

} // namespace enlazio
