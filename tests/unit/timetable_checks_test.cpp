// SPDX-License-Identifier: MIT
// Purpose: the import's clash check and load per teacher, over small exchange tables.
#include "import/result_document.h"
#include "import_fixture.h"
#include "outcome/findings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace import_test;
using namespace enlazio;

class TimetableChecks : public ::testing::Test {
protected:
    // Builds the exchange folder that each test imports from. The subject, slot, room, group,
    // teacher and empty assignment tables are written once here, and the chosen XML has an empty
    // SALIDAS element. Each test then adds only the SOLUC rows through importRows.
    void SetUp() override
    {
        fs::create_directories(m_exchange);
        writeFile(m_chosen, "<?xml version=\"1.0\"?>\n<SERVICIO><SALIDAS/></SERVICIO>\n");
        writeTable(m_exchange, "ASIGNOMT", layoutOf(Table::Subjects), {"COD", "MATERIA", "NOMBRE"},
                   {{"MAT", "G101", "Matem\xe1ticas"}, {"LEN", "G102", "Lengua"}, {"EF", "G103", "Educaci\xf3n F\xedsica"}});
        // Texts in the tables' Windows-1252.
        writeTable(m_exchange, "DIASHORAST", layoutOf(Table::Slots), {"DIHO", "CODDIHO", "DIA", "HORADESDE", "HORAHASTA"},
                   {{"L1", "T11", "1", "08:00", "09:00"},
                    {"L2", "T12", "1", "09:00", "10:00"},
                    {"L3", "T13", "1", "10:00", "11:00"},
                    {"M1", "T21", "2", "08:00", "09:00"}});
        // A2 has an empty name and GYM is named Gimnasio; the room clash message below quotes that
        // name.
        writeTable(m_exchange, "AULAT", layoutOf(Table::Rooms), {"ABREV", "DEPCENTRO", "NOMBRE"},
                   {{"A1", "R1", "Aula 1"}, {"A2", "R2", ""}, {"GYM", "R3", "Gimnasio"}});
        writeTable(m_exchange, "GRUPOST", layoutOf(Table::Groups), {"ABREV", "UNIDAD"}, {{"1A", "U1"}, {"1B", "U2"}});
        // The assignment table is empty, so no test relies on rows of it.
        writeTable(m_exchange, "ASIGT", layoutOf(Table::Assignments), {"CASIG", "CGRUP", "MATERIA"}, {});
        // P1's name, Ana Pérez, is what the teacher clash message shows beside the code.
        writeTable(m_exchange, "PROFT", layoutOf(Table::Teachers), {"ABREV", "X_EMPLEADO", "F_TOMAPOS", "NOMBRE"},
                   {{"P1", "E1", "F1", "Ana P\xe9rez"}, {"P2", "E2", "F2", "Luis Gil"}});
    }

    // Each call overwrites SOLUC in its numeric layout and runs the real import. Judging by the
    // other tests, the row columns are teacher, day (0 means not placed), slot within the day,
    // subject, room and group.
    ImportSummary importRows(const Rows& rows)
    {
        writeTable(m_exchange, "SOLUC", solucLayout(SolucKind::Numeric), kSolucColumns, rows);
        return runImport(m_chosen, m_exchange);
    }

    // Keeps, in the import's order, only the findings whose kind reports under Clashes, mapped to
    // their names, such as "solape_profesor" or "solape_aula".
    static std::vector<std::string> clashKinds(const ImportSummary& summary)
    {
        std::vector<std::string> kinds;
        for (const Finding& f : summary.findings)
            if (findingKindFacts(f.kind).part == ReportPart::Clashes)
                kinds.emplace_back(findingKindName(f.kind));
        return kinds;
    }

    // Declared before the two paths, so the folder exists when they are built from it.
    TempFolder m_temp;
    fs::path m_exchange = m_temp.path() / "atemp";
    fs::path m_chosen = m_temp.path() / "horario.xml";
};

// The name field becomes the parameterized test's name through the lambda at the end of the
// instantiation.
struct ClashCase {
    const char* name;
    Rows rows;
    std::vector<std::string> kinds;
};

