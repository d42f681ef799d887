// SPDX-License-Identifier: MIT
// Purpose: the timetable the result will carry, drawn while the import walks its tables, for the run's report.
#include "import/timetable_drawing.h"

#include "outcome/error.h"
#include "text/codepage.h"

#include <algorithm>

namespace enlazio {
namespace {

// A field the drawing shows but the result does not need: a table without it draws it empty
// instead of failing a run that would otherwise succeed.
std::optional<std::size_t> shownField(const TableComponent& table, std::string_view name)
{
    // A missing field makes the lookup throw Error; catching it turns that into nullopt, so
    // callers draw empty text and the run goes on.
    try {
        return table.fieldIndex(name);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string shownText(const TableComponent& table, std::size_t row, std::string_view field)
{
    // The field is looked up again on every call; a missing one gives an empty string, a present
    // one its text converted to UTF-8.
    const std::optional<std::size_t> index = shownField(table, field);
    return index ? codePageToUtf8(table.textAt(row, *index)) : std::string();
}

// "ESO 1 A": a group's level, year and letter, as GRUPOST has no name of its own.
std::string groupName(const TableComponent& groups, std::size_t row)
{
    std::string name;
    // Parts are trimmed of trailing spaces and empty ones are skipped, so "ESO ", "", "A" gives
    // "ESO A" with no doubled space.
    for (const std::string_view field : {"NIVEL", "CURSO", "GRUPO"}) {
        std::string part = shownText(groups, row, field);
        part.erase(part.find_last_not_of(' ') + 1);
        if (!part.empty())
            name += (name.empty() ? "" : " ") + part;
    }
    return name;
}

} // namespace

// Appends a section; activity() charges each activity to the last section appended, so a section's
// activities must follow its teacher() call.
void TimetableDrawing::teacher(std::size_t proftRow, std::string_view code)
{
    const TableComponent& proft = m_tables[Table::Teachers];
    m_drawn->teachers.push_back({codePageToUtf8(code), shownText(proft, proftRow, "NOMBRE"), proftRow, 0});
}

std::uint32_t TimetableDrawing::entryOf(Table table, std::vector<Timetable::Entry>& entries, Match match,
                                        std::size_t solucRow)
{
    // Neither a matched row nor a code: the activity has no such value, and no entry is made.
    if (!match.row && match.code.empty())
        return Timetable::kNone;
    const TableComponent& component = m_tables[table];
    if (match.row) {
        std::vector<std::uint32_t>& byRow = m_entryOfRow[table];
        // The per-row index is sized to the table on first use, so each table row gets one entry
        // however many activities share it.
        if (byRow.empty())
            byRow.assign(component.rowCount(), Timetable::kNone);
        std::uint32_t& entry = byRow[*match.row];
        if (entry == Timetable::kNone) {
            entry = static_cast<std::uint32_t>(entries.size());
            // Groups get a name built from level, year and letter; other tables use their NOMBRE
            // field.
            const std::string name = table == Table::Groups ? groupName(component, *match.row)
                                                            : shownText(component, *match.row, "NOMBRE");
            entries.push_back({codePageToUtf8(match.code), name, *match.row, 0});
        }
        return entry;
    }
    // An unmatched code gets one entry per distinct raw code, with no name, kNoRow, and the SOLUC
    // row where it first appeared.
    const auto [it, first] = m_entryOfCode[table].try_emplace(std::string(match.code),
                                                               static_cast<std::uint32_t>(entries.size()));
    if (first)
        entries.push_back({codePageToUtf8(match.code), {}, Timetable::kNoRow, solucRow});
    return it->second;
}

// Each activity is stored as indices: its slot is the slots-table row, so it matches the order
// take() fills slots in, or kNone with an index into unknownSlots instead.
void TimetableDrawing::activity(std::size_t solucRow, Match subject, Match slot, Match room, Match group,
                                std::optional<std::size_t> assignmentRow)
{
    Timetable& t = *m_drawn;
    std::uint32_t unknownSlot = Timetable::kNone;
    // A slot key with no table row is kept once per key in unknownSlots.
    if (!slot.row) {
        const auto [it, first]
            = m_unknownSlot.try_emplace(std::string(slot.code), static_cast<std::uint32_t>(t.unknownSlots.size()));
        if (first)
            t.unknownSlots.push_back({codePageToUtf8(slot.code), {}, Timetable::kNoRow, solucRow});
        unknownSlot = it->second;
    }
    // The teacher is the last section drawn, so at least one teacher() call must come first.
    t.activities.push_back({static_cast<std::uint32_t>(t.teachers.size() - 1),
                            entryOf(Table::Subjects, t.subjects, subject, solucRow),
                            entryOf(Table::Rooms, t.rooms, room, solucRow),
                            entryOf(Table::Groups, t.groups, group, solucRow),
                            slot.row ? static_cast<std::uint32_t>(*slot.row) : Timetable::kNone, unknownSlot,
                            assignmentRow ? static_cast<std::uint32_t>(*assignmentRow) : Timetable::kNone,
                            static_cast<std::uint32_t>(solucRow)});
}

void TimetableDrawing::leftOut(Timetable::LeftOut row)
{
    // Codes arrive in SOLUC's 8-bit form and are converted in place before the row is stored.
    for (std::string* code : {&row.teacher, &row.subject, &row.group, &row.room, &row.day, &row.hour})
        *code = codePageToUtf8(*code);
    m_drawn->leftOut.push_back(std::move(row));
}

std::shared_ptr<Timetable> TimetableDrawing::take()
{
    const TableComponent& slots = m_tables[Table::Slots];
    m_drawn->slots.reserve(slots.rowCount());
    // Slots are filled in table-row order, so a slot's index equals the row index activity()
    // stored.
    for (std::size_t row = 0; row < slots.rowCount(); ++row)
        m_drawn->slots.push_back({shownText(slots, row, "DIHO"), shownText(slots, row, "CODDIHO"),
                                  shownText(slots, row, "DIA"), shownText(slots, row, "HORA"),
                                  shownText(slots, row, "HORADESDE"), shownText(slots, row, "HORAHASTA")});
    // Left-out rows are ordered by their SOLUC row.
    std::sort(m_drawn->leftOut.begin(), m_drawn->leftOut.end(),
              [](const Timetable::LeftOut& a, const Timetable::LeftOut& b) { return a.solucRow < b.solucRow; });
    // Moving out leaves the drawing empty: take() must be the last call.
    return std::move(m_drawn);
}

} // namespace enlazio
