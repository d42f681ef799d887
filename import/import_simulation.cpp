// SPDX-License-Identifier: MIT
// Purpose: the import run without its result: everything read and checked, nothing written.
#include "import/result_document.h"

#include "import/drift_check.h"
#include "outcome/error.h"
#include "platform/windows_paths.h"

#include <algorithm>

namespace enlazio {

ImportSummary simulateImport(const std::filesystem::path& file, const std::filesystem::path& exchange,
                             const ImportOptions& options)
{
    if (!fileExists(file))
        throw noSuchFile();
    // The document's own failures first, as in the run.
    CollectedSections sections;
    sections.kept = valuesTheCheckReads();
    ServiceDocument doc
        = ServiceDocument::loadWithoutOutputPart(file, {}, options.checkAgainstDocument ? &sections : nullptr);
    replaceOutputPart(doc, file);
    ImportTables tables;
    const ResultPlan plan = planResult(tables, exchange);
    ImportSummary summary = summaryOf(plan, file, options.checkAgainstDocument ? &sections : nullptr, doc);
    summary.refused = options.strict && std::any_of(summary.findings.begin(), summary.findings.end(), isDriftFinding);
    return summary;
}

} // namespace enlazio
