// SPDX-License-Identifier: MIT
// Purpose: an import compared with the result it replaces, or the one named, and what it does when that one is of no use.
#include "import/result_document.h"
#include "import_fixture.h"
#include "outcome/findings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace import_test;
using namespace enlazio;

// The chosen document, with centre 9001 and year 2026 and an empty SALIDAS. UnusableEarlier also
// uses it as an earlier file that is no result.
constexpr std::string_view kChosen = "<?xml version=\"1.0\"?>\n<SERVICIO><ENTRADAS><entrada dato=\"X_CENTRO\">9001"
                                     "</entrada><entrada dato=\"C_ANNO\">2026</entrada></ENTRADAS><SALIDAS/></SERVICIO>\n";

// Three classes of two teachers.
Rows week()
{
    // P1 teaches MAT and LEN and P2 teaches LEN, all in A1 with group 1A. These codes are the ones
    // the tables in SetUp define.
    return {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "1", "2", "LEN", "A1", "1A"}, {"P2", "2", "1", "LEN", "A1", "1A"}};
}

class ImportComparison : public ::testing::Test {
protected:
    // Writes every table except SOLUC, which importRows rewrites before each import.
    void SetUp() override
    {
        fs::create_directories(m_exchange);
        writeFile(m_chosen, kChosen);
        writeTable(m_exchange, "ASIGNOMT", layoutOf(Table::Subjects), {"COD", "MATERIA"}, {{"MAT", "G101"}, {"LEN", "G102"}});
        writeTable(m_exchange, "DIASHORAST", layoutOf(Table::Slots), {"DIHO", "CODDIHO", "DIA"},
                   {{"L1", "T11", "1"}, {"L2", "T12", "1"}, {"M1", "T21", "2"}});
        writeTable(m_exchange, "AULAT", layoutOf(Table::Rooms), {"ABREV", "DEPCENTRO"}, {{"A1", "R1"}});
        writeTable(m_exchange, "GRUPOST", layoutOf(Table::Groups), {"ABREV", "UNIDAD"}, {{"1A", "U1"}});
        writeTable(m_exchange, "ASIGT", layoutOf(Table::Assignments), {"CASIG", "CGRUP", "MATERIA"}, {});
        teachers({{"P1", "E1", "F1"}, {"P2", "E2", "F2"}});
    }

    // Rewrites PROFT, so a test can change which teachers the later import sees.
    void teachers(const Rows& rows)
    {
        writeTable(m_exchange, "PROFT", layoutOf(Table::Teachers), {"ABREV", "X_EMPLEADO", "F_TOMAPOS"}, rows);
    }

    // Each call rewrites SOLUC and imports, replacing m_result. Unless options say otherwise, the
    // next call compares against that result.
    ImportSummary importRows(const Rows& rows, ImportOptions options = {})
    {
        writeTable(m_exchange, "SOLUC", solucLayout(SolucKind::Numeric), kSolucColumns, rows);
        return runImport(m_chosen, m_exchange, options);
    }

    // Counts the findings that say the earlier result could not be used.
    static std::size_t unusable(const ImportSummary& summary)
    {
        return static_cast<std::size_t>(std::count_if(summary.findings.begin(), summary.findings.end(), [](const Finding& f) {
            return f.kind == FindingKind::EarlierUnusable;
        }));
    }

    TempFolder m_temp;
    fs::path m_exchange = m_temp.path() / "atemp";
    fs::path m_chosen = m_temp.path() / "horario.xml";
    // The result is written beside the chosen document, under a name made from it.
    fs::path m_result = m_temp.path() / "ResultadoAulixhorario.xml";
    const Rows m_week = week();
};

TEST_F(ImportComparison, AFirstResultComparesWithNothing)
{
    // With no earlier result there is nothing to compare, and the absence is not reported as an
    // unusable earlier result.
    const ImportSummary summary = importRows(m_week);
    EXPECT_EQ(summary.comparison, nullptr);
    EXPECT_EQ(unusable(summary), 0U);
}

