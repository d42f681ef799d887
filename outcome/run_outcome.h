// SPDX-License-Identifier: MIT
// Purpose: what a run did, or would do, as one value; told as enlazio-cli's text and JSON and as the window's details.
#pragma once

#include "outcome/comparison.h"
#include "outcome/findings.h"
#include "outcome/timetable.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio {

// What a run wrote (or would write): "ASIGNOMT" and its records; an import's "EMPLEADO" and
// "ACTIVIDAD" and their sections and entries.
struct TableCount {
    std::string table;
    std::size_t records = 0;
};

// Entries of one table, by key, between the table in the folder and the one the export writes.
struct TableChanges {
    std::string table; // "PROFT"
    std::size_t added = 0, removed = 0, changed = 0;
    bool any() const { return added + removed + changed > 0; }
};

enum class RunDirection { Export, Import };

enum class RunMode {
    Run,        // exportar, importar, and the window's two runs
    Simulation, // --simular: everything but the writing
    Review,     // revisar: a simulation told by its findings alone
};

enum class RunStatus {
    Done,    // the run did (a simulation: would do) all it does
    Refused, // importar --estricto: nothing written, for the findings' sake
};

struct RunOutcome {
    RunDirection direction = RunDirection::Export;
    RunMode mode = RunMode::Run;
    RunStatus status = RunStatus::Done;
    std::string document;           // the chosen service document, UTF-8
    std::vector<TableCount> counts; // what was (or would be) written, in order
    std::vector<TableChanges> changes; // an export's, in the exchange folder's tables
    std::vector<Finding> findings;
    std::string result;             // an import's result document, UTF-8
    std::shared_ptr<const Timetable> timetable; // an import's
    // An import's, against the result it replaces or the one named (--anterior), when one was usable.
    std::shared_ptr<const ResultComparison> comparison;

    bool simulated() const { return mode != RunMode::Run; }
};

// What a front end does while a run works. `working`: the run's long work begins (an export's
// first table, once the document is read and compared and the tables copied; an import's read
// of the document). `finished`: the run has done its last step; a failure never gets there.
// The window sets its hourglass and its default cursor with them.
struct RunHooks {
    std::function<void()> working;
    std::function<void()> finished;

    void tellWorking() const
    {
        if (working)
            working();
    }
    void tellFinished() const
    {
        if (finished)
            finished();
    }
};

// enlazio-cli's report on standard output: after a run or a simulation, what it did or would
// do ("Proceso finalizado" and the counts), the changes per table, then the findings under a
// heading with their number; after a review, the changes and findings alone, or that there are
// none. An import compared with an earlier result ends with comparisonText.
std::string outcomeText(const RunOutcome& outcome);

// The same as one JSON object, with its line end. An import's load per teacher ("carga") and
// its comparison ("comparacion") come after the keys every run has.
std::string outcomeJson(const RunOutcome& outcome);

// The details behind the window's "Proceso finalizado": the changes per table and the
// comparison with the earlier result, then the findings, the first maxFindings of them and a
// line saying how many more.
std::string outcomeDetails(const RunOutcome& outcome, std::size_t maxFindings);

// "Cambios en PROFT: 2 altas, 1 baja, 3 cambios", a line per table with any change; "" without any.
std::string changesText(const std::vector<TableChanges>& tables);

// "Desde el resultado anterior: 4 profesores cambian de horario: 6 actividades nuevas, 5 quitadas,
// 3 movidas, 1 profesor nuevo, 1 que falta", or "...: sin cambios"; one line.
std::string comparisonText(const ResultComparison& comparison);

// JSON string literal of UTF-8 text.
std::string jsonString(std::string_view utf8);

} // namespace enlazio
