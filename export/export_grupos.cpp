// SPDX-License-Identifier: MIT
// Purpose: groups (section GRUPOS) to GRUPOST; a group without a level gets "NIV".
#include "export/conversion_records.h"
#include "export/conversions.h"
#include "export/entry_rules.h"
#include "tables/table_model.h"


#include <string>

namespace enlazio {

// For each entry hasRecord accepts, appends one GRUPOST record from positions 0 to 5 and returns
// how many it posted; skipped entries leave no gap in the table and are not counted.
std::size_t gruposRecords(const SectionEntries& grupos, RecordSink& table)
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < grupos.entryCount(); ++i) {
        if (!hasRecord(grupos, i))
            continue;
        std::string_view level = grupos.text(i, 3);
        // The level is settled before append, so an entry with an empty position 3 gets "NIV" in
        // NIVEL.
        if (level.empty())
            level = "NIV";
        table.append();
        table.setText("UNIDAD", grupos.text(i, 0));
        table.setText("ABREV", grupos.text(i, 1));
        table.setText("TURNO", grupos.text(i, 2));
        table.setText("NIVEL", level);
        table.setText("CURSO", grupos.text(i, 4));
        table.setText("GRUPO", grupos.text(i, 5));
        table.post();
        ++written;
    }
    return written;
}

std::size_t exportarGrupos(const SectionEntries& grupos, const std::filesystem::path& exchange)
{
    // Table::Groups names both the file and its layout, the same layout whose ABREV width the
    // review uses to find keys that become one.
    return writeTable(exchange, tableName(Table::Groups), layoutOf(Table::Groups), gruposRecords, grupos);
}

} // namespace enlazio
