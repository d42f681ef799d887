// SPDX-License-Identifier: MIT
// Purpose: the export run: the document's six sections rebuild the six exchange tables, in order.
#include "export/conversions.h"
#include "export/conversion_records.h"
#include "export/review.h"
#include "tables/table_model.h"

#include "outcome/error.h"
#include "exchange/exchange_backup.h"
#include "exchange/exchange_lock.h"
#include "exchange/exchange_tables.h"
#include "dbase/table_writer.h"
#include "outcome/findings.h"
#include "platform/windows_paths.h"
#include "platform/file_system.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>

namespace enlazio {
namespace {

// What a table's file can fail with while it is written, as opposed to a rule of the data.
bool isFileFailure(ErrorCode code)
{
    return code == ErrorCode::TableIo || code == ErrorCode::TableLocked || code == ErrorCode::TableFormat
        || code == ErrorCode::FileNotFound;
}

} // namespace

std::size_t writeTable(const std::filesystem::path& exchange, std::string_view name, const TableLayout& layout,
                       RecordsOf records, const SectionEntries& section)
{
    std::size_t written = 0;
    std::exception_ptr ruleStop;
    rebuildTable(exchange, name, layout, [&](const std::filesystem::path& fresh) {
        TableWriter table(exchange, std::string(name), fresh);
        table.open();
        try {
            written = records(section, table);
        } catch (const Error& error) {
            // A stop the data decides (minutes that are no integer) keeps the records posted
            // before it, in place: the timetable program reads the table as far as the data
            // went. One of the disk keeps the old table.
            if (isFileFailure(error.code()))
                throw;
            ruleStop = std::current_exception();
        }
        table.close();
    });
    if (ruleStop)
        std::rethrow_exception(ruleStop);
    return written;
}

std::vector<TableCount> exportConversions(const ServiceSections& sections, const std::filesystem::path& exchange)
{
    using Conversion = std::size_t (*)(const SectionEntries&, const std::filesystem::path&);
    static constexpr PerSection<Conversion> kConversions{
        {exportarMaterias, exportarProfesores, exportarAulas, exportarGrupos, exportarAsignaturas, exportarTramos}};
    // The order matters to the user: a failure half-way leaves the tables before it rebuilt
    // and the ones after it as they were.
    std::vector<TableCount> counts;
    counts.reserve(kExportedTables.size());
    for (const Table table : kExportedTables)
        counts.push_back({std::string(tableName(table)), kConversions[table](sections[table], exchange)});
    return counts;
}

ExportSummary changesFirst(ExchangeChanges changes, std::vector<Finding> others)
{
    // Moved, never copied: a large document's review can hold tens of thousands of findings.
    ExportSummary summary;
    summary.changes = std::move(changes.tables);
    summary.findings = std::move(changes.findings);
    if (summary.findings.empty()) {
        summary.findings = std::move(others);
    } else {
        summary.findings.reserve(summary.findings.size() + others.size());
        std::move(others.begin(), others.end(), std::back_inserter(summary.findings));
    }
    return summary;
}

RunOutcome exportOutcome(ExportSummary summary, const std::filesystem::path& file, RunMode mode)
{
    RunOutcome outcome;
    outcome.direction = RunDirection::Export;
    outcome.mode = mode;
    outcome.document = utf8Path(file);
    outcome.counts = std::move(summary.counts);
    outcome.changes = std::move(summary.changes);
    outcome.findings = std::move(summary.findings);
    return outcome;
}

ExportSummary runExport(const std::filesystem::path& file, const std::filesystem::path& exchange,
                        const RunHooks& hooks)
{
    if (!fileExists(file))
        throw noSuchFile();
    const ExchangeRunLock lock(exchange);
    // Read whole before the first table is rebuilt, so that a broken document touches none.
    const ServiceSections sections = readServiceSections(file);
    // What the export changes, from the tables as they are before any is copied or rebuilt;
    // compared before the review, so that the comparison's memory is gone when the review's
    // findings take theirs.
    ExchangeChanges changes = exchangeChanges(sections, exchange);
    ExportSummary summary = changesFirst(std::move(changes), reviewExport(sections).findings);
    // The tables as they are, kept before the first is rebuilt; without the copy none is touched.
    backupExchangeTables(exchange, file, kExportTables, backupFolder());
    hooks.tellWorking();
    summary.counts = exportConversions(sections, exchange);
    hooks.tellFinished();
    return summary;
}

namespace {

// What would stop the run in the exchange folder before or at its first table.
void reviewExchangeFolder(const std::filesystem::path& exchange, std::vector<Finding>& findings)
{
    if (!platform::isFolder(exchange)) {
        findings.push_back({FindingKind::FolderMissing, "", 0,
                            "no existe la carpeta de intercambio " + utf8Path(exchange)
                                + ": la exportación se detendrá sin escribir ninguna tabla"});
        return;
    }
    std::error_code ec;
    for (const std::string_view table : kExportTables) {
        for (const std::filesystem::path& file : findTableFiles(exchange, table, ec).tables) {
            if (platform::fileSystem().isReadOnly(file))
                findings.push_back({FindingKind::TableReadOnly, table, 0,
                                    utf8Path(file) + " es de solo lectura: la exportación se detendrá en esta "
                                                     "tabla, con las anteriores ya reconstruidas"});
        }
    }
}

} // namespace

ExportSummary simulateExport(const std::filesystem::path& file, const std::filesystem::path& exchange)
{
    if (!fileExists(file))
        throw noSuchFile();
    const ServiceSections sections = readServiceSections(file);
    ExchangeChanges changes = exchangeChanges(sections, exchange);
    ExportReview review = reviewExport(sections);
    reviewExchangeFolder(exchange, review.findings);
    ExportSummary summary = changesFirst(std::move(changes), std::move(review.findings));
    summary.counts = std::move(review.counts);
    return summary;
}

} // namespace enlazio
