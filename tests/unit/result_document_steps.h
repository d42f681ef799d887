// SPDX-License-Identifier: MIT
// Purpose: the import's result built from a document already loaded whole, step by step, for the tests and the fuzzing of the result.
#pragma once

#include "import/result_document.h"

#include <filesystem>

namespace enlazio {

// Rebuilds SALIDAS of doc from the tables in exchange and saves the result beside chosenFile
// as the run saves it once the document is read (writeResult); with `sections`, checked
// against them. The tables are closed before the result is written, whatever happens.
inline ImportSummary buildResultDocument(ServiceDocument& doc, const std::filesystem::path& chosenFile,
                                         ImportTables& tables, const std::filesystem::path& exchange,
                                         const CollectedSections* sections = nullptr)
{
    XmlNode* target = replaceOutputPart(doc, chosenFile);
    const ResultPlan plan = planResult(tables, exchange);
    return writeResult(doc, target, summaryOf(plan, chosenFile, sections, doc), plan);
}

// The same with every element a node of the tree, saved whole (writeResultAsTree): the
// reference the other ways of writing are checked against.
inline ImportSummary buildResultDocumentAsTree(ServiceDocument& doc, const std::filesystem::path& chosenFile,
                                               ImportTables& tables, const std::filesystem::path& exchange)
{
    XmlNode* target = replaceOutputPart(doc, chosenFile);
    const ResultPlan plan = planResult(tables, exchange);
    return writeResultAsTree(doc, target, summaryOf(plan, chosenFile, nullptr, doc), plan);
}

} // namespace enlazio