// Concatenates the rows the given number of times, in order; zero or a negative count gives no
// rows.
Rows repeated(const Rows& rows, int times)
{
    Rows all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

class Clashes : public TimetableChecks, public ::testing::WithParamInterface<ClashCase> {};

// Compares the whole ordered list, so an extra or duplicated clash finding fails the case as
// surely as a missing one.
TEST_P(Clashes, AreFoundOnlyWhereTwoClassesMeet)
{
    EXPECT_EQ(clashKinds(importRows(GetParam().rows)), GetParam().kinds);
}

// These cases show the rule. A teacher is clashing when they hold two different classes (another
// room or subject) in one slot. A room is clashing when two rows in it differ in teacher, subject
// and group all at once. Rows that are not placed, or that name an unknown teacher, are never
// compared. Rows without a room never make a room clash.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clashes,
    ::testing::Values(
        ClashCase{"profesor_en_dos_aulas",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "1", "1", "MAT", "A2", "1B"}},
                  {"solape_profesor"}},
        ClashCase{"profesor_con_dos_asignaturas_en_un_aula",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "1", "1", "LEN", "A1", "1A"}},
                  {"solape_profesor"}},
        ClashCase{"una_clase_a_dos_grupos",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "1", "1", "MAT", "A1", "1B"}},
                  {}},
        ClashCase{"dos_profesores_de_una_asignatura_en_el_gimnasio",
                  {{"P1", "1", "1", "EF", "GYM", "1A"}, {"P2", "1", "1", "EF", "GYM", "1B"}},
                  {}},
        ClashCase{"dos_clases_distintas_en_un_aula",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "LEN", "A1", "1B"}},
                  {"solape_aula"}},
        ClashCase{"grupo_desdoblado",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "LEN", "A2", "1A"}},
                  {}},
        ClashCase{"apoyo_con_el_mismo_grupo_en_el_aula",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "LEN", "A1", "1A"}},
                  {}},
        ClashCase{"filas_que_no_llegan_al_resultado",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "0", "1", "LEN", "A2", "1B"},
                   {"ZZ", "1", "1", "LEN", "A1", "1B"}},
                  {}},
        ClashCase{"sin_aula_no_es_solape_de_aula",
                  {{"P1", "1", "1", "MAT", "", "1A"}, {"P2", "1", "1", "LEN", "", "1B"}},
                  {}},
        ClashCase{"tres_clases_de_las_que_dos_difieren_en_todo",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "LEN", "A1", "1A"},
                   {"P1", "1", "1", "MAT", "A1", "1B"}},
                  {"solape_aula"}},
        ClashCase{"tres_clases_de_una_asignatura_en_el_gimnasio",
                  {{"P1", "1", "1", "EF", "GYM", "1A"}, {"P2", "1", "1", "EF", "GYM", "1B"},
                   {"P2", "1", "1", "EF", "GYM", "1A"}},
                  {}},
        // More rows than a cell compares pair by pair.
        ClashCase{"muchas_filas_sin_dos_que_difieran_en_todo",
                  repeated({{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "MAT", "A1", "1B"},
                            {"P1", "1", "1", "LEN", "A1", "1B"}}, 6),
                  {"solape_profesor"}},
        ClashCase{"muchas_filas_y_dos_que_difieren_en_todo",
                  repeated({{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "LEN", "A1", "1B"}}, 9),
                  {"solape_aula"}},
        ClashCase{"otro_tramo",
                  {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "1", "2", "LEN", "A2", "1B"},
                   {"P2", "1", "2", "EF", "A1", "1B"}},
                  {}}),
    [](const ::testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.name); });

