// SPDX-License-Identifier: MIT
// Purpose: what exportar, importar and revisar print: the counts and the findings, as text or as JSON.
#pragma once

#include "export/conversions.h"
#include "import/result_document.h"
#include "report/findings.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace enlazio::cli {

// What a run did, or would do when simulated, as its report tells it.
struct Outcome {
    std::vector<std::pair<std::string, std::size_t>> counts; // what was (or would be) written, in order
    std::string text; // the same counts as text lines, for the report that is not JSON
    std::vector<Finding> findings;
    std::vector<TableChanges> changes = {}; // an export's, in the exchange folder's tables
    bool refused = false; // importar --estricto: nothing written, for the findings' sake
};

// An export's outcome: its six tables and their records, "PROFT: 12 registros" a line.
Outcome exportOutcome(ExportSummary summary);

// An import's outcome: the result's path, its teacher sections and activity entries.
Outcome importOutcome(ImportSummary summary);

// The outcome as one JSON object on standard output.
void printJson(std::string_view command, bool simulated, const std::filesystem::path& document,
               const Outcome& outcome);

// The findings as text: the changes per table first, then a heading with the findings'
// number and one line each; nothing without any.
void printFindings(const Outcome& outcome);

// JSON string literal of UTF-8 text.
std::string jsonString(std::string_view utf8);

} // namespace enlazio::cli
