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
// six texts it writes. 24 bytes an activity, so that a run of a million SOLUC rows holds
// the plan in a few tens of MB, and the tables are closed before the result is written.
struct ResultPlan {
    // 8-bit texts (Windows-1252), each checked to be one XML can hold; an empty one is always
    // kEmpty, so that its element is written empty. A text taken from a
    // looked-up row is stored once for all the activities that take it.
    std::vector<std::string> texts{"", "G439", result_names::kStatusCode, result_names::kStatusText};
    static constexpr std::uint32_t kEmpty = 0, kDefaultActivityCode = 1, kStatusCode = 2, kStatusText = 3;

    struct Activity {
        std::uint32_t text[6]; // X_ACTIVIDAD ... X_MATERIAOMC
    };
    struct Teacher {
        std::uint32_t employee, takingOffice; // X_EMPLEADO, F_TOMAPOS
        std::size_t firstActivity, activityCount;
    };
    std::vector<Teacher> teachers;
    std::vector<Activity> activities;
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
    // When asked for, the timetable as the result will carry it, for the run's report.
    std::shared_ptr<Timetable> timetable;
};

// Opens the six tables and, at the first activity, ASIGT; walks PROFT and each teacher's
// SOLUC rows with the lookups the result needs, and closes all seven whatever happens.
// Fails as writing each value in turn would: Error from the tables (a missing table or
// field, a DIA that is no integer) or Error(XmlWrite) for the first text XML cannot hold.
// With drawTimetable, the plan also holds the timetable drawn (ResultPlan::timetable).
ResultPlan planResult(ImportTables& tables, const std::filesystem::path& exchange, bool drawTimetable = false);

} // namespace enlazio
