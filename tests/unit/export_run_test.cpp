// SPDX-License-Identifier: MIT
// Purpose: the export run over real documents: existence test, encodings, rebuilt files, failure half-way.
#include "export/conversions.h"

#include "dbase/table_writer.h"
#include "exchange/exchange_tables.h"
#include "tables/table_model.h"

#include "export_test_support.h"
#include "outcome/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace enlazio;
using namespace enlazio::testing;

namespace {

// Tests runExport end to end, on the documents in kData and on small files the tests write, then
// checks the exchange folder byte by byte or row by row. snapshot and fileNames capture the folder
// before and after a run. sortedTableFiles is the expected set, one .DBF per name in
// kExportTables. allRows reads every layout field of a table, and recordCounts checks that counts
// come in kExportTables order. The cases are a missing or broken document leaving the folder
// untouched, two encodings giving equal tables, empty sections, stale index and lower-case files
// removed, and a run that stops half way.
const fs::path kData = fs::path(ENLAZIO_TEST_DATA_DIR) / "export";

class ExportRun : public ExchangeFolderTest { };

// Every file of a folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()]
            = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Sorted because directory_iterator gives no fixed order.
std::vector<std::string> fileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Names are upper-case with .DBF, so any leftover .MDX or lower-case copy makes the comparison
// with fileNames fail.
std::vector<std::string> sortedTableFiles()
{
    std::vector<std::string> names;
    for (auto table : kExportTables)
        names.push_back(std::string(table) + ".DBF");
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> fieldNames(const TableLayout& layout)
{
    std::vector<std::string> names;
    for (const FieldDef& field : layout)
        names.push_back(field.name);
    return names;
}

// Gives allRows the full field list for each table; at() throws for a name not listed.
const std::map<std::string, const TableLayout*> kLayouts = {
    { "ASIGNOMT", &layoutOf(Table::Subjects) }, { "PROFT", &layoutOf(Table::Teachers) },  { "AULAT", &layoutOf(Table::Rooms) },
    { "GRUPOST", &layoutOf(Table::Groups) },   { "ASIGT", &layoutOf(Table::Assignments) }, { "DIASHORAST", &layoutOf(Table::Slots) },
};

std::vector<std::vector<std::string>> allRows(const fs::path& folder, const std::string& table)
{
    return readRows(folder, table, fieldNames(*kLayouts.at(table)));
}

// Also checks that the i-th count is for the i-th name of kExportTables, so a reordered summary
// fails even when the numbers agree.
std::vector<std::size_t> recordCounts(const std::vector<TableCount>& counts)
{
    std::vector<std::size_t> records;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i].table, kExportTables[i]);
        records.push_back(counts[i].records);
    }
    return records;
}

std::vector<std::size_t> recordCounts(const ExportSummary& summary)
{
    return recordCounts(summary.counts);
}

} // namespace

TEST_F(ExportRun, MissingFileTouchesNothing)
{
    writeFile(m_exchange / "ASIGNOMT.DBF", "tabla anterior");
    writeFile(m_exchange / "ASIGNOMT.MDX", "indice anterior");
    const auto before = snapshot(m_exchange);
    // A missing file, the exchange folder itself (a directory) and an empty path must each fail
    // with FileNotFound and leave the old table and its index unchanged.
    for (const fs::path& missing : { m_exchange / "no_existe.xml", fs::path(m_exchange), fs::path() }) {
        SCOPED_TRACE(missing.string());
        try {
            runExport(missing, m_exchange);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), ErrorCode::FileNotFound);
            EXPECT_STREQ(error.what(), "No existe archivo");
        }
        EXPECT_EQ(snapshot(m_exchange), before);
    }
}

TEST_F(ExportRun, BrokenDocumentTouchesNothing)
{
    const fs::path document = m_exchange.parent_path() / (m_exchange.filename().string() + "-roto.xml");
    // The listasal element is not closed before </SALIDAS>, so reading fails with XmlParse. The
    // document is placed beside the exchange folder, so the snapshot holds only the old table.
    writeFile(document, "<SERVICIO><SALIDAS><listasal seq=\"MATERIAS\"></SALIDAS>");
    writeFile(m_exchange / "ASIGNOMT.DBF", "tabla anterior");
    const auto before = snapshot(m_exchange);
    try {
        runExport(document, m_exchange);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::XmlParse);
    }
    fs::remove(document);
    EXPECT_EQ(snapshot(m_exchange), before);
}

