// SPDX-License-Identifier: MIT
// Purpose: the import run: the timetable in SOLUC becomes the output part of the service document.
#pragma once

#include "outcome/findings.h"
#include "outcome/run_outcome.h"
#include "xml/service_document.h"
#include "import/result_plan.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace enlazio {

namespace xml {
class XmlContentWriter;
}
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
    // The timetable the result carries: its activities, clashes and load, drawn for the report.
    std::shared_ptr<const Timetable> timetable;
    // Against the earlier result (ImportOptions::earlier, or the one replaced), when usable.
    std::shared_ptr<const ResultComparison> comparison;
};

struct ImportOptions {
    // The result's identifiers checked against the sections of the chosen document, read by
    // the pass that loads it (see checkAgainstDocument).
    bool checkAgainstDocument = true;
    // Any of those findings and no result is written (an older one stays): refused.
    bool strict = false;
    // The earlier result the new one is compared with: this file when given (--anterior),
    // else the result about to be replaced, when there is one. It is only read.
    std::optional<std::filesystem::path> earlier;
    bool compareWithReplaced = true;
    // Told the summary once it is known, before the result is committed, on a thread of its
    // own while the result is written (a run's report is written meanwhile); the run returns,
    // or fails, only once it has finished. It must not throw.
    std::function<void(const ImportSummary&)> whileCommitting;
};

// Takes the old output part of doc out and returns the element that receives the new
// content. Throws Error(XmlStructure) naming chosenFile when the document has no root or
// no SALIDAS under it.
XmlNode* replaceOutputPart(ServiceDocument& doc, const std::filesystem::path& chosenFile);

// "ResultadoAulix" followed by the chosen file's name, in the chosen file's folder.
std::filesystem::path resultPathFor(const std::filesystem::path& chosenFile);

// The ways a result is written, the same bytes each way. runImport writes it early, while
// the document is still being read (EarlySave, xml/service_document.h, with writeOutputPart);
// when it could not (no thread, an encoding or a document the early save does not take), it
// writes it once the document is read, with writeResult.

// The new output part as bytes of a result being saved: the early save's content, and
// saveAppending's.
void writeOutputPart(xml::XmlContentWriter& out, const ResultPlan& plan);

// Saves the result of doc, whose new SALIDAS is target, to summary.resultPath once the whole
// document is read: the new content goes straight into the file, never into the tree
// (ServiceDocument::saveAppending); for an encoding that cannot be written piece by piece,
// as writeResultAsTree. Through a temporary file, so an older result survives a failing save.
// Throws Error.
ImportSummary writeResult(ServiceDocument& doc, XmlNode* target, ImportSummary summary, const ResultPlan& plan);

// The same result with every element of the new content a node of the tree, and the tree
// saved whole (about 13 bytes of memory per byte of result): what writeResult falls back on
// for an encoding that cannot be written piece by piece, and the reference the tests check
// the other ways against.
ImportSummary writeResultAsTree(ServiceDocument& doc, XmlNode* target, ImportSummary summary,
                                const ResultPlan& plan);

// The import run writing nothing anywhere: the document read and checked, and the tables
// walked, as the run does, in the same order and with the same failures; the summary of the
// result it would write, findings included. Takes no lock on the exchange folder.
ImportSummary simulateImport(const std::filesystem::path& file, const std::filesystem::path& exchange,
                             const ImportOptions& options = {});

// The import run without a window: noSuchFile() (outcome/error.h) when no file
// exists at `file`; then, the exchange folder held and hooks told it is working, the document
// is read while a second thread reads the tables and writes the result (import/import_run.cpp).
// A document that cannot be read or rewritten fails the run with its own error before any
// error of the tables, as when it was read first.
ImportSummary runImport(const std::filesystem::path& file, const std::filesystem::path& exchange,
                        const ImportOptions& options = {}, const RunHooks& hooks = {});

// The summary as the outcome of a run (mode) on the document `file`: the result's teacher
// sections ("EMPLEADO") and activity entries ("ACTIVIDAD"); refused, the status says so.
RunOutcome importOutcome(ImportSummary summary, const std::filesystem::path& file, RunMode mode);

// The summary of a planned result, with the findings of the check (when sections are given) first;
// with `image`, the check uses what it imaged while the sections were read. The plan's drawn
// timetable, if any, goes with it, named by the school of `doc`.
ImportSummary summaryOf(const ResultPlan& plan, const std::filesystem::path& chosenFile,
                        const CollectedSections* sections, const ServiceDocument& doc,
                        ChosenDocumentImage* image = nullptr);

} // namespace enlazio
