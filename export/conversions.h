// SPDX-License-Identifier: MIT
// Purpose: the six conversions from the service document's sections to the exchange tables.
#pragma once

#include "export/exchange_changes.h"
#include "outcome/findings.h"
#include "outcome/run_outcome.h"
#include "xml/service_document.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace enlazio {

// Each rebuilds its table in the exchange folder from its section and returns the number
// of records written. A failure throws Error; records posted before it stay in the table,
// and the table is closed so that the next run can rebuild it.
std::size_t exportarMaterias(const SectionEntries& materias, const std::filesystem::path& exchange);
std::size_t exportarProfesores(const SectionEntries& profesores, const std::filesystem::path& exchange);
std::size_t exportarAulas(const SectionEntries& aulas, const std::filesystem::path& exchange);
std::size_t exportarGrupos(const SectionEntries& grupos, const std::filesystem::path& exchange);
std::size_t exportarAsignaturas(const SectionEntries& asignaturas, const std::filesystem::path& exchange);
std::size_t exportarTramos(const SectionEntries& tramos, const std::filesystem::path& exchange);

// The six conversions in their order. The first failure stops the run (Error propagates);
// tables rebuilt before it stay rebuilt.
std::vector<TableCount> exportConversions(const ServiceSections& sections, const std::filesystem::path& exchange);

struct ExportSummary {
    std::vector<TableCount> counts;
    // What the export changes in the exchange folder's tables (export/exchange_changes.h),
    // and its findings first; then what the conversions did without a word (export/review.h).
    std::vector<TableChanges> changes;
    std::vector<Finding> findings;
};

// The summary as the outcome of a run (mode) on the document `file`.
RunOutcome exportOutcome(ExportSummary summary, const std::filesystem::path& file, RunMode mode);

// A summary whose findings are the changes' first, then the others.
ExportSummary changesFirst(ExchangeChanges changes, std::vector<Finding> others);

// The export run without a window: noSuchFile() (outcome/error.h) when no file
// exists at `file` (nothing touched); then one streaming read, the folder's tables compared
// with what the export will write, the tables copied, then the six conversions (hooks told
// before the first and after the last).
ExportSummary runExport(const std::filesystem::path& file, const std::filesystem::path& exchange,
                        const RunHooks& hooks = {});

// The same run writing nothing anywhere: the document read as the export reads it, the
// records each table would get and the findings, the exchange folder's own included (missing,
// a table that cannot be replaced). Fails as the run would on a document that cannot be read.
ExportSummary simulateExport(const std::filesystem::path& file, const std::filesystem::path& exchange);

} // namespace enlazio
