// SPDX-License-Identifier: MIT
// Purpose: the import run: the timetable in SOLUC becomes the output part of the service document.
#pragma once

#include "report/findings.h"
#include "report/run_outcome.h"
#include "xml/service_document.h"
#include "import/result_plan.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace enlazio {

class ChosenDocumentImage;

struct ImportSummary {
    std::filesystem::path resultPath;
    std::size_t teachers = 0;   // EMPLEADO_n sections written
    std::size_t activities = 0; // ACTIVIDAD_n entries written, over all teachers
    bool writtenWhileReading = false; // the result written while the document was still being read
    bool refused = false;             // strict: identifiers the document does not hold, so nothing written
    // The check against the chosen document first (isDriftFinding, and its notes), then rows
    // that match nothing, teachers without rows, rows left out.
    std::vector<Finding> findings;
};

struct ImportOptions {
    // The result's identifiers checked against the sections of the chosen document, read by
    // the pass that loads it (see checkAgainstDocument).
    bool checkAgainstDocument = true;
    // Any of those findings and no result is written (an older one stays): refused.
    bool strict = false;
};

// Takes the old output part of doc out and returns the element that receives the new
// content. Throws Error(XmlStructure) naming chosenFile when the document has no root or
// no SALIDAS under it.
XmlNode* replaceOutputPart(ServiceDocument& doc, const std::filesystem::path& chosenFile);

// "ResultadoAulix" followed by the chosen file's name, in the chosen file's folder.
std::filesystem::path resultPathFor(const std::filesystem::path& chosenFile);

// Rebuilds SALIDAS of doc from the tables in exchange and saves the result beside
// chosenFile. The tables are closed before the result is written, whatever happens. The
// new content goes straight into the file, never into the tree: the tree keeps the new
// SALIDAS (or, with two, the second old one) without it. Throws Error.
// With `sections` (read by the document's load), the result is checked against them.
ImportSummary buildResultDocument(ServiceDocument& doc, const std::filesystem::path& chosenFile,
                                  ImportTables& tables, const std::filesystem::path& exchange,
                                  const CollectedSections* sections = nullptr);

// The same result built the way it first was: every element of the new content a node of
// the tree, and the tree saved whole (about 13 bytes of memory per byte of result). The
// same bytes; what buildResultDocument falls back on for an encoding that cannot be written
// piece by piece, and the reference it is checked against.
ImportSummary buildResultDocumentAsTree(ServiceDocument& doc, const std::filesystem::path& chosenFile,
                                        ImportTables& tables, const std::filesystem::path& exchange);

// The import run writing nothing anywhere: the document read and checked, and the tables
// walked, as the run does, in the same order and with the same failures; the summary of the
// result it would write, findings included. Takes no lock on the exchange folder.
ImportSummary simulateImport(const std::filesystem::path& file, const std::filesystem::path& exchange,
                             const ImportOptions& options = {});

// The import run without a window: noSuchFile() (report/error.h) when no file
// exists at `file`; then the document is read while a second thread reads the tables and
// writes the result. A document that cannot be read or rewritten fails the run with
// its own error before any error of the tables, as when it was read first.
ImportSummary runImport(const std::filesystem::path& file, const std::filesystem::path& exchange,
                        const ImportOptions& options = {});

// The summary as the outcome of a run (mode) on the document `file`: the result's teacher
// sections ("EMPLEADO") and activity entries ("ACTIVIDAD"); refused, the status says so.
RunOutcome importOutcome(ImportSummary summary, const std::filesystem::path& file, RunMode mode);

// The summary of a planned result, with the findings of the check (when sections are given) first;
// with `image`, the check uses what it imaged while the sections were read.
ImportSummary summaryOf(const ResultPlan& plan, const std::filesystem::path& chosenFile,
                        const CollectedSections* sections, ChosenDocumentImage* image = nullptr);

} // namespace enlazio