// Only the slot-3 rows of P1 clash. The two MAT rows are one class to two groups, so the message
// lists two classes, and the finding points at the first clashing row, which is SOLUC row 2.
TEST_F(TimetableChecks, AClashIsOneFindingNamingWhoWhenAndEachClass)
{
    // Three rows of one teacher in one slot, two of them one class to two groups: one finding.
    const ImportSummary summary = importRows({{"P2", "2", "1", "EF", "GYM", "1A"},
                                              {"P1", "1", "3", "MAT", "A1", "1A"},
                                              {"P1", "1", "3", "MAT", "A1", "1B"},
                                              {"P1", "1", "3", "LEN", "A2", "1B"}});
    const auto clash = std::find_if(summary.findings.begin(), summary.findings.end(),
                                    [](const Finding& f) { return f.kind == FindingKind::TeacherClash; });
    ASSERT_NE(clash, summary.findings.end());
    EXPECT_EQ(clashKinds(summary).size(), 1U);
    EXPECT_EQ(clash->table, "SOLUC");
    EXPECT_EQ(clash->position, 2U);
    EXPECT_EQ(clash->message, "fila 2: el profesor 'P1' (Ana Pérez) tiene a la vez el lunes, 3.º tramo 10:00–11:00: "
                              "MAT con 1A, 1B en el aula A1; LEN con 1B en el aula A2 (2 clases); "
                              "el resultado las lleva así");
    // The timetable records the clash once, with three activity numbers. The count of four
    // activities shows that no row was left out of the result.
    ASSERT_EQ(summary.timetable->clashes.size(), 1U);
    EXPECT_EQ(summary.timetable->clashes[0].activities, (std::vector<std::uint32_t>{0, 1, 2}));
    // A warning: the result carries all three.
    EXPECT_EQ(summary.activities, 4U);
}

// Both rows are on day 2, slot 1, which the slot table names as Tuesday, 08:00–09:00. The finding
// points at row 1 and names the room as 'GYM' (Gimnasio).
TEST_F(TimetableChecks, ARoomClashNamesTheRoomAndEachTeachersClass)
{
    const ImportSummary summary
        = importRows({{"P1", "2", "1", "MAT", "GYM", "1A"}, {"P2", "2", "1", "LEN", "GYM", "1B"}});
    ASSERT_EQ(clashKinds(summary), std::vector<std::string>{"solape_aula"});
    EXPECT_EQ(summary.findings.back().message,
              "fila 1: el aula 'GYM' (Gimnasio) tiene a la vez el martes, 1.º tramo 08:00–09:00: 'P1' con MAT y 1A; "
              "'P2' con LEN y 1B (2 clases); el resultado las lleva así");
}

// For P1, the two MAT rows count as one class, so day 1 has MAT in slot 1 and LEN in slot 3, and
// day 2 has EF. That gives 3 classes, {2, 1} per day, and one gap at day 1, slot 2. The day-0 row
// is not counted, and P2 has no rows at all.
TEST_F(TimetableChecks, LoadCountsClassesOncePerDayAndTheGapsBetween)
{
    const ImportSummary summary = importRows({{"P1", "1", "1", "MAT", "A1", "1A"},
                                              {"P1", "1", "1", "MAT", "A1", "1B"}, // the same class
                                              {"P1", "1", "3", "LEN", "A1", "1A"},
                                              {"P1", "2", "1", "EF", "GYM", "1A"},
                                              {"P1", "0", "2", "EF", "GYM", "1A"}}); // not placed
    const Timetable& t = *summary.timetable;
    ASSERT_EQ(t.days, (std::vector<std::string>{"1", "2"}));
    ASSERT_EQ(t.load.size(), 2U);
    EXPECT_EQ(t.load[0].classes, 3U);
    EXPECT_EQ(t.load[0].perDay, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(t.load[0].gaps, 1U);
    EXPECT_EQ(t.load[1].classes, 0U);
    EXPECT_EQ(t.load[1].gaps, 0U);
}

// importRows has already written SOLUC, so the simulation reads the same tables and must report
// the same clash kinds, here one room clash.
TEST_F(TimetableChecks, TheSimulationFindsTheSameClashes)
{
    const Rows rows = {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "1", "1", "LEN", "A1", "1B"}};
    const std::vector<std::string> run = clashKinds(importRows(rows));
    EXPECT_EQ(clashKinds(simulateImport(m_chosen, m_exchange)), run);
}

} // namespace
