// SPDX-License-Identifier: MIT
// Purpose: the table layer on real files: creation procedure, writer, components, locks, lookups, work files left behind.
#include "exchange/exchange_lock.h"
#include "exchange/exchange_tables.h"
#include "dbase/table_writer.h"
#include "dbase/table_component.h"
#include "dbase/first_match_index.h"

#include "dbase/dbf_format.h"
#include "platform/work_file.h"
#include "outcome/error.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

// Float fields get size 0 here; the byte test below shows the writer storing HORAS as a numeric
// field 20 wide with 4 decimals, so the size only counts for Text fields.
const TableLayout kAsigt = {
    {"CASIG", FieldType::Text, 4},  {"CPROF", FieldType::Text, 4},     {"CGRUP", FieldType::Text, 4},
    {"CAULA", FieldType::Text, 4},  {"TURNO", FieldType::Text, 1},     {"NIVEL", FieldType::Text, 5},
    {"CURSO", FieldType::Text, 3},  {"GRUPO", FieldType::Text, 2},     {"HORAS", FieldType::Float, 0},
    {"SESIONES", FieldType::Text, 20}, {"MATERIA", FieldType::Text, 10},
};

// Integer fields are stored 11 wide and Float 20 wide, as the deleted-record test works out, so a
// SOLUC record takes 1 + 4 + 11 + 11 + 4 + 4 + 4 + 5 + 20 = 64 bytes.
const TableLayout kSoluc = {
    {"PROF", FieldType::Text, 4},   {"DIA", FieldType::Integer, 0},    {"HORA", FieldType::Integer, 0},
    {"ASIG", FieldType::Text, 4},   {"AULA", FieldType::Text, 4},      {"CODGRUPO", FieldType::Text, 4},
    {"DIATXT", FieldType::Text, 5}, {"NOTA", FieldType::Float, 0},
};

// Each test gets its own temporary folder, so tables and leftover files from one test never reach
// another.
class DbfTable : public ::testing::Test {
protected:
    // Creates or overwrites a file with some content, to stand for a table, index or work file
    // already in the folder.
    void touch(const std::string& name, const std::string& content = "viejo")
    {
        std::ofstream(m_dir / name) << content;
    }

    // Sorted, so tests can compare the whole listing with an expected vector whatever order the
    // directory is walked in.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // SOLUC rows: PROF, DIA, HORA, ASIG, AULA, CODGRUPO, DIATXT; empty texts stay unset.
    void writeSoluc(const std::vector<std::vector<std::string>>& rows)
    {
        // Recreates SOLUC first, so any earlier SOLUC is replaced. Cell i goes to field kSoluc[i]
        // through setText, even for the Integer fields DIA and HORA. Empty cells and cells past
        // the row's end stay unset, so an empty row appends a record with every field unset.
        createTable(m_dir, "SOLUC", kSoluc);
        TableWriter w(m_dir, "SOLUC");
        w.open();
        for (const auto& row : rows) {
            w.append();
            for (std::size_t i = 0; i < row.size(); ++i)
                if (!row[i].empty())
                    w.setText(kSoluc[i].name, row[i]);
            w.post();
        }
    }

    // Declared before m_dir, so the folder exists before m_dir is set from its path.
    testutil::TempFolder m_folder;
    fs::path m_dir = m_folder.path();
};

// Returns the Error that f throws. If f returns normally, it records a test failure and gives back
// a placeholder Internal error, so the caller's checks still run. Exceptions that are not Error
// pass through.
template <typename F>
Error errorOf(F&& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return Error(ErrorCode::Internal, "");
}

} // namespace

TEST_F(DbfTable, CreationDeletesEverySpellingOfTheTableAndItsIndex)
{
    touch("asignomt.dbf");
    touch("Asignomt.Mdx");
    touch("ASIGNOMT.MDX");
    touch("OTRA.DBF");
    createTable(m_dir, "ASIGNOMT", {{"COD", FieldType::Text, 4}});
    EXPECT_EQ(entries(), (std::vector<std::string> {"ASIGNOMT.DBF", "OTRA.DBF"}));
    EXPECT_EQ(fs::file_size(m_dir / "ASIGNOMT.DBF"), 32u + 32 + 1 + 1);
}

