// SPDX-License-Identifier: MIT
// Purpose: what an export of the sections would do without saying so, found before any table is touched.
#pragma once

#include "export/conversions.h"
#include "outcome/findings.h"

#include <vector>

namespace enlazio {

struct ExportReview {
    std::vector<TableCount> counts; // the records the export would write; a table it would not reach is missing
    std::vector<Finding> findings;  // in the order of the tables, then of the entries
};

// Reads nothing and writes nothing: the sections as readServiceSections gives them.
ExportReview reviewExport(const ServiceSections& sections);

} // namespace enlazio
