// SPDX-License-Identifier: MIT
// Purpose: what the seven tables put in the new output part, read once per run, before any of it is written.
#pragma once

#include "dbase/table_component.h"
#include "outcome/findings.h"
#include "outcome/timetable.h"
#include "tables/table_model.h"
#include "xml/result_names.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// The window's seven table components, closed until an import run opens them; each named as
// the model names its table's component.
struct ImportTables : PerTable<TableComponent> {
    ImportTables();
};

// The whole new output part in a compact form: every text once, and each activity as the
// timetable's record of it (its teacher section, subject, slot, room, group and ASIGT row),
// from which its six values come: the identifiers, codes and names of an activity all come
// from that one record of 32 bytes, so that a run of a million SOLUC rows holds the plan in a
// few tens of MB, and the tables are closed before the result is written.
struct ResultPlan {
    // 8-bit texts (Windows-1252), each checked to be one XML can hold; an empty one is always
    // kEmpty, so that its element is written empty. A text taken from a
    // looked-up row is stored once for all the activities that take it.
    std::vector<std::string> texts{"", "G439", result_names::kStatusCode, result_names::kStatusText};
    static constexpr std::uint32_t kEmpty = 0, kDefaultActivityCode = 1, kStatusCode = 2, kStatusText = 3;

    struct Teacher {
        std::uint32_t employee, takingOffice; // X_EMPLEADO, F_TOMAPOS
        std::size_t firstActivity, activityCount; // in timetable->activities
    };
    std::vector<Teacher> teachers;
    // What a looked-up row gives besides the entries' identifiers: per DIASHORAST row its
    // N_DIASEMANA and X_TRAMO, per ASIGT row its X_MATERIAOMC (only rows an activity took).
    std::vector<std::uint32_t> slotDay, slotCode, assignmentSubject;
    std::vector<std::string> teacherCodes; // ABREV of each teacher, as PROFT holds it; not written

    // Each code that a lookup matched, once however many activities looked it up: where the
    // identifier it gave came from, and who carries it, so that it can be checked afterwards.
    struct LookedUp {
        Table table;            // ASIGNOMT, DIASHORAST, AULAT, GRUPOST or ASIGT
        std::size_t row;        // the matched row of that table, from 0
        std::string code, second; // its key as SOLUC gave it: ASIG, the slot key, AULA, CODGRUPO; ASIG and CODGRUPO
        std::uint32_t identifier; // the text it gave: X_ACTIVIDAD, X_TRAMO, X_DEPCENTRO, X_UNIDAD, X_MATERIAOMC
        std::size_t activities, teachers, firstTeacher; // activity entries and teacher sections, the first from 1
    };
    std::vector<LookedUp> lookedUp; // by table (in the order of the lookups), then row
    // What the walk did without a word: SOLUC rows whose codes match nothing (one finding per
    // code), teachers without rows, rows left out.
    std::vector<Finding> findings;
    // The timetable as the result will carry it: checked for clashes, counted per teacher, drawn in the report.
    std::shared_ptr<Timetable> timetable = std::make_shared<Timetable>();

    std::size_t activityCount() const { return timetable->activities.size(); }
    // The texts of an activity's six values, X_ACTIVIDAD ... X_MATERIAOMC.
    void values(const Timetable::Activity& a, std::uint32_t (&text)[6]) const
    {
        const Timetable& t = *timetable;
        const auto identifier = [](const std::vector<Timetable::Entry>& entries, std::uint32_t entry,
                                   std::uint32_t none) {
            return entry == Timetable::kNone ? none : entries[entry].identifier;
        };
        text[0] = identifier(t.subjects, a.subject, kDefaultActivityCode);
        text[1] = a.slot == Timetable::kNone ? kEmpty : slotDay[a.slot];
        text[2] = a.slot == Timetable::kNone ? kEmpty : slotCode[a.slot];
        text[3] = identifier(t.rooms, a.room, kEmpty);
        text[4] = identifier(t.groups, a.group, kEmpty);
        text[5] = a.assignmentRow == Timetable::kNone ? kEmpty : assignmentSubject[a.assignmentRow];
    }
};

// Opens the six tables and, at the first activity, ASIGT; walks PROFT and each teacher's
// SOLUC rows with the lookups the result needs, and closes all seven whatever happens.
// Fails as writing each value in turn would: Error from the tables (a missing table or
// field, a DIA that is no integer) or Error(XmlWrite) for the first text XML cannot hold.
// The plan also holds the timetable drawn (ResultPlan::timetable), its clashes among the findings.
ResultPlan planResult(ImportTables& tables, const std::filesystem::path& exchange);

} // namespace enlazio
