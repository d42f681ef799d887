// SPDX-License-Identifier: MIT
// Purpose: the import's result checked against the chosen document when the service and the tables have drifted apart.
#include "export/conversions.h"
#include "import/drift_check.h"
#include "import/result_document.h"
#include "import_fixture.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

namespace {

using namespace import_test;
using namespace enlazio;

using Sections = std::map<std::string, xmltest::Entries>;

// The school as the tables were exported from it.
Sections exportedSchool()
{
    return {
        {"MATERIAS", {{"G101", "MAT", "MATL", "Matemáticas"}, {"G102", "LEN", "LENL", "Lengua"}}},
        {"PROFESORES", {{"E1", "F1", "Ana", "P1"}, {"E2", "F2", "Luis", "P2"}}},
        {"AULAS", {{"R001", "A1", "Aula 1", "B"}, {"R002", "A2", "Aula 2", "B"}}},
        {"GRUPOS", {{"U1A", "1A", "M", "ESO", "1", "A"}, {"U1B", "1B", "M", "ESO", "1", "B"}}},
        {"ASIGNATURAS",
         {{"MAT", "1A", "A1", "M", "ESO", "1", "A", "60", "G101"}, {"LEN", "1B", "A2", "M", "ESO", "1", "B", "60", "G102"}}},
        {"TRAMOS", {{"CODIGO_DELPHOS=T11", "NOMBRE=L1"}, {"CODIGO_DELPHOS=T12", "NOMBRE=L2"}}},
    };
}

struct Expected {
    std::string kind, table;
    std::size_t position;
    std::vector<std::string> says; // pieces of the message
};

struct DriftCase {
    const char* name;
    std::function<void(Sections&)> drift; // what the service changed since the export
    std::vector<Expected> findings;       // the check's, before the import's own
};
void PrintTo(const DriftCase& c, std::ostream* out) { *out << c.name; }

void removeEntry(Sections& sections, const std::string& seq, std::size_t entry)
{
    auto& entries = sections[seq];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(entry));
}

const DriftCase kCases[] = {
    {"sin_cambios", [](Sections&) {}, {}},
    {"profesor_sustituido",
     [](Sections& s) { s["PROFESORES"][0] = {"E9", "F9", "Eva", "P1"}; },
     {{"profesor_cambiado", "PROFT", 1,
       {"el profesor 'P1' es X_EMPLEADO 'E1' con F_TOMAPOS 'F1' en las tablas",
        "X_EMPLEADO 'E9' con F_TOMAPOS 'F9' en el documento", "lo lleva la sección EMPLEADO_1, con 2 actividades"}}}},
    {"profesor_que_se_fue",
     [](Sections& s) { removeEntry(s, "PROFESORES", 1); },
     {{"empleado_desconocido", "PROFT", 2,
       {"X_EMPLEADO 'E2' (profesor 'P2') no está en PROFESORES del documento", "EMPLEADO_2, con 2 actividades"}}}},
    {"grupo_renumerado",
     [](Sections& s) { s["GRUPOS"][0][0] = "U7A"; },
     {{"codigo_cambiado", "GRUPOST", 1,
       {"el grupo '1A' da X_UNIDAD 'U1A' en las tablas y 'U7A' en el documento",
        "lo llevan 2 actividades de 2 secciones de profesor, la primera EMPLEADO_1"}}}},
    {"materia_con_otro_codigo",
     [](Sections& s) {
         s["MATERIAS"][0][0] = "G901";
         s["ASIGNATURAS"][0][8] = "G901";
     },
     {{"codigo_cambiado", "ASIGNOMT", 1, {"la asignatura 'MAT' da X_ACTIVIDAD 'G101' en las tablas y 'G901'"}},
      {"codigo_cambiado", "ASIGT", 1,
       {"la asignatura 'MAT' con el grupo '1A' da X_MATERIAOMC 'G101' en las tablas y 'G901'"}}}},
    {"aula_retirada",
     [](Sections& s) { removeEntry(s, "AULAS", 0); },
     {{"identificador_desconocido", "AULAT", 1,
       {"X_DEPCENTRO 'R001' (el aula 'A1') no está en AULAS del documento",
        "lo llevan 2 actividades de 2 secciones de profesor, la primera EMPLEADO_1"}}}},
    // A room without a code is known by its identifier, in the document as in the tables.
    {"aula_sin_codigo",
     [](Sections& s) { s["AULAS"][0] = {"A1", "", "Aula 1", "B"}; },
     {{"codigo_cambiado", "AULAT", 1,
       {"el aula 'A1' da X_DEPCENTRO 'R001' en las tablas y 'A1' en el documento"}}}},
    {"tramos_redefinidos",
     [](Sections& s) {
         s["TRAMOS"][0][0] = "CODIGO_DELPHOS=T91";
         removeEntry(s, "TRAMOS", 1);
     },
     {{"codigo_cambiado", "DIASHORAST", 1, {"el tramo 'L1' da X_TRAMO 'T11' en las tablas y 'T91' en el documento"}},
      {"identificador_desconocido", "DIASHORAST", 2, {"X_TRAMO 'T12' (el tramo 'L2') no está en TRAMOS"}}}},
    // A section the document lacks says nothing: the teacher who left is not told.
    {"sin_profesores",
     [](Sections& s) {
         s.erase("PROFESORES");
         removeEntry(s, "AULAS", 0);
     },
     {{"identificador_desconocido", "AULAT", 1, {"'R001'"}}}},
    {"sin_secciones",
     [](Sections& s) { s.clear(); },
     {{"documento_sin_secciones", "", 0, {"no se comprueban"}}}},
    // The export would stop on these minutes: nothing is checked, and the result is written.
    {"minutos_ilegibles",
     [](Sections& s) {
         s["ASIGNATURAS"][1][7] = "abc";
         removeEntry(s, "AULAS", 0);
     },
     {{"secciones_ilegibles", "", 0, {"'abc' no es un valor entero válido", "no se comprueban"}}}},
};

