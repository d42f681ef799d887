// SPDX-License-Identifier: MIT
// Purpose: time slots (section TRAMOS) to DIASHORAST, values found by their dato names.
#include "export/conversion_records.h"
#include "export/conversions.h"
#include "export/entry_rules.h"
#include "tables/table_model.h"

#include "text/day_letters.h"

#include <algorithm>
#include <string>

namespace enlazio {
namespace {

std::string dayNumber(std::string_view slotName)
{
    if (slotName.empty())
        return {};
    const int day = dayNumberOfLetter(slotName.front());
    return day == 0 ? std::string(1, slotName.front()) : std::to_string(day);
}

} // namespace

std::size_t tramosRecords(const SectionEntries& tramos, RecordSink& table)
{
    std::size_t written = 0;
    // Every entry gives a record, one without values included: nothing here is validated.
    for (std::size_t i = 0; i < tramos.entryCount(); ++i) {
        const Slot slot = readSlot(tramos, i);
        table.append();
        table.setText("DIHO", slot.name);
        // Derived from the whole name, not from DIHO as cut to its width.
        table.setText("DIA", dayNumber(slot.name));
        const std::string_view name = slot.name;
        table.setText("HORA", name.substr(std::min<std::size_t>(1, name.size()), 2)); // 2nd and 3rd characters
        table.setText("CODDIHO", slot.code);
        table.setText("HORADESDE", slot.start);
        table.setText("HORAHASTA", slot.end);
        table.setText("MINUTOS", slot.minutes);
        table.post();
        ++written;
    }
    return written;
}

std::size_t exportarTramos(const SectionEntries& tramos, const std::filesystem::path& exchange)
{
    return writeTable(exchange, tableName(Table::Slots), layoutOf(Table::Slots), tramosRecords, tramos);
}

} // namespace enlazio
