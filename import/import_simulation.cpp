// SPDX-License-Identifier: MIT
// Purpose: the import run without its result: everything read and checked, nothing written.
#include "import/result_document.h"

#include "report/error.h"
#include "platform/windows_paths.h"

namespace enlazio {

ImportSummary simulateImport(const std::filesystem::path& file, const std::filesystem::path& exchange)
{
    if (!fileExists(file))
        throw Error(ErrorCode::FileNotFound, "No existe archivo");
    // The document's own failures first, as in the run.
    ServiceDocument doc = ServiceDocument::loadWithoutOutputPart(file);
    replaceOutputPart(doc, file);
    ImportTables tables;
    const ResultPlan plan = planResult(tables, exchange);
    ImportSummary summary;
    summary.resultPath = resultPathFor(file);
    summary.teachers = plan.teachers.size();
    summary.activities = plan.activities.size();
    summary.findings = plan.findings;
    return summary;
}

} // namespace enlazio