// Creating over a table that holds rows leaves an empty table, not the old rows.
TEST_F(DbfTable, CreationReplacesARecordedTable)
{
    writeSoluc({{"A", "1", "1"}, {"B", "2", "2"}});
    createTable(m_dir, "SOLUC", kSoluc);
    TableComponent c("wwTableSoluc", "SOLUC");
    c.open(m_dir);
    EXPECT_EQ(c.rowCount(), 0u);
    EXPECT_TRUE(c.eof());
}

// The eleven-character field name is refused before anything is written: the old SOLUC.DBF keeps
// both rows and no other file is left in the folder.
TEST_F(DbfTable, CreationThatFailsKeepsTheOldTable)
{
    writeSoluc({{"A", "1", "1"}, {"B", "2", "2"}});
    EXPECT_THROW(createTable(m_dir, "SOLUC", {{"NOMBRE_DEMASIADO_LARGO", FieldType::Text, 4}}), Error);
    EXPECT_EQ(entries(), (std::vector<std::string> {"SOLUC.DBF"}));
    TableComponent c("wwTableSoluc", "SOLUC");
    c.open(m_dir);
    EXPECT_EQ(c.rowCount(), 2u);
}

// A run that takes the exchange folder removes the work files of tables and their indexes
// that a run which died left there, this build's and older builds' alike; nothing else.
TEST_F(DbfTable, TheRunLockClearsTheTablesWorkFilesLeftThere)
{
    // Each name in left is a table or index name with a leading dot and a work suffix, one of them
    // from platform::workFileName. The kept list holds near misses: a real table, dotted names
    // that are not tables or indexes, and a table name with a suffix the lock does not clear.
    const std::vector<std::string> left = {
        platform::workFileName("ASIGT.DBF"), ".PROFT.DBF.4242.nueva", ".asigt.mdx.4242_7-1-0.tmp",
        ".AULAT.DBF.4242_7.tmp",
    };
    const std::vector<std::string> kept = {"ASIGT.DBF", ".notas.txt.tmp", ".ResultadoAulixc.xml.4242-1-0.tmp",
                                           ".ASIGT.DBF.copia"};
    for (const auto& names : {left, kept})
        for (const std::string& name : names)
            touch(name);
    {
        // While the lock is held, its own lock file is the only new entry and every name in left
        // is gone.
        ExchangeRunLock lock(m_dir);
        std::vector<std::string> expected = kept;
        expected.push_back(platform::kRunLockFileName);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(), expected);
    }
    // After the lock goes out of scope its file is removed too, so only the kept files remain.
    EXPECT_EQ(entries().size(), kept.size());
}

TEST_F(DbfTable, CreationFailsInAMissingFolder)
{
    // A missing folder gives TableIo naming the folder, and createTable does not create the
    // folder.
    Error e = errorOf([&] { createTable(m_dir / "ATEMP", "PROFT", {{"ABREV", FieldType::Text, 4}}); });
    EXPECT_EQ(e.code(), ErrorCode::TableIo);
    EXPECT_NE(std::string(e.what()).find("ATEMP"), std::string::npos) << e.what();
    EXPECT_FALSE(fs::exists(m_dir / "ATEMP"));
}

// Checks the dBase III header and record bytes the writer produces for kAsigt with one row.
TEST_F(DbfTable, WriterStoresTheLayoutOurWayByteForByte)
{
    createTable(m_dir, "ASIGT", kAsigt);
    TableWriter w(m_dir, "ASIGT");
    w.open();
    w.append();
    w.setText("CASIG", "MAT");
    w.setFloat("HORAS", 1.5);
    w.post();
    w.close();

    std::ifstream in(m_dir / "ASIGT.DBF", std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    // 32 + 11 × 32 + 1 = 385 header bytes; the record is the deletion flag plus the field widths,
    // 78 bytes, and one 0x1A end mark follows.
    const std::size_t headerLength = 32 + 32 * kAsigt.size() + 1;
    const std::size_t recordLength = 1 + 4 + 4 + 4 + 4 + 1 + 5 + 3 + 2 + 20 + 20 + 10;
    ASSERT_EQ(b.size(), headerLength + recordLength + 1);
    // 0x03 is the version byte; byte 4 is the low byte of the 32-bit record count; bytes 8–9 and
    // 10–11 hold header and record length, little-endian; byte 29 is the language driver.
    EXPECT_EQ(b[0], 0x03);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[8] | b[9] << 8, static_cast<int>(headerLength));
    EXPECT_EQ(b[10] | b[11] << 8, static_cast<int>(recordLength));
    EXPECT_EQ(b[29], 0x57);
    // HORAS is the ninth field, so its descriptor starts after the 32-byte header and eight
    // descriptors; bytes 11, 16 and 17 of a descriptor hold type, width and decimals.
    const std::size_t horas = 32 + 8 * 32;
    EXPECT_EQ(b[horas + 11], 'N');
    EXPECT_EQ(b[horas + 16], 20);
    EXPECT_EQ(b[horas + 17], 4);
    const std::string rec(b.begin() + static_cast<std::ptrdiff_t>(headerLength), b.end() - 1);
    // Record: flag space, "MAT " left-aligned in CASIG, 23 blanks for CPROF to GRUPO, 1.5
    // right-aligned with four decimals in 20 bytes, then 30 blanks for SESIONES and MATERIA.
    EXPECT_EQ(rec, " MAT " + std::string(4 + 4 + 4 + 1 + 5 + 3 + 2, ' ') + "              1.5000"
                       + std::string(30, ' '));
    EXPECT_EQ(b.back(), 0x1A);
}

