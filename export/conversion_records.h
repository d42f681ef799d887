// SPDX-License-Identifier: MIT
// Purpose: the six conversions' records, written into any sink: the table file or its image in memory.
#pragma once

#include "dbase/record_sink.h"
#include "dbase/table_layout.h"
#include "xml/service_document.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace enlazio {

// Each appends its section's records to the sink, in order, and returns how many it posted.
// A failure throws Error with the record under construction never posted.
std::size_t materiasRecords(const SectionEntries& materias, RecordSink& table);
std::size_t profesoresRecords(const SectionEntries& profesores, RecordSink& table);
std::size_t aulasRecords(const SectionEntries& aulas, RecordSink& table);
std::size_t gruposRecords(const SectionEntries& grupos, RecordSink& table);
std::size_t asignaturasRecords(const SectionEntries& asignaturas, RecordSink& table);
std::size_t tramosRecords(const SectionEntries& tramos, RecordSink& table);

using RecordsOf = std::size_t (*)(const SectionEntries&, RecordSink&);

// Rebuilds the table in the exchange folder with the section's records, written whole beside
// the old one and renamed over it: a failure of the disk leaves the old table; a record the
// data stops (an integer that is none) leaves the table holding those posted before.
std::size_t writeTable(const std::filesystem::path& exchange, std::string_view table, const TableLayout& layout,
                       RecordsOf records, const SectionEntries& section);

} // namespace enlazio
