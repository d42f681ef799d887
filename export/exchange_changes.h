// SPDX-License-Identifier: MIT
// Purpose: what an export changes in the exchange folder: its six tables compared by key with the ones there now.
#pragma once

#include "export/table_image.h"
#include "outcome/findings.h"
#include "outcome/run_outcome.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace enlazio {

struct ExchangeChanges {
    // The tables compared, in the export's order: those the folder holds and could be read.
    std::vector<TableChanges> tables;
    // One per entry added ("alta"), removed ("baja") or changed ("cambio"), table by table; then
    // one per code of SOLUC that the new tables would leave unmatched ("fila_huerfana"); and
    // one per table that could not be read ("tabla_ilegible").
    std::vector<Finding> findings;
    bool any() const;
};

// Reads the six tables (and SOLUC) of the folder as the import reads them; writes nothing.
// The image may stop short, as exportImage leaves it when it throws: a table without a name
// is one the export would not reach, and is not compared.
ExchangeChanges compareWithExchange(const ExportImage& image, const std::filesystem::path& exchange);

// The image of these sections (as far as the export would get) compared with the folder.
ExchangeChanges exchangeChanges(const ServiceSections& sections, const std::filesystem::path& exchange);

} // namespace enlazio