// Text longer than its field is cut to the width: "MATEM" becomes "MATE" and 45 characters become
// 40. An empty string reads back empty.
TEST_F(DbfTable, TextIsCutToTheFieldWidthAndEmptyStaysEmpty)
{
    const TableLayout layout = {{"COD", FieldType::Text, 4}, {"NOMBRE", FieldType::Text, 40},
                                {"EDIFICIO", FieldType::Text, 1}, {"X", FieldType::Text, 10}};
    createTable(m_dir, "ASIGNOMT", layout);
    {
        TableWriter w(m_dir, "ASIGNOMT");
        w.open();
        w.append();
        w.setText("COD", "MATEM");
        w.setText("NOMBRE", std::string(45, 'n'));
        w.setText("EDIFICIO", "B");
        w.setText("X", "");
        w.post();
        EXPECT_EQ(w.recordCount(), 1u);
    }
    TableComponent c("wwTableNomAsg", "ASIGNOMT");
    c.open(m_dir);
    EXPECT_EQ(c.asString("COD"), "MATE");
    EXPECT_EQ(c.asString("NOMBRE"), std::string(40, 'n'));
    EXPECT_EQ(c.asString("EDIFICIO"), "B");
    EXPECT_EQ(c.asString("X"), "");
}

// The first record is written through setText, including "3" and "10" into the Integer fields. The
// second is entirely unset. A second writer then appends a third record with NOTA and both int32
// limits.
TEST_F(DbfTable, EveryLogicalTypeRoundTripsAndUnsetFieldsReadEmpty)
{
    writeSoluc({{"L3", "3", "10", "\xD1U", "", "", "  7 "}, {}});
    {
        TableWriter w(m_dir, "SOLUC");
        w.open();
        w.append();
        w.setFloat("NOTA", 1.6666666);
        EXPECT_DOUBLE_EQ(w.getFloat("NOTA"), 1.6667); // as stored, four decimals
        EXPECT_DOUBLE_EQ(w.getFloat("DIA"), 0.0);     // never set
        w.setInteger("DIA", -2147483647 - 1);
        w.setInteger("HORA", 2147483647);
        w.post();
    }
    TableComponent c("wwTableSoluc", "SOLUC");
    c.open(m_dir);
    ASSERT_EQ(c.rowCount(), 3u);
    c.first();
    EXPECT_EQ(c.asString("PROF"), "L3");
    EXPECT_EQ(c.asString("DIA"), "3");
    EXPECT_EQ(c.asInteger("DIA"), 3);
    EXPECT_EQ(c.asInteger("HORA"), 10);
    EXPECT_EQ(c.asString("ASIG"), "\xD1U"); // Windows-1252 in and out
    // The trailing space of "  7 " is dropped on reading but the leading spaces are kept, and the
    // integer reading still gives 7.
    EXPECT_EQ(c.asString("DIATXT"), "  7");
    EXPECT_EQ(c.asInteger("DIATXT"), 7);
    c.next();
    // An unset field of any type reads as empty text, 0 and 0.0, not as an error.
    for (const char* field : {"PROF", "DIA", "HORA", "ASIG", "DIATXT", "NOTA"}) {
        EXPECT_EQ(c.asString(field), "") << field;
        EXPECT_EQ(c.asInteger(field), 0) << field;
        EXPECT_EQ(c.asFloat(field), 0.0) << field;
    }
    c.next();
    EXPECT_EQ(c.asInteger("DIA"), -2147483647 - 1);
    EXPECT_EQ(c.asString("DIA"), "-2147483648");
    EXPECT_EQ(c.asInteger("HORA"), 2147483647);
    EXPECT_DOUBLE_EQ(c.asFloat("NOTA"), 1.6667);
    EXPECT_EQ(c.asString("NOTA"), "1.6667");
    EXPECT_FALSE(c.eof());
    c.next();
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.asInteger("HORA"), 2147483647); // past the end the table stays on the last record
}

