// SPDX-License-Identifier: MIT
// Purpose: teachers (section PROFESORES) to PROFT.
#include "export/conversion_records.h"
#include "export/conversions.h"
#include "export/entry_rules.h"
#include "tables/table_model.h"


#include <string>

namespace enlazio {

std::size_t profesoresRecords(const SectionEntries& profesores, RecordSink& table)
{
    std::size_t written = 0;
    for (std::size_t i = 0; i < profesores.entryCount(); ++i) {
        if (!hasRecord(profesores, i))
            continue;
        // DEPART and DNI have no source in the document and stay empty.
        table.append();
        table.setText("X_EMPLEADO", profesores.text(i, 0));
        table.setText("F_TOMAPOS", profesores.text(i, 1));
        table.setText("NOMBRE", profesores.text(i, 2));
        table.setText("ABREV", profesores.text(i, 3));
        table.post();
        ++written;
    }
    return written;
}

std::size_t exportarProfesores(const SectionEntries& profesores, const std::filesystem::path& exchange)
{
    return writeTable(exchange, tableName(Table::Teachers), layoutOf(Table::Teachers), profesoresRecords, profesores);
}

} // namespace enlazio
