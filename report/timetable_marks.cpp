// SPDX-License-Identifier: MIT
// Purpose: which findings touch each activity the report draws, chosen by what each kind marks, by their numbers in the page.
#include "report/timetable_marks.h"

#include "tables/table_model.h"

#include <algorithm>
#include <map>
#include <utility>

namespace enlazio {
namespace {

using Index = Marks::Index;
// Marks an absent subject, room, group or unknown-slot entry; `setEntry` and `at` skip it rather
// than index with it.
constexpr Index kNone = Timetable::kNone;

// What each finding touches, by number, before it is worked out per activity: the teachers,
// subjects, rooms, groups and slots it names, and the activities of its clash.
struct Touched {
    // Each vector is sized to its table in the timetable and starts at 0, meaning no finding yet.
    explicit Touched(const Timetable& t)
        : teacher(t.teachers.size(), 0)
        , subject(t.subjects.size(), 0)
        , room(t.rooms.size(), 0)
        , group(t.groups.size(), 0)
        , unknownSlot(t.unknownSlots.size(), 0)
        , slotRow(t.slots.size(), 0)
    {
    }
    // Each vector holds the number of the first finding naming that entry, by index into the
    // matching timetable table; `slotRow` is indexed by slot.
    std::vector<Index> teacher, subject, room, group, unknownSlot, slotRow;
    // Assignment table row to number, for activities that carry an assignment row.
    std::unordered_map<Index, Index> assignmentRow;
    std::map<std::pair<Index, Index>, Index> assignmentPair; // codes ASIGT lacks
    // One pair per activity of each clash a finding names; several findings may add the same
    // activity.
    std::vector<std::pair<Index, Index>> clash;               // (activity, number)

    // When this is false the constructor stops early, leaving `m_start` empty, so `of` gives every
    // activity an empty span.
    bool any() const
    {
        const auto marked = [](const std::vector<Index>& marks) {
            return std::any_of(marks.begin(), marks.end(), [](Index n) { return n != 0; });
        };
        return marked(teacher) || marked(subject) || marked(room) || marked(group) || marked(unknownSlot)
            || marked(slotRow) || !assignmentRow.empty() || !assignmentPair.empty() || !clash.empty();
    }
};

// The first finding of a thing keeps it.
void set(Index& slot, Index n)
{
    // Findings are walked in vector order, so the earliest listed finding wins over later ones for
    // the same thing.
    if (slot == 0)
        slot = n;
}
void setEntry(std::vector<Index>& marks, Index entry, Index n)
{
    if (entry != kNone)
        set(marks[entry], n);
}
void setRow(std::vector<Index>& marks, const std::vector<Timetable::Entry>& entries, std::size_t row, Index n)
{
    // Every entry from that table row is marked, since several entries can share one row.
    for (std::size_t e = 0; e < entries.size(); ++e)
        if (entries[e].row == row)
            set(marks[e], n);
}
Index at(const std::vector<Index>& marks, Index entry)
{
    return entry == kNone ? 0 : marks[entry];
}

// The clash a finding names: its kind, and its first SOLUC row as the finding's position.
using ClashAt = std::unordered_map<std::uint64_t, Index>;
// Row in the high bits, kind in the low 8: kind 3 at SOLUC row 5 gives 5 << 8 | 3 = 1283.
std::uint64_t clashKey(FindingKind kind, std::size_t solucRow)
{
    return static_cast<std::uint64_t>(solucRow) << 8 | static_cast<std::uint64_t>(kind);
}

} // namespace

Marks::Marks(const Timetable& t, const std::vector<Finding>& findings, const std::vector<std::size_t>& numberOf)
{
    const auto solucMark = [](ActivityMark mark) {
        return mark == ActivityMark::SolucSubject || mark == ActivityMark::SolucRoom || mark == ActivityMark::SolucGroup
            || mark == ActivityMark::SolucSlot || mark == ActivityMark::SolucAssignment;
    };
    // The activity each SOLUC finding names by its row, and the clash each clash finding names.
    std::unordered_map<std::size_t, Index> atRow;
    ClashAt clashAt;
    // First pass: collects the 0-based SOLUC rows that SOLUC-kind findings name, and builds the
    // clash lookup once when a listed clash finding appears.
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const ActivityMark mark = findingKindFacts(findings[i].kind).mark;
        if (numberOf[i] == 0 || findings[i].table != tableName(Table::Timetable) || findings[i].position == 0)
            continue;
        if (solucMark(mark))
            atRow.emplace(findings[i].position - 1, kNone);
        else if (mark == ActivityMark::Clash && clashAt.empty())
            for (std::size_t c = 0; c < t.clashes.size(); ++c)
                clashAt.try_emplace(clashKey(t.clashes[c].kind, t.clashes[c].solucRow), static_cast<Index>(c));
    }
    // Keeps the first activity from each wanted row; the `kNone` check stops later activities from
    // the same row replacing it.
    for (std::size_t a = 0; a < t.activities.size() && !atRow.empty(); ++a) {
        auto it = atRow.find(t.activities[a].solucRow);
        if (it != atRow.end() && it->second == kNone)
            it->second = static_cast<Index>(a);
    }
    // Null when the row was not wanted or no activity came from it.
    const auto activityAt = [&](std::size_t row) -> const Timetable::Activity* {
        const auto it = atRow.find(row);
        return it == atRow.end() || it->second == kNone ? nullptr : &t.activities[it->second];
    };