// What getFloat gives back is the stored text read as a number: rounded to the field's
// decimals, a zero without sign, a text field read through the platform's conversion.
TEST_F(DbfTable, WriterReadsBackTheValueAsStored)
{
    createTable(m_dir, "ASIGT", kAsigt);
    TableWriter w(m_dir, "ASIGT");
    w.open();
    w.append();
    const struct {
        double set, expected;
    } cases[] = {{-0.0, 0.0}, {-0.00001, 0.0}, {0.5, 0.5}, {-12.34567, -12.3457}, {100.0 / 60, 1.6667},
                 {123456789012345.0, 123456789012345.0}, {7, 7}};
    for (const auto& c : cases) {
        w.setFloat("HORAS", c.set);
        const double got = w.getFloat("HORAS");
        EXPECT_DOUBLE_EQ(got, c.expected) << c.set;
        EXPECT_FALSE(std::signbit(got) && got == 0) << c.set;
    }
    for (const auto& [text, expected] : std::vector<std::pair<std::string, double>>{
             {"  2,5 ", 2.5}, {"+3", 3}, {"-0", 0}, {"1e2", 100}, {"", 0}}) {
        w.setText("SESIONES", text);
        EXPECT_DOUBLE_EQ(w.getFloat("SESIONES"), expected) << text;
    }
    w.setText("SESIONES", "1.5.2");
    EXPECT_THROW(w.getFloat("SESIONES"), Error);
}

// A value must fit 20 characters with four decimals: 1e16 needs 17 digits plus 5, and -1e15 needs
// a sign, 16 digits plus 5, so both throw; NaN throws too. Each error is TableIo and names the
// field.
TEST_F(DbfTable, FloatThatDoesNotFitIsAnErrorNotACorruptField)
{
    createTable(m_dir, "ASIGT", kAsigt);
    TableWriter w(m_dir, "ASIGT");
    w.open();
    w.append();
    for (double v : {1e16, -1e15, std::nan("")}) {
        Error e = errorOf([&] { w.setFloat("HORAS", v); });
        EXPECT_EQ(e.code(), ErrorCode::TableIo);
        EXPECT_NE(std::string(e.what()).find("HORAS"), std::string::npos) << e.what();
    }
    w.setFloat("HORAS", 99999999999999.0); // fourteen digits and four decimals fit in twenty
    EXPECT_DOUBLE_EQ(w.getFloat("HORAS"), 99999999999999.0);
}

// Each case becomes its own SOLUC row with only its field set, read back in order. Float text
// rounds half to even and must fit int32. Text fields must be whole numbers with an optional sign,
// so "1.5" is refused rather than rounded. Integer fields refuse 2147483648, one past the int32
// maximum.
TEST_F(DbfTable, IntegerReadingRoundsHalfToEvenAndChecksText)
{
    struct Case {
        const char* field;
        const char* text;
        std::optional<std::int32_t> expected; // nullopt: "'text' no es un valor entero válido"
    };
    const Case cases[] = {
        {"NOTA", "2.5", 2},   {"NOTA", "3.5", 4},    {"NOTA", "-2.5", -2},  {"NOTA", "2.5001", 3},
        {"NOTA", "0.4999", 0}, {"NOTA", "3000000000", std::nullopt},
        {"DIATXT", "12", 12}, {"DIATXT", "-7", -7}, {"DIATXT", "+4", 4},  {"DIATXT", "L3", std::nullopt},
        {"DIATXT", "1.5", std::nullopt},
        // Nine digits are read straight from the bytes, ten the long way: the same values.
        {"DIA", "999999999", 999999999}, {"DIA", "2147483647", 2147483647}, {"DIA", "2147483648", std::nullopt},
        {"DIA", "-12", -12},
    };
    std::vector<std::vector<std::string>> rows;
    for (const Case& c : cases) {
        // A full-width row of empty cells, so writeSoluc sets only the one field named by the
        // case.
        std::vector<std::string> row(kSoluc.size());
        const auto field = std::find_if(kSoluc.begin(), kSoluc.end(), [&](const FieldDef& f) { return f.name == c.field; });
        row[static_cast<std::size_t>(field - kSoluc.begin())] = c.text;
        rows.push_back(row);
    }
    writeSoluc(rows);
    TableComponent t("wwTableSoluc", "SOLUC");
    t.open(m_dir);
    for (const Case& c : cases) {
        if (c.expected) {
            EXPECT_EQ(t.asInteger(c.field), *c.expected) << c.text;
        } else {
            Error e = errorOf([&] { t.asInteger(c.field); });
            EXPECT_EQ(e.code(), ErrorCode::InvalidInteger) << c.text;
            // The message quotes the stored text exactly, so both the text and the wording must
            // match.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' no es un valor entero válido");
        }
        t.next();
    }
}