TEST_F(ImportComparison, TheSameTimetableAgainChangesNothing)
{
    importRows(m_week);
    const ImportSummary again = importRows(m_week);
    ASSERT_NE(again.comparison, nullptr);
    EXPECT_FALSE(again.comparison->anyChange());
    // With no file named, the earlier result is the one being replaced.
    EXPECT_EQ(again.comparison->earlier, utf8Path(m_result));
}

// A later SOLUC and, when not empty, a new PROFT, with the counts the comparison must give.
struct Change {
    const char* name;
    Rows later;
    Rows proft;
    // The activities of a section new or gone count as added or removed.
    std::size_t changed, added, removed, moved, isNew, gone;
};

class Changes : public ImportComparison, public ::testing::WithParamInterface<Change> {};

TEST_P(Changes, AreCountedPerTeacherSection)
{
    const Change& c = GetParam();
    importRows(m_week);
    // An empty proft keeps the teachers from SetUp.
    if (!c.proft.empty())
        teachers(c.proft);
    const ImportSummary later = importRows(c.later);
    ASSERT_NE(later.comparison, nullptr);
    const ResultComparison& r = *later.comparison;
    EXPECT_EQ(std::tuple(r.teachersChanged, r.added, r.removedCount, r.moved, r.teachersNew, r.teachersGone),
              std::tuple(c.changed, c.added, c.removed, c.moved, c.isNew, c.gone));
}

// "movida" moves P1's LEN from 1,2 to 2,1, giving one changed teacher and one move.
// "otra_toma_de_posesion" changes P2's F_TOMAPOS, so P2's section is counted as gone and new, and
// its one activity as both removed and added.
INSTANTIATE_TEST_SUITE_P(
    Cases, Changes,
    ::testing::Values(
        Change{"movida", {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "2", "1", "LEN", "A1", "1A"}, {"P2", "2", "1", "LEN", "A1", "1A"}},
               {}, 1, 0, 0, 1, 0, 0},
        Change{"nueva",
               {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P1", "1", "2", "LEN", "A1", "1A"}, {"P2", "2", "1", "LEN", "A1", "1A"},
                {"P2", "1", "1", "MAT", "A1", "1A"}},
               {}, 1, 1, 0, 0, 0, 0},
        Change{"quitada", {{"P1", "1", "1", "MAT", "A1", "1A"}, {"P2", "2", "1", "LEN", "A1", "1A"}}, {}, 1, 0, 1, 0, 0, 0},
        Change{"profesor_nuevo_y_otro_que_falta", week(), {{"P1", "E1", "F1"}, {"P3", "E3", "F3"}}, 0, 0, 1, 0, 1, 1},
        Change{"otra_toma_de_posesion", week(), {{"P1", "E1", "F1"}, {"P2", "E2", "F9"}}, 0, 1, 1, 0, 1, 1}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(ImportComparison, TheFileNamedIsComparedInsteadOfTheOneReplaced)
{
    importRows(m_week);
    const fs::path uploaded = m_temp.path() / "subido.xml";
    fs::copy_file(m_result, uploaded);
    const std::string before = readFile(uploaded);
    // The replaced result now holds one activity, while the uploaded copy still holds three.
    importRows({{"P1", "1", "1", "MAT", "A1", "1A"}}); // the replaced result now differs from the uploaded one
    ImportOptions options;
    options.earlier = uploaded;
    // Compared with the named copy, three activities become one, so 2 are removed. Against the
    // replaced result, the count would be 0.
    const ImportSummary summary = importRows({{"P1", "1", "1", "MAT", "A1", "1A"}}, options);
    ASSERT_NE(summary.comparison, nullptr);
    EXPECT_EQ(summary.comparison->removedCount, 2U);
    EXPECT_EQ(readFile(uploaded), before); // only read
}

struct Unusable {
    const char* name;
    std::string earlier; // its bytes; empty for a file that is not there
};

class UnusableEarlier : public ImportComparison, public ::testing::WithParamInterface<Unusable> {};

// One finding, nothing compared, and the result as without any comparison.
TEST_P(UnusableEarlier, IsOneFindingAndChangesNothingElse)
{
    // The result as written without any comparison is the baseline. It is removed so the next run
    // writes it anew.
    ImportOptions alone;
    alone.compareWithReplaced = false;
    importRows(m_week, alone);
    const std::string expected = readFile(m_result);
    fs::remove(m_result);

    const fs::path earlier = m_temp.path() / "anterior.xml";
    // An empty row writes no file, which gives the "no_existe" case.
    if (!GetParam().earlier.empty())
        writeFile(earlier, GetParam().earlier);
    ImportOptions options;
    options.earlier = earlier;
    // Strict is set to show that an unusable earlier result does not count as a refusal.
    options.strict = true;
    const ImportSummary summary = importRows(m_week, options);
    EXPECT_EQ(summary.comparison, nullptr);
    EXPECT_EQ(unusable(summary), 1U);
    EXPECT_FALSE(summary.refused);
    EXPECT_EQ(readFile(m_result), expected);
}

// The earlier files are: broken XML, the chosen document itself, centre 7777 instead of 9001, year
// 2019 instead of 2026, a document declaring entities, and a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableEarlier,
    ::testing::Values(Unusable{"roto", "<SERVICIO><SALIDAS><ERROR>"},
                      Unusable{"no_es_un_resultado", std::string(kChosen)},
                      Unusable{"otro_centro", "<SERVICIO><ENTRADAS><entrada dato=\"X_CENTRO\">7777</entrada></ENTRADAS>"
                                              "<SALIDAS><ERROR><salida dato=\"CN_ERROR\">0</salida></ERROR></SALIDAS></SERVICIO>"},
                      Unusable{"otro_curso", "<SERVICIO><ENTRADAS><entrada dato=\"C_ANNO\">2019</entrada></ENTRADAS>"
                                             "<SALIDAS><ERROR><salida dato=\"CN_ERROR\">0</salida></ERROR></SALIDAS></SERVICIO>"},
                      Unusable{"entidades", "<!DOCTYPE SERVICIO [<!ENTITY a \"aaaa\">]><SERVICIO>&a;</SERVICIO>"},
                      Unusable{"no_existe", ""}),
    [](const ::testing::TestParamInfo<Unusable>& info) { return std::string(info.param.name); });

