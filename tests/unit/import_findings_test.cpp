// SPDX-License-Identifier: MIT
// Purpose: what the import tells about the rows it cannot place in the result, and its simulation writing nothing.
#include "outcome/error.h"
#include "outcome/findings.h"
#include "import/result_document.h"
#include "import_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

using namespace import_test;
using namespace enlazio;

// Each test gets a fresh TempFolder. SetUp writes a chosen document whose only section is an empty
// SALIDAS, plus exchange tables in which each SOLUC row is aimed at one or more findings.
class ImportFindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // writeFile opens the file with std::ofstream, which creates no folders, so both folders
        // must exist before anything is written into them.
        fs::create_directories(m_exchange);
        fs::create_directories(m_docs);
        writeFile(m_chosen, "<?xml version=\"1.0\"?>\n<SERVICIO><SALIDAS/></SERVICIO>\n");
        writeTable(m_exchange, "ASIGNOMT", layoutOf(Table::Subjects), {"COD", "MATERIA"}, {{"MAT", "G101"}});
        writeTable(m_exchange, "DIASHORAST", layoutOf(Table::Slots), {"DIHO", "CODDIHO", "DIA"},
                   {{"L1", "T11", "1"}, {"L2", "T12", "1"}});
        writeTable(m_exchange, "AULAT", layoutOf(Table::Rooms), {"ABREV", "DEPCENTRO"}, {{"A1", "R001"}});
        writeTable(m_exchange, "GRUPOST", layoutOf(Table::Groups), {"ABREV", "UNIDAD"}, {{"1A", "U1A"}});
        writeTable(m_exchange, "ASIGT", layoutOf(Table::Assignments), {"CASIG", "CGRUP", "MATERIA"}, {{"MAT", "1A", "M1A"}});
        // P2 appears in no SOLUC row, so it is told as profesor_sin_clases at PROFT row 2. The
        // third row repeats ABREV P1, so it is told as profesor_repetido at row 3.
        writeTable(m_exchange, "PROFT", layoutOf(Table::Teachers), {"ABREV", "X_EMPLEADO", "F_TOMAPOS"},
                   {{"P1", "E1", "F1"}, {"P2", "E2", "F2"}, {"P1", "E3", "F3"}});
        // Row 1 matches everything. Rows 2 and 6 name the unknown teacher ZZ. Row 3 misses
        // subject, slot (hour 5), room, group and assignment. Row 4 has DIA 0. Row 5 pairs the
        // unknown XXX with the known group 1A. P1 thus keeps rows 1, 3 and 5 placed, which gives
        // the "3 actividades" expected below.
        writeTable(m_exchange, "SOLUC", solucLayout(SolucKind::Numeric), kSolucColumns,
                   {{"P1", "1", "1", "MAT", "A1", "1A"},
                    {"ZZ", "1", "1", "MAT", "A1", "1A"},
                    {"P1", "1", "5", "XXX", "A9", "9Z"},
                    {"P1", "0", "1", "MAT", "A1", "1A"},
                    {"P1", "1", "2", "XXX", "A1", "1A"},
                    {"ZZ", "2", "1", "MAT", "A1", "1A"}});
    }

    // Members are built in declaration order, so m_temp must come before the paths that are
    // derived from its path().
    TempFolder m_temp;
    fs::path m_exchange = m_temp.path() / "atemp";
    fs::path m_docs = m_temp.path() / "delphos";
    fs::path m_chosen = m_docs / "horario.xml";
};

using Where = std::tuple<std::string, std::string, std::size_t>;

// Reduces each finding to its kind name, table and row position, so the expected order can be
// compared without the message texts.
std::vector<Where> whereOf(const std::vector<Finding>& findings)
{
    std::vector<Where> where;
    for (const Finding& f : findings)
        where.emplace_back(findingKindName(f.kind), f.table, f.position);
    return where;
}

