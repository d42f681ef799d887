// SPDX-License-Identifier: MIT
// Purpose: the import run: the rebuilt output part, the lookups, the result file and its failures.
#include "import/result_document.h"

#include "outcome/error.h"
#include "import_fixture.h"
#include "result_document_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace enlazio;
using namespace import_test;

namespace {

// The chosen document for most cases. It has one SALIDAS part holding an old listasal, which the
// run must replace in the result. The last run test compares the chosen file with these exact
// bytes after two runs, to check that it is never rewritten.
constexpr std::string_view kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<SERVICIO><SALIDAS><listasal seq=\"PROFESORES\"><listasal>"
                                       "<salida dato=\"X\">old</salida></listasal></listasal></SALIDAS></SERVICIO>\n";

// Lookup tables shared by the cases. Duplicate keys come after the row that must win.
void writeLookupTables(const fs::path& exchange)
{
    // Subjects map COD to MATERIA. MAT is repeated with G999 after G101, so the expected G101
    // shows that the first row wins. ING (lower-case g103), FIS (X104) and MUS (empty) give the
    // codes that the activity-code case expects to become G439.
    writeTable(exchange, "ASIGNOMT", layoutOf(Table::Subjects), {"COD", "MATERIA"},
               {{"MAT", "G101"}, {"LEN", "G102"}, {"ING", "g103"}, {"FIS", "X104"}, {"MUS", ""}, {"MAT", "G999"},
                {"HIS", "G105"}});
    // Slots are keyed by DIHO, which is the day letter followed by the hour in decimal. Going by
    // the expectations, days 1 to 7 map to L, M, X, J, V, S, D, and day 9 has no letter, so its
    // key is the bare hour ("4" gives T4). The later L1 row (T99) checks that the first DIHO wins.
    // N_DIASEMANA is expected to come from this table's DIA.
    writeTable(exchange, "DIASHORAST", layoutOf(Table::Slots), {"DIHO", "CODDIHO", "DIA"},
               {{"L1", "T11", "1"}, {"L2", "T12", "1"}, {"L10", "T110", "1"}, {"M2", "T22", "2"}, {"X3", "T33", "3"},
                {"J4", "T44", "4"}, {"V5", "T55", "5"}, {"S3", "T63", "6"}, {"D4", "T74", "7"}, {"L1", "T99", "1"},
                {"4", "T4", "9"}});
    // A1 is repeated with R999 after R001, so a room lookup must take the first match.
    writeTable(exchange, "AULAT", layoutOf(Table::Rooms), {"ABREV", "DEPCENTRO"},
               {{"A1", "R001"}, {"A2", "R002"}, {"A1", "R999"}});
    // 1A is repeated with U999 after U1A, so a group lookup must take the first match.
    writeTable(exchange, "GRUPOST", layoutOf(Table::Groups), {"ABREV", "UNIDAD"},
               {{"1A", "U1A"}, {"2B", "U2B"}, {"1A", "U999"}});
    // The group's subject is keyed by CASIG and CGRUP together. MAT gives M2B for 2B and M1A for
    // 1A. The later MAT/1A row (M999) must lose, and LEN/2B has no row, so its MATERIA comes out
    // empty.
    writeTable(exchange, "ASIGT", layoutOf(Table::Assignments), {"CASIG", "CGRUP", "MATERIA"},
               {{"MAT", "2B", "M2B"}, {"MAT", "1A", "M1A"}, {"LEN", "1A", "L1A"}, {"MAT", "1A", "M999"}});
}

// Writes the teacher table. The row order sets the EMPLEADO numbers in the result.
void writeTeachers(const fs::path& exchange, const Rows& rows)
{
    writeTable(exchange, "PROFT", layoutOf(Table::Teachers), {"ABREV", "X_EMPLEADO", "F_TOMAPOS"}, rows);
}

// The layout changes with kind, so DIA and HORA are stored either as numbers or as text. The cases
// run under both kinds.
void writeSoluc(const fs::path& exchange, SolucKind kind, const Rows& rows)
{
    writeTable(exchange, "SOLUC", solucLayout(kind), kSolucColumns, rows);
}

// Each test gets its own temporary tree: an exchange folder with the tables and a documents folder
// with the chosen file, where the result also appears.
class ImportRun : public ::testing::Test {
protected:
    // Only the lookup tables are shared. Each test writes PROFT and SOLUC itself, and may
    // overwrite or delete any table afterwards.
    void SetUp() override
    {
        fs::create_directories(m_exchange);
        fs::create_directories(m_docs);
        writeFile(m_chosen, kDocument);
        writeLookupTables(m_exchange);
    }