// The earlier result goes away once the run has started: the run goes on without it.
TEST_F(ImportComparison, AnEarlierResultRemovedDuringTheRunHoldsNothingBack)
{
    importRows(m_week);
    const fs::path earlier = m_temp.path() / "anterior.xml";
    fs::copy_file(m_result, earlier);
    ImportOptions options;
    options.earlier = earlier;
    writeTable(m_exchange, "SOLUC", solucLayout(SolucKind::Numeric), kSolucColumns, m_week);
    RunHooks hooks;
    // The hook removes the earlier file once the run is working, after it was chosen.
    hooks.working = [&] { fs::remove(earlier); };
    const ImportSummary summary = runImport(m_chosen, m_exchange, options, hooks);
    EXPECT_EQ(summary.comparison, nullptr);
    EXPECT_EQ(unusable(summary), 1U);
    // All three activities of the week are still imported.
    EXPECT_EQ(summary.activities, 3U);
}

TEST_F(ImportComparison, TheSimulationComparesToo)
{
    importRows(m_week);
    // The simulation compares with the replaced result: three activities become one, so 2 are
    // removed.
    writeTable(m_exchange, "SOLUC", solucLayout(SolucKind::Numeric), kSolucColumns, {{"P1", "1", "1", "MAT", "A1", "1A"}});
    const ImportSummary simulated = simulateImport(m_chosen, m_exchange);
    ASSERT_NE(simulated.comparison, nullptr);
    EXPECT_EQ(simulated.comparison->removedCount, 2U);
}

} // namespace
