// SPDX-License-Identifier: MIT
// Purpose: what an export changes in the exchange folder: its six tables compared by key with the ones there now.
#pragma once

#include "export/table_image.h"
#include "report/findings.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace enlazio {

// Entries of one table, by key, between the table in the folder and the one the export writes.
struct TableChanges {
    std::string table; // "PROFT"
    std::size_t added = 0, removed = 0, changed = 0;
    bool any() const { return added + removed + changed > 0; }
};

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

// "Cambios en PROFT: 2 altas, 1 baja, 3 cambios", a line per table with any change; "" without any.
std::string changesText(const std::vector<TableChanges>& tables);

} // namespace enlazio