    // Returns the names sorted, so comparing them with a literal vector does not depend on the
    // order in which the folder is listed.
    std::vector<std::string> filesIn(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Covers all seven tables a run may open. It is called after failures to check that no table
    // was left open or locked.
    void expectAllClosed(ImportTables& tables)
    {
        for (TableComponent* table : {&tables[Table::Timetable], &tables[Table::Groups], &tables[Table::Teachers], &tables[Table::Rooms], &tables[Table::Subjects],
                                      &tables[Table::Slots], &tables[Table::Assignments]}) {
            EXPECT_FALSE(table->isOpen()) << table->name();
            // A second component takes every table exclusively, so the run let go of it.
            if (fs::exists(m_exchange / (table->tableName() + ".DBF"))) {
                TableComponent other("wwOther", table->tableName());
                EXPECT_NO_THROW(other.open(m_exchange)) << table->tableName();
                other.close();
            }
        }
    }

    // Declared before the paths because each path is initialised from m_temp.path(), and members
    // are initialised in declaration order.
    TempFolder m_temp;
    fs::path m_exchange = m_temp.path() / "atemp";
    fs::path m_docs = m_temp.path() / "delphos";
    fs::path m_chosen = m_docs / "horario.xml";
    // The result sits beside the chosen file, with "ResultadoAulix" put before its name.
    fs::path m_result = m_docs / "ResultadoAulixhorario.xml";
};

struct OutputCase {
    const char* name;
    Rows teachers; // ABREV, X_EMPLEADO, F_TOMAPOS
    Rows soluc;    // PROF, DIA, HORA, ASIG, AULA, CODGRUPO
    std::string expected;
    // The number of activity entries across all teachers, counting duplicates. In the
    // repeated-ABREV case, both P1 rows get two entries and P2 gets one, so 2+2+1=5.
    std::size_t activities;
};

// Each case runs against the shared lookup tables. Teachers are numbered by PROFT order, and
// activities are numbered per teacher in SOLUC order.
std::vector<OutputCase> outputCases()
{
    // The fields are subject code, day, slot, room, unit and the group's subject. MAT/L1/A1/1A
    // resolves to G101, T11, R001, U1A and M1A.
    const Activity matL1 = {"G101", "1", "T11", "R001", "U1A", "M1A"};
    // LEN/L2/A2/2B gives an empty group subject, because ASIGT has no LEN/2B row.
    const Activity lenL2 = {"G102", "1", "T12", "R002", "U2B", ""};
    // The cases trace as follows. In the first, ZZ is in no PROFT row and is dropped, and P3 has
    // only day-0 rows, so only P2 gets an activity and the count is 1. In the room case, A9 and 3C
    // match nothing, so room, unit and group subject are all empty. In the quote case, only the
    // exact "O'B" and "o'b" match, so the count is 2+1=3. With no teachers, only the status is
    // written.
    return {
        {"teachers without activities keep their number; unknown PROF goes nowhere",
         {{"P1", "E1", "F1"}, {"P2", "E2", "F2"}, {"P3", "E3", "F3"}},
         {{"ZZ", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "MAT", "A1", "1A"}, {"P3", "0", "1", "MAT", "A1", "1A"},
          {"P3", "0", "2", "LEN", "A2", "2B"}},
         status() + teacher(1, "E1", "F1") + teacher(2, "E2", "F2") + activity(1, matL1) + teacher(3, "E3", "F3"), 1},
        {"day 0 rows take no activity number",
         {{"P1", "E1", "F1"}},
         {{"P1", "2", "2", "LEN", "A2", "2B"}, {"P1", "0", "3", "MAT", "A1", "1A"}, {"P1", "3", "3", "MAT", "A1", "1A"},
          {"P1", "0", "0", "HIS", "", ""}, {"P1", "4", "4", "HIS", "A1", "2B"}},
         status() + teacher(1, "E1", "F1") + activity(1, {"G102", "2", "T22", "R002", "U2B", ""})
             + activity(2, {"G101", "3", "T33", "R001", "U1A", "M1A"})
             + activity(3, {"G105", "4", "T44", "R001", "U2B", ""}),
         3},
        {"two PROFT rows with one ABREV both get the entries",
         {{"P1", "E1", "F1"}, {"P1", "E2", "F2"}, {"P2", "E3", ""}},
         {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "5", "5", "LEN", "A1", "1A"}, {"P1", "1", "2", "LEN", "A2", "2B"}},
         status() + teacher(1, "E1", "F1") + activity(1, matL1) + activity(2, lenL2) + teacher(2, "E2", "F2")
             + activity(1, matL1) + activity(2, lenL2) + teacher(3, "E3", "")
             + activity(1, {"G102", "5", "T55", "R001", "U1A", "L1A"}),
         5},
        {"activity code: upper-case G only, else G439",
         {{"P1", "E1", "F1"}},
         {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "1", "1", "ING", "A1", "1A"}, {"P1", "1", "1", "FIS", "A1", "1A"},
          {"P1", "1", "1", "MUS", "A1", "1A"}, {"P1", "1", "1", "XXX", "A1", "1A"}},
         status() + teacher(1, "E1", "F1") + activity(1, matL1)
             + activity(2, {"G439", "1", "T11", "R001", "U1A", ""}) + activity(3, {"G439", "1", "T11", "R001", "U1A", ""})
             + activity(4, {"G439", "1", "T11", "R001", "U1A", ""}) + activity(5, {"G439", "1", "T11", "R001", "U1A", ""}),
         5},
        {"slot keys: day letter of DIA, hour in decimal, first DIHO wins",
         {{"P1", "E1", "F1"}},
         {{"P1", "6", "3", "MAT", "A1", "1A"}, {"P1", "7", "4", "MAT", "A1", "1A"}, {"P1", "1", "10", "MAT", "A1", "1A"},
          {"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "9", "3", "MAT", "A1", "1A"}, {"P1", "9", "4", "MAT", "A1", "1A"}},
         status() + teacher(1, "E1", "F1") + activity(1, {"G101", "6", "T63", "R001", "U1A", "M1A"})
             + activity(2, {"G101", "7", "T74", "R001", "U1A", "M1A"})
             + activity(3, {"G101", "1", "T110", "R001", "U1A", "M1A"}) + activity(4, matL1)
             + activity(5, {"G101", "", "", "R001", "U1A", "M1A"})
             + activity(6, {"G101", "9", "T4", "R001", "U1A", "M1A"}),
         6},
        {"rooms, groups and the group's subject: first match of both keys",
         {{"P1", "E1", "F1"}},
         {{"P1", "1", "1", "MAT", "A1", "2B"}, {"P1", "1", "2", "MAT", "A9", "3C"}, {"P1", "1", "2", "LEN", "A2", "2B"}},
         status() + teacher(1, "E1", "F1") + activity(1, {"G101", "1", "T11", "R001", "U2B", "M2B"})
             + activity(2, {"G101", "1", "T12", "", "", ""}) + activity(3, lenL2),
         3},
        {"teacher code with a quote: exact, case and blanks significant",
         {{"O'B", "E1", "F1"}, {"o'b", "E2", "F2"}},
         {{"O'B", "1", "1", "MAT", "A1", "1A"}, {"o'b", "1", "2", "LEN", "A2", "2B"}, {"O'BR", "1", "1", "MAT", "A1", "1A"},
          {" O'B", "1", "1", "MAT", "A1", "1A"}, {"O'B", "2", "2", "MAT", "A1", "1A"}},
         status() + teacher(1, "E1", "F1") + activity(1, matL1) + activity(2, {"G101", "2", "T22", "R001", "U1A", "M1A"})
             + teacher(2, "E2", "F2") + activity(1, lenL2),
         3},
        {"no teachers: the status alone", {}, {{"P1", "1", "1", "MAT", "A1", "1A"}}, status(), 0},
    };
}

// Both SOLUC kinds run every case against the same result path. Each run overwrites the previous
// result, so the outline always shows the current case alone.
TEST_F(ImportRun, OutputPartHoldsStatusTeachersAndActivities)
{
    for (SolucKind kind : {SolucKind::Numeric, SolucKind::Text}) {
        for (const OutputCase& c : outputCases()) {
            SCOPED_TRACE(std::string(c.name) + (kind == SolucKind::Numeric ? " (numeric DIA/HORA)" : " (text DIA/HORA)"));
            writeTeachers(m_exchange, c.teachers);
            writeSoluc(m_exchange, kind, c.soluc);
            const ImportSummary summary = runImport(m_chosen, m_exchange);
            EXPECT_EQ(summary.resultPath, m_result);
            EXPECT_EQ(summary.teachers, c.teachers.size());
            EXPECT_EQ(summary.activities, c.activities);
            EXPECT_EQ(outputOutline(m_result), c.expected);
        }
    }
}

// ASIGT is deleted. A day-0 row creates no activity, so the run must never open ASIGT and
// succeeds. A day-1 row then needs the group's subject, so the same missing table makes the run
// throw.
TEST_F(ImportRun, AsigtIsNotOpenedWithoutActivities)
{
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    writeSoluc(m_exchange, SolucKind::Numeric, {{"P1", "0", "1", "MAT", "A1", "1A"}});
    fs::remove(m_exchange / "ASIGT.DBF");
    EXPECT_NO_THROW(runImport(m_chosen, m_exchange));
    EXPECT_EQ(outputOutline(m_result), status() + teacher(1, "E1", "F1"));

    writeSoluc(m_exchange, SolucKind::Numeric, {{"P1", "1", "1", "MAT", "A1", "1A"}});
    EXPECT_THROW(runImport(m_chosen, m_exchange), Error);
}

// With text DIA or HORA, a value that is not an integer stops the run with InvalidInteger and the
// value quoted. No result file is left behind.
TEST_F(ImportRun, TextDayOrHourThatIsNoNumberStopsTheRun)
{
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    for (const Rows& soluc : {Rows{{"P1", "x", "1", "MAT", "A1", "1A"}}, Rows{{"P1", "1", "x", "MAT", "A1", "1A"}}}) {
        writeSoluc(m_exchange, SolucKind::Text, soluc);
        try {
            runImport(m_chosen, m_exchange);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), ErrorCode::InvalidInteger);
            EXPECT_STREQ(error.what(), "'x' no es un valor entero válido");
        }
        EXPECT_FALSE(fs::exists(m_result));
    }
}

