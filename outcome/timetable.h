// SPDX-License-Identifier: MIT
// Purpose: the timetable an import's result carries, activity by activity, with the codes and names the user knows.
#pragma once

#include "outcome/findings.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace enlazio {

// Drawn while the import plans its result (import/result_plan.cpp), so the report shows what
// the result will say without reading the document or the tables a second time. Texts are
// UTF-8, as the tables hold them (not trimmed).
struct Timetable {
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kNoRow = std::numeric_limits<std::size_t>::max();

    // A teacher, subject, room or group as an activity names it: the code SOLUC gives and, when
    // its table has it, the name there. A code the table lacks keeps kNoRow and the SOLUC row
    // (from 0) where the walk first met it, which is the row its finding names.
    struct Entry {
        std::string code, name;
        std::size_t row = kNoRow; // in its table, from 0
        std::size_t firstSolucRow = 0;
        std::uint32_t identifier = 0; // what the result takes from it, among the import plan's texts
    };
    // A row of DIASHORAST: DIHO, the X_TRAMO and N_DIASEMANA it gives (CODDIHO, DIA), its hour and times.
    struct Slot {
        std::string key, code, day, hour, from, to;
    };
    struct Activity {
        std::uint32_t teacher; // the result's teacher section, from 0
        std::uint32_t subject, room, group; // kNone when SOLUC gives none
        std::uint32_t slot;                 // a row of `slots`; kNone when the result gives no slot
        std::uint32_t unknownSlot;          // then, the slot key SOLUC's day and hour make, in `unknownSlots`
        std::uint32_t assignmentRow;        // the ASIGT row that gave X_MATERIAOMC, or kNone
        std::uint32_t solucRow;             // from 0
    };
    // A SOLUC row that does not reach the result, and why.
    struct LeftOut {
        std::size_t solucRow; // from 0
        std::string teacher, subject, group, room; // its codes
        std::string day, hour;
        FindingKind why; // RowsNotPlaced (DIA 0) or TeacherUnknown
        std::string reason;
    };

    // A clash in the timetable: the activities involved, in the result's order; its finding
    // (kind TeacherClash or RoomClash) names the first SOLUC row among them.
    struct Clash {
        FindingKind kind;
        std::uint32_t solucRow; // from 0
        std::vector<std::uint32_t> activities;
    };
    // A teacher section's week: its classes (a class taught to several groups at once counts
    // once), per day of `days`, and the empty slots between a day's first and last class.
    struct Load {
        std::uint32_t classes = 0, gaps = 0;
        std::vector<std::uint32_t> perDay; // as `days`
    };

    std::string school;             // D_CENTRO of the chosen document's ENTRADAS, when it has one
    std::vector<Entry> teachers;    // one per teacher section of the result; row is PROFT's
    std::vector<Entry> subjects, rooms, groups;
    std::vector<Slot> slots;        // every DIASHORAST row, in table order
    std::vector<Entry> unknownSlots; // slot keys DIASHORAST lacks ("L9"), as entries
    std::vector<Activity> activities; // in the order of the result's ACTIVIDAD entries
    std::vector<LeftOut> leftOut;   // by SOLUC row
    std::vector<std::string> days;  // the days DIASHORAST names (its DIA), Monday first
    std::vector<Clash> clashes;     // in the order of their findings
    std::vector<Load> load;         // per teacher section
};

} // namespace enlazio
