// SPDX-License-Identifier: MIT
// Purpose: the changes since the earlier result in the report: the section that opens the page, and what the grids say of them.
#pragma once

#include "outcome/comparison.h"
#include "outcome/timetable.h"
#include "report/page_out.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace enlazio {

// "Cambios desde el resultado anterior": the earlier file, the counts, the teachers whose week
// changed (each linking to its grid, when the timetable is drawn), those new and those gone; or
// that nothing changed.
void writeComparison(PageOut& out, const ResultComparison& comparison, const Timetable* timetable);

// What the grids say of the changes, each looked up at once: an activity new or moved, a
// teacher's week unchanged or not, the activities a teacher no longer has.
class ActivityChanges {
public:
    using Index = std::uint32_t;

    // Without a comparison nothing is said.
    ActivityChanges(const Timetable& t, const ResultComparison* comparison);

    // Writes the attribute of the activity's paragraph (" data-cambio=nueva", "movida"), or nothing.
    void attribute(PageOut& out, Index activity) const
    {
        if (const Index c = changeOf(activity); c != kNone)
            out << (m_comparison->changes[c].movedFrom == kNone ? " data-cambio=nueva" : " data-cambio=movida");
    }
    // Writes its words ("nueva", "movida desde lunes 3.º"), or nothing.
    void words(PageOut& out, Index activity) const;
    // What a teacher's caption says of its week: "sin cambios", "con cambios: 2 nuevas, 1 quitada",
    // "nuevo"; empty without a comparison.
    std::string teacherWords(Index teacher) const;
    // The activities the teacher no longer has, under its grid ("Quitadas: …"), or nothing.
    void removed(PageOut& out, Index teacher) const;

private:
    static constexpr Index kNone = ResultComparison::kNone;
    Index changeOf(Index activity) const { return activity < m_changeOf.size() ? m_changeOf[activity] : kNone; }
    const std::string& placeOf(const ResultComparison::EarlierActivity& a) const;

    const ResultComparison* m_comparison;
    std::vector<Index> m_changeOf;  // per activity: its change, kNone for none
    std::vector<Index> m_sectionOf; // per teacher section: its entry in the comparison's sections, kNone
    std::vector<Index> m_removedStart, m_removed; // per teacher section: the earlier activities it lost
    std::unordered_map<std::uint64_t, std::string> m_places; // a day and slot of the earlier result, in words, escaped
};

} // namespace enlazio