// For each SOLUC column, the table is written without it. The run must name the component and the
// field, and leave every table closed.
TEST_F(ImportRun, SolucLackingAFieldStopsTheRunNamingComponentAndField)
{
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    for (const std::string& missing : kSolucColumns) {
        SCOPED_TRACE(missing);
        const TableLayout layout = solucLayout(SolucKind::Numeric, missing);
        std::vector<std::string> columns;
        Rows rows = {{}};
        for (const FieldDef& field : layout) {
            columns.push_back(field.name);
            // PROF gets a known teacher and DIA/HORA get "1", so every other field is valid and
            // only the missing one can fail.
            const std::string text = field.name == "PROF" ? "P1" : field.name == "DIA" || field.name == "HORA" ? "1" : "A";
            rows[0].push_back(text);
        }
        writeTable(m_exchange, "SOLUC", layout, columns, rows);
        // buildResultDocument is called directly rather than runImport, so the test keeps the
        // table components and can check afterwards that they are closed.
        ImportTables tables;
        ServiceDocument doc = ServiceDocument::load(m_chosen);
        try {
            buildResultDocument(doc, m_chosen, tables, m_exchange);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.code(), ErrorCode::FieldNotFound);
            EXPECT_EQ(std::string(error.what()), "wwTableSoluc: No se encuentra el campo '" + missing + "'");
        }
        EXPECT_FALSE(fs::exists(m_result));
        expectAllClosed(tables);
    }
}