// Every field of each finding, one line each, to compare two checks whole.
std::string described(const std::vector<Finding>& findings)
{
    std::string out;
    for (const Finding& f : findings)
        out += std::string(findingKindName(f.kind)) + "|" + std::string(f.table) + "|" + std::to_string(f.position) + "|" + f.message + "\n";
    return out;
}

class ImportDrift : public ::testing::TestWithParam<DriftCase> {
protected:
    void SetUp() override
    {
        fs::create_directories(m_exchange);
        fs::create_directories(m_docs);
        // The tables a real export of the school wrote, and a timetable on them.
        writeFile(m_docs / "exportado.xml", xmltest::documentOf(exportedSchool()));
        exportConversions(readServiceSections(m_docs / "exportado.xml"), m_exchange);
        writeTable(m_exchange, "SOLUC", solucLayout(SolucKind::Numeric), kSolucColumns,
                   {{"P1", "1", "1", "MAT", "A1", "1A"},
                    {"P1", "1", "2", "LEN", "A2", "1B"},
                    {"P2", "1", "1", "LEN", "A2", "1B"},
                    {"P2", "1", "2", "MAT", "A1", "1A"}});
        Sections now = exportedSchool();
        GetParam().drift(now);
        writeFile(m_chosen, xmltest::documentOf(now));
    }

    TempFolder m_temp;
    fs::path m_exchange = m_temp.path() / "atemp";
    fs::path m_docs = m_temp.path() / "delphos";
    fs::path m_chosen = m_docs / "horario.xml";
    fs::path m_result = m_docs / "ResultadoAulixhorario.xml";
};

TEST_P(ImportDrift, IsToldFirstAndLeavesTheResultAsItWas)
{
    ImportOptions unchecked;
    unchecked.checkAgainstDocument = false;
    const ImportSummary without = runImport(m_chosen, m_exchange, unchecked);
    const std::string resultWithout = readFile(m_result);
    ASSERT_TRUE(std::none_of(without.findings.begin(), without.findings.end(), isDriftFinding));

    const ImportSummary summary = runImport(m_chosen, m_exchange);
    EXPECT_EQ(readFile(m_result), resultWithout);
    EXPECT_FALSE(summary.refused);

    const std::vector<Expected>& expected = GetParam().findings;
    ASSERT_EQ(summary.findings.size(), expected.size() + without.findings.size()) << findingsText(summary.findings);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Finding& f = summary.findings[i];
        EXPECT_EQ(std::tuple(std::string(findingKindName(f.kind)), std::string(f.table), f.position),
                  std::tie(expected[i].kind, expected[i].table, expected[i].position))
            << f.message;
        for (const std::string& piece : expected[i].says)
            EXPECT_NE(f.message.find(piece), std::string::npos) << f.message << "\nlacks: " << piece;
    }
    // The import's own findings follow, as they were.
    for (std::size_t i = 0; i < without.findings.size(); ++i)
        EXPECT_EQ(summary.findings[expected.size() + i].message, without.findings[i].message);

    // The simulation tells the same.
    const ImportSummary simulated = simulateImport(m_chosen, m_exchange);
    EXPECT_EQ(findingsText(simulated.findings), findingsText(summary.findings));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportDrift, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The import's load keeps only the values the check reads: the findings are those of a load