// A missing field gives FieldNotFound with the component's name first, and lookups are
// case-sensitive: "prof" does not find PROF.
TEST_F(DbfTable, MissingFieldNamesTheComponent)
{
    createTable(m_dir, "SOLUC", {{"PROF", FieldType::Text, 4}});
    TableComponent c("wwTableSoluc", "SOLUC");
    c.open(m_dir);
    Error e = errorOf([&] { c.asString("CODGRUPO"); });
    EXPECT_EQ(e.code(), ErrorCode::FieldNotFound);
    EXPECT_EQ(std::string(e.what()), "wwTableSoluc: No se encuentra el campo 'CODGRUPO'");
    EXPECT_THROW(c.fieldIndex("prof"), Error); // names are matched exactly
}

// The file is renamed to lower case so that opening by "SOLUC" must find it regardless of case.
TEST_F(DbfTable, ComponentFindsTheTableWhateverItsCaseAndHidesDeletedRecords)
{
    writeSoluc({{"A"}, {"B"}, {"C"}});
    fs::rename(m_dir / "SOLUC.DBF", m_dir / "soluc.dbf");
    { // flag the second record deleted, as the timetable program would
        std::fstream f(m_dir / "soluc.dbf", std::ios::in | std::ios::out | std::ios::binary);
        // 32 + 8 × 32 + 1 = 289 header bytes and a 64-byte record, so the flag of the second
        // record is at byte 353.
        const std::size_t headerLength = 32 + 32 * kSoluc.size() + 1;
        std::size_t recordLength = 1;
        for (const auto& def : kSoluc)
            recordLength += static_cast<std::size_t>(def.type == FieldType::Text ? def.size
                                                        : def.type == FieldType::Integer ? 11 : 20);
        f.seekp(static_cast<std::streamoff>(headerLength + recordLength));
        f.put('*');
    }
    TableComponent c("wwTableSoluc", "SOLUC");
    c.open(m_dir);
    c.open(m_dir); // opening an open table does nothing
    std::string seen;
    for (c.first(); !c.eof(); c.next())
        seen += c.asString("PROF");
    // The deleted B is skipped both when walking and in rowCount. textAt counts visible rows, so
    // row 1 is C.
    EXPECT_EQ(seen, "AC");
    EXPECT_EQ(c.rowCount(), 2u);
    EXPECT_EQ(c.textAt(1, c.fieldIndex("PROF")), "C");
    c.close();
    // A second close, like the second open above, is harmless.
    c.close();
    EXPECT_FALSE(c.isOpen());
}