// The chosen document has a header, an output part with its own attribute and child, and a
// trailer. Only the output part should change.
TEST_F(ImportRun, EverythingOutsideTheOutputPartSurvivesAndTheNewOneComesLast)
{
    writeFile(m_chosen, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<SERVICIO version=\"2\" origen=\"Delphos\"><CABECERA id=\"7\">cabecera</CABECERA>"
                        "<SALIDAS modo=\"x\"><listasal seq=\"AULAS\"><listasal><salida dato=\"A\">1</salida></listasal>"
                        "</listasal></SALIDAS><PIE>fin</PIE></SERVICIO>\n");
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    writeSoluc(m_exchange, SolucKind::Numeric, {});
    runImport(m_chosen, m_exchange);
    const std::string body = status() + teacher(1, "E1", "F1");
    std::string indented;
    // Indents each line of the expected body, newline included, by four spaces. This matches the
    // depth of SALIDAS's children in the outline.
    for (std::size_t start = 0; start < body.size();) {
        const std::size_t end = body.find('\n', start);
        indented += "    " + body.substr(start, end - start + 1);
        start = end + 1;
    }
    // The outline expects CABECERA and PIE with their text and attributes, and a single SALIDAS
    // last. That SALIDAS has neither the old modo attribute nor the old AULAS listasal.
    EXPECT_EQ(outline(m_result), "SERVICIO version=2 origen=Delphos\n"
                                 "  CABECERA id=7: cabecera\n"
                                 "  PIE: fin\n"
                                 "  SALIDAS\n"
                                     + indented);
}