// that keeps them all.
TEST_P(ImportDrift, ReadingOnlyTheValuesItComparesChangesNoFinding)
{
    CollectedSections whole, lean;
    lean.kept = valuesTheCheckReads();
    ServiceDocument::loadWithoutOutputPart(m_chosen, {}, &whole);
    ServiceDocument::loadWithoutOutputPart(m_chosen, {}, &lean);
    ImportTables tables;
    const ResultPlan plan = planResult(tables, m_exchange);
    const std::string expected = described(checkAgainstDocument(plan, whole));
    EXPECT_EQ(described(checkAgainstDocument(plan, lean)), expected);
    EXPECT_EQ(expected.empty(), GetParam().findings.empty());
}

// The import hands the sections' entries, block by block, to another thread that images them
// while the load goes on: the findings are those of the sections read whole, with the real
// entries behind more than two blocks of others, and with the assignments given in two sections.
TEST_P(ImportDrift, SectionsHandedOffWhileLoadingFindTheSame)
{
    Sections now = exportedSchool();
    GetParam().drift(now);
    if (now.count("ASIGNATURAS") == 0)
        GTEST_SKIP() << "no assignments to hand off";
    for (const char* seq : {"ASIGNATURAS", "PROFESORES"}) {
        if (now.count(seq) == 0)
            continue;
        xmltest::Entries others;
        for (int i = 0; i < 5000; ++i) {
            const std::string n = std::to_string(i);
            others.push_back(std::string(seq) == "PROFESORES"
                                 ? std::vector<std::string>{"EF" + n, "F", "Otro", "PF" + n}
                                 : std::vector<std::string>{"F" + n, "9Z", "A1", "M", "ESO", "1", "A", "60", "G5" + n});
        }
        others.back()[0] = "ULTIMO";
        now[seq].insert(now[seq].begin(), others.begin(), others.end());
    }
    const std::string document = xmltest::documentOf(now);
    const std::size_t last = document.find("</listasal>", document.find("<salida>ULTIMO</salida><salida>9Z"));
    ASSERT_NE(last, std::string::npos);
    const std::string twice = document.substr(0, last + 11) + "\n</listasal>\n<listasal seq=\"ASIGNATURAS\">"
        + document.substr(last + 11);

    ImportTables tables;
    const ResultPlan plan = planResult(tables, m_exchange);
    const std::pair<const char*, const std::string*> layouts[] = {{"in one section", &document},
                                                                   {"in two sections", &twice}};
    for (const auto& [layout, text] : layouts) {
        SCOPED_TRACE(layout);
        writeFile(m_chosen, *text);
        CollectedSections whole, handed;
        whole.kept = handed.kept = valuesTheCheckReads();
        ServiceDocument::loadWithoutOutputPart(m_chosen, {}, &whole);
        ChosenDocumentImage image;
        handed.handOff = &image;
        std::thread imaging([&] { image.imageWhileLoading(); });
        ServiceDocument::loadWithoutOutputPart(m_chosen, {}, &handed);
        image.loadEnded();
        imaging.join();

        ASSERT_EQ(whole.sections[Table::Assignments].entryCount(), now["ASIGNATURAS"].size());
        EXPECT_EQ(handed.sections[Table::Assignments].entryCount(), 0u); // all of it went to the other thread
        EXPECT_TRUE(handed.sections[Table::Assignments].present());
        const std::string expected = described(checkAgainstDocument(plan, whole));
        EXPECT_EQ(described(image.check(plan, handed)), expected);
        EXPECT_EQ(expected.empty(), GetParam().findings.empty());
    }
}

// Strict: with a drift finding nothing is written, the older result stays and no temporary
// file is left; without one the result is written as always.
TEST_P(ImportDrift, StrictWritesNothingWhenTheDocumentDisagrees)
{
    writeFile(m_result, "older\n");
    ImportOptions strict;
    strict.strict = true;
    const ImportSummary summary = runImport(m_chosen, m_exchange, strict);
    const bool drifted = std::any_of(GetParam().findings.begin(), GetParam().findings.end(),
                                     [](const Expected& e) { return !e.table.empty(); });
    EXPECT_EQ(summary.refused, drifted);
    EXPECT_EQ(readFile(m_result) == "older\n", drifted);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(m_docs))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"ResultadoAulixhorario.xml", "exportado.xml", "horario.xml"}));
    EXPECT_EQ(simulateImport(m_chosen, m_exchange, strict).refused, drifted);
}

} // namespace