TEST_F(ExportRun, Utf8AndLatin1DocumentsGiveTheSameTables)
{
    const fs::path latin1 = m_exchange / "latin1";
    fs::create_directory(latin1);
    const fs::path utf8 = m_exchange / "utf8";
    fs::create_directory(utf8);
    // Each encoding gets its own sub-folder of m_exchange, so the two results can be read side by
    // side.
    const auto utf8Counts = runExport(kData / "acentos_utf8.xml", utf8);
    EXPECT_EQ(recordCounts(utf8Counts), (std::vector<std::size_t> { 2, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(recordCounts(runExport(kData / "acentos_latin1.xml", latin1)), recordCounts(utf8Counts));
    for (auto table : kExportTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(allRows(latin1, std::string(table)), allRows(utf8, std::string(table)));
    }
    // The accented letters arrive as themselves, and ñúé is the same subject as ÑÚÉ.
    EXPECT_EQ(readRows(utf8, "ASIGNOMT", { "COD", "NOMBRE" }),
              (std::vector<std::vector<std::string>> { { "EF", "Educación Física" },
                                                       { "ÑÚÉ", "Español: ¿Qué? ¡Sí! «Año»" } }));
    EXPECT_EQ(readRows(utf8, "DIASHORAST", { "DIHO", "DIA", "HORA" }),
              (std::vector<std::vector<std::string>> { { "Mñá1", "2", "ñá" } }));
}

TEST_F(ExportRun, EveryTableExistsWhenItsSectionIsMissing)
{
    // A full run first fills the folder, so the later zero counts show tables emptied, not just
    // never created.
    runExport(kData / "mitad_correcto.xml", m_exchange);
    const fs::path document = m_exchange.parent_path() / (m_exchange.filename().string() + "-vacio.xml");
    // SALIDAS has no section at all, yet every table is written with no records, and only the
    // table files remain.
    writeFile(document, "<?xml version=\"1.0\"?>\n<SERVICIO><SALIDAS/></SERVICIO>\n");
    const auto counts = runExport(document, m_exchange);
    fs::remove(document);
    EXPECT_EQ(recordCounts(counts), std::vector<std::size_t>(6, 0));
    EXPECT_EQ(fileNames(m_exchange), sortedTableFiles());
    for (auto table : kExportTables)
        EXPECT_TRUE(allRows(m_exchange, std::string(table)).empty()) << table;
}

TEST_F(ExportRun, OldIndexAndStaleLowerCaseCopyAreRemoved)
{
    writeFile(m_exchange / "ASIGNOMT.MDX", "indice anterior");
    writeFile(m_exchange / "asignomt.dbf", "copia anterior");
    writeFile(m_exchange / "ASIGT.MDX", "indice anterior");
    EXPECT_EQ(recordCounts(runExport(kData / "mitad_correcto.xml", m_exchange)),
              (std::vector<std::size_t> { 2, 1, 1, 1, 4, 1 }));
    EXPECT_EQ(fileNames(m_exchange), sortedTableFiles());
}

TEST_F(ExportRun, FailureHalfWayKeepsWhatWasRebuilt)
{
    // DIASHORAST starts with one record, VIEJO, and ASIGT.DBF starts as a file of plain text.
    // mitad.xml fails on the minutes '45.5'. The four tables before ASIGT come out whole, ASIGT
    // keeps the two records before the failing entry, and DIASHORAST still holds VIEJO.
    createTable(m_exchange, "DIASHORAST", layoutOf(Table::Slots));
    {
        // Scoped so the writer is gone before runExport opens the same table.
        TableWriter old(m_exchange, "DIASHORAST");
        old.open();
        old.append();
        old.setText("DIHO", "VIEJO");
        old.post();
    }
    writeFile(m_exchange / "ASIGT.DBF", "tabla anterior");
    try {
        runExport(kData / "mitad.xml", m_exchange);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::InvalidInteger);
        EXPECT_STREQ(error.what(), "'45.5' no es un valor entero válido");
    }
    EXPECT_EQ(readRows(m_exchange, "ASIGNOMT", { "COD" }),
              (std::vector<std::vector<std::string>> { { "MAT1" }, { "LENG" } }));
    EXPECT_EQ(readRows(m_exchange, "PROFT", { "ABREV" }), (std::vector<std::vector<std::string>> { { "NUÑE" } }));
    EXPECT_EQ(readRows(m_exchange, "AULAT", { "ABREV" }), (std::vector<std::vector<std::string>> { { "A1" } }));
    EXPECT_EQ(readRows(m_exchange, "GRUPOST", { "ABREV" }), (std::vector<std::vector<std::string>> { { "1ESA" } }));
    EXPECT_EQ(readRows(m_exchange, "ASIGT", { "CASIG", "SESIONES" }),
              (std::vector<std::vector<std::string>> { { "MAT1", "1111" }, { "LENG", "111" } }));
    EXPECT_EQ(readRows(m_exchange, "DIASHORAST", { "DIHO" }), (std::vector<std::vector<std::string>> { { "VIEJO" } }));

    // Nothing is left open: the next run rebuilds every table.
    EXPECT_EQ(recordCounts(runExport(kData / "mitad_correcto.xml", m_exchange)),
              (std::vector<std::size_t> { 2, 1, 1, 1, 4, 1 }));
    // The second run reaches DIASHORAST and replaces VIEJO with the document's one slot, L1.
    EXPECT_EQ(readRows(m_exchange, "DIASHORAST", { "DIHO" }), (std::vector<std::vector<std::string>> { { "L1" } }));
}