// A missing table gives FileNotFound. The message starts with the component's name and names the
// upper-case file ASIGT.DBF.
TEST_F(DbfTable, MissingTableNamesComponentAndFile)
{
    TableComponent c("wwTableAsig", "ASIGT");
    Error e = errorOf([&] { c.open(m_dir); });
    EXPECT_EQ(e.code(), ErrorCode::FileNotFound);
    EXPECT_EQ(std::string(e.what()).rfind("wwTableAsig: ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("ASIGT.DBF"), std::string::npos) << e.what();
}

// While one component has SOLUC open, a second component, createTable and a writer are all refused
// with TableLocked, and the file stays in place. After the first component closes, each succeeds.
TEST_F(DbfTable, ComponentsHoldTheirTablesAgainstOtherHandles)
{
    writeSoluc({{"A"}});
    TableComponent first("wwTableSoluc", "SOLUC");
    first.open(m_dir);

    TableComponent second("wwTableSoluc", "SOLUC");
    Error e = errorOf([&] { second.open(m_dir); });
    EXPECT_EQ(e.code(), ErrorCode::TableLocked);
    EXPECT_NE(std::string(e.what()).find("wwTableSoluc: "), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("está abierta en otro programa"), std::string::npos) << e.what();

    Error onCreate = errorOf([&] { createTable(m_dir, "SOLUC", kSoluc); });
    EXPECT_EQ(onCreate.code(), ErrorCode::TableLocked);
    EXPECT_TRUE(fs::exists(m_dir / "SOLUC.DBF")); // not clobbered
    TableWriter writer(m_dir, "SOLUC");
    EXPECT_EQ(errorOf([&] { writer.open(); }).code(), ErrorCode::TableLocked);

    first.close();
    EXPECT_NO_THROW(second.open(m_dir));
    second.close();
    EXPECT_NO_THROW(createTable(m_dir, "SOLUC", kSoluc));
}

// The writer keeps its table locked from open() until it is destroyed, even with no explicit
// close.
TEST_F(DbfTable, WriterHoldsItsTableUntilClosed)
{
    createTable(m_dir, "PROFT", {{"ABREV", FieldType::Text, 4}});
    auto writer = std::make_unique<TableWriter>(m_dir, "PROFT");
    writer->open();
    TableComponent reader("wwTableProfesor", "PROFT");
    EXPECT_EQ(errorOf([&] { reader.open(m_dir); }).code(), ErrorCode::TableLocked);
    writer.reset(); // the destructor closes
    EXPECT_NO_THROW(reader.open(m_dir));
}

// The index must give the same first row as a linear walk for every key. MAT/1A appears twice and
// LEN/1A twice, so "first" matters. The MA/T1A row checks that the key fields are not simply
// joined. Lower-case and trailing-space keys must miss.
TEST_F(DbfTable, FirstMatchIndexGivesTheSameRowAsAWalk)
{
    const TableLayout layout = {{"CASIG", FieldType::Text, 4}, {"CGRUP", FieldType::Text, 4},
                                {"MATERIA", FieldType::Text, 10}};
    createTable(m_dir, "ASIGT", layout);
    const std::vector<std::array<const char*, 3>> rows = {
        {"MAT", "1A", "G1"}, {"MAT", "1B", "G2"}, {"LEN", "1A", "G3"}, {"MAT", "1A", "G4"},
        {"MAT", "", "G5"},   {"", "1A", "G6"},    {"MA", "T1A", "G7"}, {"LEN", "1A", "G8"},
    };
    {
        TableWriter w(m_dir, "ASIGT");
        w.open();
        for (const auto& r : rows) {
            w.append();
            w.setText("CASIG", r[0]);
            w.setText("CGRUP", r[1]);
            w.setText("MATERIA", r[2]);
            w.post();
        }
    }
    TableComponent c("wwTableAsig", "ASIGT");
    c.open(m_dir);
    FirstMatchIndex pair(c, {"CASIG", "CGRUP"});
    FirstMatchIndex single(c, {"CASIG"});
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"MAT", "1A"}, {"MAT", "1B"}, {"LEN", "1A"}, {"MAT", ""}, {"", "1A"}, {"MA", "T1A"},
        {"MAT", "1C"}, {"", ""},      {"mat", "1A"}, {"MAT ", "1A"},
    };
    for (const auto& [casig, cgrup] : keys) {
        // walked keeps the first row matching both fields, walkedSingle the first matching CASIG
        // alone; row advances with each next().
        std::optional<std::size_t> walked, walkedSingle;
        std::size_t row = 0;
        for (c.first(); !c.eof(); c.next(), ++row) {
            if (!walked && c.asString("CASIG") == casig && c.asString("CGRUP") == cgrup)
                walked = row;
            if (!walkedSingle && c.asString("CASIG") == casig)
                walkedSingle = row;
        }
        EXPECT_EQ(pair.find({casig, cgrup}), walked) << casig << "/" << cgrup;
        EXPECT_EQ(single.find(casig), walkedSingle) << casig;
    }
    // LEN/1A matches rows 2 and 7, and the index gives row 2, whose MATERIA is G3.
    EXPECT_EQ(c.textAt(*pair.find({"LEN", "1A"}), c.fieldIndex("MATERIA")), "G3");
    // An index over a field the table lacks throws at construction.
    EXPECT_THROW(FirstMatchIndex(c, {"NADA"}), Error);
}
