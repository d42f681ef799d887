// SPDX-License-Identifier: MIT
// Purpose: the timetable the result will carry, drawn while the import walks its tables, for the run's report.
#pragma once

#include "import/result_plan.h"
#include "outcome/timetable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace enlazio {

// Told by the walk what each activity takes (the rows its lookups matched, or the codes they
// did not), it keeps a few bytes an activity and each row's names once.
class TimetableDrawing {
public:
    explicit TimetableDrawing(ImportTables& tables) : m_tables(tables) {}

    // The next teacher section of the result, from PROFT's row.
    void teacher(std::size_t proftRow, std::string_view code);

    // What one looked-up value of an activity came to: the matched row of its table, or the
    // code SOLUC gave (empty for none).
    struct Match {
        std::optional<std::size_t> row;
        std::string_view code;
    };
    void activity(std::size_t solucRow, Match subject, Match slot, Match room, Match group,
                  std::optional<std::size_t> assignmentRow);
    // A SOLUC row that does not reach the result, its codes as SOLUC gives them (8-bit).
    void leftOut(Timetable::LeftOut row);

    // The drawing, slots and school filled in; the tables must still be open.
    std::shared_ptr<Timetable> take();

private:
    std::uint32_t entryOf(Table table, std::vector<Timetable::Entry>& entries, Match match, std::size_t solucRow);

    ImportTables& m_tables;
    std::shared_ptr<Timetable> m_drawn = std::make_shared<Timetable>();
    PerSection<std::vector<std::uint32_t>> m_entryOfRow; // per looked-up table, per row: its entry
    PerSection<std::unordered_map<std::string, std::uint32_t>> m_entryOfCode; // codes the table lacks
    std::unordered_map<std::string, std::uint32_t> m_unknownSlot;             // slot keys DIASHORAST lacks
};

} // namespace enlazio