    Touched touched(t);
    // Second pass: records each listed finding's mark and what it touches.
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (numberOf[i] == 0)
            continue;
        const Finding& f = findings[i];
        const Index n = static_cast<Index>(numberOf[i]);
        const ActivityMark mark = findingKindFacts(f.kind).mark;
        // `m_markOf` is indexed by page number, so it grows to hold `n`; index 0 stays `None`.
        if (m_markOf.size() <= n)
            m_markOf.resize(n + 1, ActivityMark::None);
        m_markOf[n] = mark;
        // Position is 1-based. For position 0 `inSoluc` is false, so the SOLUC and clash kinds
        // below mark nothing.
        const std::size_t row = f.position - 1;
        const bool inSoluc = f.table == tableName(Table::Timetable) && f.position > 0;
        switch (mark) {
        case ActivityMark::None: break;
        case ActivityMark::TableRow:
            if (f.table == tableName(Table::Subjects))
                setRow(touched.subject, t.subjects, row, n);
            else if (f.table == tableName(Table::Rooms))
                setRow(touched.room, t.rooms, row, n);
            else if (f.table == tableName(Table::Groups))
                setRow(touched.group, t.groups, row, n);
            else if (f.table == tableName(Table::Slots) && row < touched.slotRow.size())
                set(touched.slotRow[row], n);
            else if (f.table == tableName(Table::Assignments))
                touched.assignmentRow.try_emplace(static_cast<Index>(row), n);
            break;
        // Marks every teacher section whose code equals that of the section at this row.
        case ActivityMark::TeacherCode:
            // Named once for every section that carries the same teacher.
            if (row < t.teachers.size())
                for (std::size_t s = 0; s < t.teachers.size(); ++s)
                    if (t.teachers[s].code == t.teachers[row].code)
                        set(touched.teacher[s], n);
            break;
        case ActivityMark::TeacherSection:
            if (row < t.teachers.size())
                set(touched.teacher[row], n);
            break;
        case ActivityMark::NotPlaced: set(m_notPlaced, n); break;
        // Keyed by teacher code, so each left-out row from this SOLUC row with that teacher links
        // to the first such finding.
        case ActivityMark::UnknownTeacher:
            for (const Timetable::LeftOut& out : t.leftOut)
                if (out.solucRow == row)
                    m_unknownTeacher.try_emplace(out.teacher, n);
            break;
        // Marking the activity's subject entry makes every activity with that subject carry the
        // number, not just the one at this row.
        case ActivityMark::SolucSubject:
            if (const Timetable::Activity* a = inSoluc ? activityAt(row) : nullptr)
                setEntry(touched.subject, a->subject, n);
            break;
        case ActivityMark::SolucRoom:
            if (const Timetable::Activity* a = inSoluc ? activityAt(row) : nullptr)
                setEntry(touched.room, a->room, n);
            break;
        case ActivityMark::SolucGroup:
            if (const Timetable::Activity* a = inSoluc ? activityAt(row) : nullptr)
                setEntry(touched.group, a->group, n);
            break;
        case ActivityMark::SolucSlot:
            if (const Timetable::Activity* a = inSoluc ? activityAt(row) : nullptr)
                setEntry(touched.unknownSlot, a->unknownSlot, n);
            break;
        case ActivityMark::SolucAssignment:
            // Used only for activities without an assignment row (see below).
            if (const Timetable::Activity* a = inSoluc ? activityAt(row) : nullptr)
                touched.assignmentPair.try_emplace({a->subject, a->group}, n);
            break;
        case ActivityMark::Clash:
            // The clash is found by the finding's own kind and row; activities out of range are
            // skipped.
            if (const auto it = inSoluc ? clashAt.find(clashKey(f.kind, row)) : clashAt.end(); it != clashAt.end())
                for (const Index activity : t.clashes[it->second].activities)
                    if (activity < t.activities.size())
                        touched.clash.emplace_back(activity, n);
            break;
        }
    }
    // Nothing touched: no per-activity tables are built.
    if (!touched.any())
        return;

    // Each activity's numbers worked out once, rather than in each view that draws it.
    std::sort(touched.clash.begin(), touched.clash.end());
    std::size_t clash = 0;
    // One extra entry, set after the loop, closes the last activity's range for `of`.
    m_start.resize(t.activities.size() + 1);
    for (std::size_t index = 0; index < t.activities.size(); ++index) {
        const Timetable::Activity& a = t.activities[index];
        m_start[index] = static_cast<Index>(m_numbers.size());
        const std::size_t first = m_numbers.size();
        Index assignment = 0;
        // An activity with an assignment row is matched by that row, otherwise by its subject and
        // group.
        if (a.assignmentRow != kNone) {
            const auto it = touched.assignmentRow.find(a.assignmentRow);
            assignment = it == touched.assignmentRow.end() ? 0 : it->second;
        } else if (!touched.assignmentPair.empty()) {
            const auto it = touched.assignmentPair.find({a.subject, a.group});
            assignment = it == touched.assignmentPair.end() ? 0 : it->second;
        }
        // A placed activity uses its slot row's mark; one without a slot uses its unknown-slot
        // entry's.
        for (const Index n : {touched.teacher[a.teacher], at(touched.subject, a.subject), at(touched.room, a.room),
                              at(touched.group, a.group),
                              a.slot != kNone ? touched.slotRow[a.slot] : at(touched.unknownSlot, a.unknownSlot),
                              assignment})
            if (n != 0)
                m_numbers.push_back(n);
        for (; clash < touched.clash.size() && touched.clash[clash].first == index; ++clash)
            m_numbers.push_back(touched.clash[clash].second);
        // Sorting and removing repeats leave each number once, ascending: teacher 3, room 3 and
        // clash 1 give [3, 3, 1], then [1, 3].
        if (m_numbers.size() - first > 1) {
            std::sort(m_numbers.begin() + static_cast<std::ptrdiff_t>(first), m_numbers.end());
            m_numbers.erase(std::unique(m_numbers.begin() + static_cast<std::ptrdiff_t>(first), m_numbers.end()),
                            m_numbers.end());
        }
    }
    m_start.back() = static_cast<Index>(m_numbers.size());
}

// Rows left out as not placed all share the not-placed finding; any other row links through its
// teacher code, or 0.
Marks::Index Marks::leftOut(const Timetable::LeftOut& row) const
{
    if (row.why == FindingKind::RowsNotPlaced)
        return m_notPlaced;
    const auto it = m_unknownTeacher.find(row.teacher);
    return it == m_unknownTeacher.end() ? 0 : it->second;
}

} // namespace enlazio
