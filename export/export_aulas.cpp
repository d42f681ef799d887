// SPDX-License-Identifier: MIT
// Purpose: rooms (section AULAS) to AULAT; a room without a code is known by its Delphos identifier.
#include "export/conversion_records.h"
#include "export/conversions.h"
#include "export/entry_rules.h"
#include "tables/table_model.h"


#include <string>

namespace enlazio {

std::size_t aulasRecords(const SectionEntries& aulas, RecordSink& table)
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < aulas.entryCount(); ++i) {
        if (!hasRecord(aulas, i))
            continue;
        const std::string_view identifier = aulas.text(i, kRoomIdentifierAt);
        const std::string_view code = roomCode(aulas, i); // each field cuts it to its own width
        table.append();
        table.setText("DEPCENTRO", identifier);
        table.setText("ABREV", code);
        table.setText("NOMBRE", aulas.text(i, kRoomNameAt));
        table.setText("EDIFICIO", aulas.text(i, kRoomBuildingAt));
        table.post();
        ++written;
    }
    return written;
}

std::size_t exportarAulas(const SectionEntries& aulas, const std::filesystem::path& exchange)
{
    return writeTable(exchange, tableName(Table::Rooms), layoutOf(Table::Rooms), aulasRecords, aulas);
}

} // namespace enlazio