// There are two old output parts separated by OTRO.
TEST_F(ImportRun, WithTwoOutputPartsTheSecondOldOneReceivesEverything)
{
    writeFile(m_chosen, "<SERVICIO><SALIDAS><viejo>1</viejo></SALIDAS><OTRO/><SALIDAS><viejo>2</viejo></SALIDAS>"
                        "</SERVICIO>");
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    writeSoluc(m_exchange, SolucKind::Numeric, {});
    runImport(m_chosen, m_exchange);
    // The first old part and its child are gone. The second keeps "viejo: 2" followed by the
    // status and the teacher, and an empty SALIDAS comes last.
    EXPECT_EQ(outline(m_result), "SERVICIO\n"
                                 "  OTRO\n"
                                 "  SALIDAS\n"
                                 "    viejo: 2\n"
                                 "    ERROR\n"
                                 "      salida dato=CN_ERROR: 0\n"
                                 "      salida dato=TE_ERROR: Servicio finalizado Correctamente\n"
                                 "    listasal seq=EMPLEADO_1\n"
                                 "      salida dato=X_EMPLEADO: E1\n"
                                 "      salida dato=F_TOMAPOS: F1\n"
                                 "  SALIDAS\n");
}

TEST_F(ImportRun, DocumentThatCannotTakeTheOutputPartWritesNothing)
{
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    writeSoluc(m_exchange, SolucKind::Numeric, {{"P1", "1", "1", "MAT", "A1", "1A"}});
    // codes holds every error code a case accepts. Malformed input may be reported either as a
    // parse error or as a structure error.
    struct Case {
        const char* content;
        std::set<ErrorCode> codes;
    };
    // The first case has only a lower-case salidas at the top and a SALIDAS nested in OTRO. The
    // second has no root element. The third is not well formed.
    const Case cases[] = {
        {"<SERVICIO><salidas/><OTRO><SALIDAS/></OTRO></SERVICIO>", {ErrorCode::XmlStructure}},
        {"<!-- sin elemento raiz -->", {ErrorCode::XmlParse, ErrorCode::XmlStructure}},
        {"<SERVICIO><SALIDAS></SERVICIO>", {ErrorCode::XmlParse, ErrorCode::XmlStructure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        writeFile(m_chosen, c.content);
        try {
            runImport(m_chosen, m_exchange);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_TRUE(c.codes.count(error.code())) << error.what();
            EXPECT_FALSE(std::string(error.what()).empty());
        }
        // After each failure, only the chosen file is in the folder, still holding exactly what
        // was written.
        EXPECT_EQ(filesIn(m_docs), std::vector<std::string>{"horario.xml"});
        EXPECT_EQ(readFile(m_chosen), c.content);
    }
}

// The prefix goes before the file name alone. The folder, any blanks and the upper-case extension
// are kept, and a bare name stays relative.
TEST_F(ImportRun, ResultPathIsResultadoAulixBeforeTheChosenName)
{
    EXPECT_EQ(resultPathFor("/a/b/horario.xml"), fs::path("/a/b/ResultadoAulixhorario.xml"));
    EXPECT_EQ(resultPathFor("horario.xml"), fs::path("ResultadoAulixhorario.xml"));
    EXPECT_EQ(resultPathFor("/a/Centro 2024.XML"), fs::path("/a/ResultadoAulixCentro 2024.XML"));
}

// The second run only rewrites PROFT. SOLUC's single P1 row then matches no teacher, so P2 has no
// activities.
TEST_F(ImportRun, SecondRunReplacesTheResultAndTheChosenFileIsNeverWritten)
{
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    writeSoluc(m_exchange, SolucKind::Numeric, {{"P1", "1", "1", "MAT", "A1", "1A"}});
    runImport(m_chosen, m_exchange);
    EXPECT_EQ(outputOutline(m_result),
              status() + teacher(1, "E1", "F1") + activity(1, {"G101", "1", "T11", "R001", "U1A", "M1A"}));

    writeTeachers(m_exchange, {{"P2", "E2", "F2"}});
    runImport(m_chosen, m_exchange);
    EXPECT_EQ(outputOutline(m_result), status() + teacher(1, "E2", "F2"));
    EXPECT_EQ(readFile(m_chosen), kDocument);
    // Only these two files are left, so a run leaves nothing else behind in the documents folder.
    EXPECT_EQ(filesIn(m_docs), (std::vector<std::string>{"ResultadoAulixhorario.xml", "horario.xml"}));
}

// A good run is made first to produce an older result. Each later failing run must leave that
// result byte for byte and close every table it opened.
TEST_F(ImportRun, FailingRunKeepsTheOlderResultAndClosesEveryTable)
{
    writeTeachers(m_exchange, {{"P1", "E1", "F1"}});
    writeSoluc(m_exchange, SolucKind::Numeric, {{"P1", "1", "1", "MAT", "A1", "1A"}});
    {
        ImportTables tables;
        ServiceDocument doc = ServiceDocument::load(m_chosen);
        buildResultDocument(doc, m_chosen, tables, m_exchange);
        expectAllClosed(tables);
    }
    const std::string older = readFile(m_result);

    // Missing at the start (SOLUC), and missing only at the first activity (ASIGT),
    // when the other six are open already.
    for (const char* missing : {"SOLUC.DBF", "ASIGT.DBF"}) {
        SCOPED_TRACE(missing);
        // Rewriting the lookup tables and SOLUC restores whichever file the previous iteration
        // deleted, so each iteration removes just one.
        writeLookupTables(m_exchange);
        writeSoluc(m_exchange, SolucKind::Numeric, {{"P1", "1", "1", "MAT", "A1", "1A"}});
        fs::remove(m_exchange / missing);
        ImportTables tables;
        ServiceDocument doc = ServiceDocument::load(m_chosen);
        EXPECT_THROW(buildResultDocument(doc, m_chosen, tables, m_exchange), Error);
        expectAllClosed(tables);
        EXPECT_EQ(readFile(m_result), older);
        EXPECT_EQ(filesIn(m_docs), (std::vector<std::string>{"ResultadoAulixhorario.xml", "horario.xml"}));
    }
}

// A chosen path that does not exist gives FileNotFound with this message. A folder passed as the
// chosen path also throws, and neither call creates a file.
TEST_F(ImportRun, MissingChosenFileIsNoExisteArchivo)
{
    try {
        runImport(m_docs / "otro.xml", m_exchange);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::FileNotFound);
        EXPECT_STREQ(error.what(), "No existe archivo");
    }
    EXPECT_THROW(runImport(m_docs, m_exchange), Error); // a folder is no file
    EXPECT_EQ(filesIn(m_docs), std::vector<std::string>{"horario.xml"});
}

// The tables hold bytes outside ASCII. The teacher's ABREV and the group code must still match
// SOLUC byte for byte.
TEST_F(ImportRun, IsoLatin1DocumentKeepsItsEncodingAndTheTablesCharacters)
{
    // "Año" in ISO-8859-1 in the document; "Peña", "Núñez" and a euro sign in the tables.
    writeFile(m_chosen, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                        "<SERVICIO><CABECERA>A\xF1o</CABECERA><SALIDAS/></SERVICIO>\n");
    writeTeachers(m_exchange, {{"P\xD1", "Pe\xF1" "a", "N\xFA\xF1" "ez"}});
    writeTable(m_exchange, "GRUPOST", layoutOf(Table::Groups), {"ABREV", "UNIDAD"}, {{"1\xBA", "Ud \x80"}});
    writeSoluc(m_exchange, SolucKind::Numeric, {{"P\xD1", "1", "1", "MAT", "A1", "1\xBA"}});
    runImport(m_chosen, m_exchange);

    const std::string bytes = readFile(m_result);
    // Only the XML declaration is lowered before the search, so "ISO-8859-1" in any case passes.
    // The unsigned char cast keeps std::tolower defined for bytes above 127.
    const std::string declaration = bytes.substr(0, bytes.find("?>"));
    std::string lower = declaration;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(lower.find("encoding=\"iso-8859-1\""), std::string::npos) << declaration;
    // The raw single bytes must appear in the file, so the text was written in the document's own
    // encoding.
    EXPECT_NE(bytes.find("A\xF1o"), std::string::npos);
    EXPECT_NE(bytes.find("Pe\xF1" "a"), std::string::npos);
    // In the expected outline, ASIGT has no MAT row for the group "1\xBA", so X_MATERIAOMC has no
    // value.
    EXPECT_EQ(outline(m_result), "SERVICIO\n"
                                 "  CABECERA: Año\n"
                                 "  SALIDAS\n"
                                 "    ERROR\n"
                                 "      salida dato=CN_ERROR: 0\n"
                                 "      salida dato=TE_ERROR: Servicio finalizado Correctamente\n"
                                 "    listasal seq=EMPLEADO_1\n"
                                 "      salida dato=X_EMPLEADO: Peña\n"
                                 "      salida dato=F_TOMAPOS: Núñez\n"
                                 "      listasal seq=ACTIVIDAD_1\n"
                                 "        salida dato=X_ACTIVIDAD: G101\n"
                                 "        salida dato=N_DIASEMANA: 1\n"
                                 "        salida dato=X_TRAMO: T11\n"
                                 "        salida dato=X_DEPCENTRO: R001\n"
                                 "        salida dato=X_UNIDAD: Ud €\n"
                                 "        salida dato=X_MATERIAOMC\n");
}

} // namespace