TEST_F(ImportFindings, EachRowThatMatchesNothingIsToldOncePerCode)
{
    const ImportSummary summary = runImport(m_chosen, m_exchange);
    // The chosen document holds none of the sections the result could be checked against: it says so first.
    const std::vector<Where> expected = {
        {"documento_sin_secciones", "", 0},
        {"profesor_sin_clases", "PROFT", 2},
        {"profesor_repetido", "PROFT", 3},
        {"profesor_desconocido", "SOLUC", 2},
        {"materia_desconocida", "SOLUC", 3},
        {"tramo_desconocido", "SOLUC", 3},
        {"aula_desconocida", "SOLUC", 3},
        {"grupo_desconocido", "SOLUC", 3},
        {"asignacion_desconocida", "SOLUC", 3},
        {"filas_sin_colocar", "SOLUC", 4},
        {"asignacion_desconocida", "SOLUC", 5},
    };
    // ASSERT rather than EXPECT because `says` indexes findings by position, and a shorter list
    // would be read out of range.
    ASSERT_EQ(whereOf(summary.findings), expected) << findingsText(summary.findings);
    const auto says = [&](std::size_t i, std::string_view text) {
        EXPECT_NE(summary.findings[i].message.find(text), std::string::npos) << summary.findings[i].message;
    };
    says(1, "el profesor 'P2' (X_EMPLEADO 'E2') no tiene clases colocadas");
    says(2, "ABREV 'P1' repite el de la fila 1: las dos secciones de profesor llevarán las mismas 3 actividades");
    says(3, "fila 2: el profesor 'ZZ' de 2 filas no está en PROFT");
    // Told once for both rows, though the second teacher P1 walks them again.
    says(4, "fila 3 y 1 más: la asignatura 'XXX' no está en ASIGNOMT: X_ACTIVIDAD será 'G439'");
    // DIASHORAST holds only L1 and L2, so row 3's day 1 with hour 5 finds no slot.
    says(5, "DIA '1' y HORA 5 no tienen tramo 'L5' en DIASHORAST");
    says(6, "el aula 'A9' no está en AULAT: X_DEPCENTRO quedará vacío");
    says(7, "el grupo '9Z' no está en GRUPOST: X_UNIDAD quedará vacío");
    // Index 8, the assignment of row 3, is checked only by kind and position above.
    says(9, "fila 4: 1 fila tiene DIA 0");
    // Row 5 is told apart from row 3 because its subject and group pair differs, even though its
    // subject was already told.
    says(10, "la asignatura 'XXX' con el grupo '1A' no está en ASIGT");
}

TEST_F(ImportFindings, SimulationWritesNothingAndTellsTheSame)
{
    // Takes the path and content of every file in both folders. The list is sorted because
    // directory_iterator gives no fixed order.
    const auto before = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const fs::path& folder : {m_exchange, m_docs})
            for (const auto& entry : fs::directory_iterator(folder))
                files.emplace_back(entry.path().string(), readFile(entry.path()));
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto snapshot = before();
    const ImportSummary simulated = simulateImport(m_chosen, m_exchange);
    // An equal snapshot means no file was added, removed or changed in either folder.
    EXPECT_EQ(before(), snapshot);
    EXPECT_EQ(simulated.resultPath, m_docs / "ResultadoAulixhorario.xml");

    // The real run after the simulation must report the same counts and the same findings text.
    const ImportSummary run = runImport(m_chosen, m_exchange);
    EXPECT_EQ(simulated.teachers, run.teachers);
    EXPECT_EQ(simulated.activities, run.activities);
    EXPECT_EQ(findingsText(simulated.findings), findingsText(run.findings));
}

TEST_F(ImportFindings, SimulationFailsAsTheRunDoes)
{
    // A document without SALIDAS must make the simulation throw.
    writeFile(m_chosen, "<?xml version=\"1.0\"?>\n<SERVICIO><OTRA/></SERVICIO>\n");
    EXPECT_THROW(simulateImport(m_chosen, m_exchange), Error);
    // The document is made valid again, so this second failure can only come from the missing
    // SOLUC table.
    fs::remove(m_exchange / "SOLUC.DBF");
    writeFile(m_chosen, "<?xml version=\"1.0\"?>\n<SERVICIO><SALIDAS/></SERVICIO>\n");
    EXPECT_THROW(simulateImport(m_chosen, m_exchange), Error);
    // Neither failed simulation may leave a result behind.
    EXPECT_FALSE(fs::exists(m_docs / "ResultadoAulixhorario.xml"));
}

} // namespace
