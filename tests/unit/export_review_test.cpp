// SPDX-License-Identifier: MIT
// Purpose: the review of an export: each kind of finding from a small document, and counts equal to the real run's.
#include "export/conversions.h"
#include "export/review.h"
#include "export_test_support.h"
#include "outcome/error.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace enlazio::testing {
namespace {

// Tests reviewExport and simulateExport, which report the findings an export would raise and the
// record counts it would write. reviewOf starts from baseSections, with one valid entry per
// section, and adds, removes or empties sections as a Case says. It then writes the document to
// documento.xml in the fixture folder, reads it back with readServiceSections and reviews it. One
// test checks each finding kind's table, position and message piece in order. Another runs the
// test documents both ways and requires equal counts and findings. A third points the simulation
// at a folder that does not exist. kData is the folder of export test documents.
const fs::path kData = fs::path(ENLAZIO_TEST_DATA_DIR) / "export";

using Entries = xmltest::Entries;
using xmltest::documentOf;

// One good entry per section, so that a case shows only what it adds.
std::map<std::string, Entries> baseSections()
{
    return {
        {"MATERIAS", {{"1001", "MAT1", "MAT1ESO", "Matemáticas"}}},
        {"PROFESORES", {{"2001", "01/09/2020", "Núñez, María", "NUÑE"}}},
        {"AULAS", {{"R1", "A1", "Aula 1", "A"}}},
        {"GRUPOS", {{"U001", "1ESA", "M", "ESO", "1º", "A"}}},
        {"ASIGNATURAS", {{"MAT1", "1ESA", "A1", "M", "ESO", "1º", "A", "240", "1001"}}},
        {"TRAMOS", {{"NOMBRE=L1", "CODIGO_DELPHOS=T1", "INICIO=08:00", "FIN=09:00", "NINUTOS=60"}}},
    };
}

// The kind is compared with findingKindName's text. Position 0 marks a finding about a whole
// section. Entry positions count the base entry as 1, so added entries start at 2.
struct Expected {
    std::string kind, table;
    std::size_t position;
    std::string says; // a piece of the message
};

// reviewOf applies add, then remove, then empty, so a section named both in add and in empty ends
// with no entries.
struct Case {
    const char* name;
    std::map<std::string, Entries> add;  // entries appended to the base sections
    std::vector<std::string> remove;     // sections left out of the document
    std::vector<std::string> empty;      // sections present without entries
    std::vector<Expected> expected;
};

class ExportReviewTest : public ExchangeFolderTest {
protected:
    // The document is rewritten at the same path on each call, so a case never sees another's
    // entries; binary mode writes documentOf's bytes unchanged.
    ExportReview reviewOf(const Case& c)
    {
        auto sections = baseSections();
        for (const auto& [seq, entries] : c.add)
            sections[seq].insert(sections[seq].end(), entries.begin(), entries.end());
        for (const auto& seq : c.remove)
            sections.erase(seq);
        for (const auto& seq : c.empty)
            sections[seq].clear();
        m_document = m_folder.path() / "documento.xml";
        std::ofstream(m_document, std::ios::binary) << documentOf(sections);
        return reviewExport(readServiceSections(m_document));
    }
    fs::path m_document;
};

TEST_F(ExportReviewTest, EachKindOfFinding)
{
    // An entry's findings come in the order given here: the three-value room R2 first lacks
    // EDIFICIO, then repeats ABREV A1. Cuts make keys collide: GARCIA and GARCÍA both become GARC,
    // MAT10 becomes MAT1, and 1ESAB becomes 1ESA. mat1 repeats MAT1 only up to case, while a
    // second exact MAT1 is not exported. In the minutes case, '90,5' at entry 2 stops the review,
    // so 'nada' at entry 3 raises nothing.
    const std::vector<Case> cases = {
        {"nothing to say", {}, {}, {}, {}},
        {"teachers cut to the same four characters",
         {{"PROFESORES", {{"2002", "01/09/2021", "García, Ana", "GARCIA"}, {"2003", "01/09/2021", "García, Luis", "GARCÍA"}}}},
         {}, {},
         {{"clave_repetida", "PROFT", 3, "'GARCÍA' queda en 'GARC' al cortarlo a 4 caracteres, como 'GARCIA' de la entrada 2"}}},
        {"the same room code twice, and a room known by its identifier",
         {{"AULAS", {{"R2", "A1", "Aula 1 bis"}, {"A1  X", "", "Sin código", "B"}}}},
         {}, {},
         {{"posicion_ausente", "AULAT", 2, "falta el de EDIFICIO, que quedará vacío o con su valor por omisión"},
          {"clave_repetida", "AULAT", 2, "tiene el mismo ABREV 'A1' que la entrada 1"},
          {"clave_repetida", "AULAT", 3, "su ABREV 'A1  X' queda en 'A1' al cortarlo a 4 caracteres, como 'A1'"}}},
        {"groups and subjects cut; subjects that differ only in case",
         {{"GRUPOS", {{"U002", "1ESAB", "M", "ESO", "1º", "B"}}},
          {"MATERIAS", {{"1002", "MAT10", "X", "Mates 10"}, {"1003", "mat1", "Y", "Mates bis"}, {"1004", "MAT1", "Z", "Otra"}}}},
         {}, {},
         {{"clave_repetida", "ASIGNOMT", 2, "tomarán siempre la entrada 1"},
          {"materia_repetida", "ASIGNOMT", 3, "repite, salvo mayúsculas y minúsculas, el 'MAT1' de la entrada 1"},
          {"materia_repetida", "ASIGNOMT", 4, "repite el de la entrada 1: no se exporta"},
          {"clave_repetida", "GRUPOST", 2, "'1ESAB' queda en '1ESA'"}}},
        {"entries with too few values, and positions missing",
         {{"PROFESORES", {{"2009"}, {"2010", "01/09/2021"}}}, {"ASIGNATURAS", {{}}}},
         {}, {},
         {{"entrada_omitida", "PROFT", 2, "tiene 1 valor y hacen falta al menos 2"},
          {"posicion_ausente", "PROFT", 3, "faltan los de NOMBRE y ABREV"},
          {"entrada_omitida", "ASIGT", 2, "tiene 0 valores"}}},
        {"characters that Windows-1252 lacks",
         {{"PROFESORES", {{"2004", "01/09/2021", "Őrs Tóth 中", "ORST"}}}},
         {}, {},
         {{"caracter_sustituido", "PROFT", 2, "valor 3: 'Őrs Tóth 中' se guardará como 'Ors Tóth ?'"}}},
        {"minutes that are no integer stop the export there",
         {{"ASIGNATURAS", {{"MAT1", "1ESA", "A1", "M", "ESO", "1º", "A", "90,5", "1001"},
                           {"MAT1", "1ESA", "A1", "M", "ESO", "1º", "A", "nada", "1001"}}}},
         {}, {},
         {{"minutos_no_enteros", "ASIGT", 2, "ASIGT con 1 registro (los de antes de esta entrada) y DIASHORAST sin tocar"}}},
        {"slots without a day letter, without a name, cut to the same DIHO",
         {{"TRAMOS", {{"NOMBRE=R1", "CODIGO_DELPHOS=T2"}, {"CODIGO_DELPHOS=T3"},
                      {"DIA=L1 mañana larga", "CODIGO_DELPHOS=T4"}, {"DIA=L1 mañana larga 2", "CODIGO_DELPHOS=T5"}}}},
         {}, {},
         {{"tramo_sin_dia", "DIASHORAST", 2, "'R1' no empieza por una letra de día (LMXJVSD): DIA será 'R'"},
          {"tramo_sin_nombre", "DIASHORAST", 3, "no tiene NOMBRE ni DIA"},
          {"clave_repetida", "DIASHORAST", 5, "queda en 'L1 mañana' al cortarlo a 10 caracteres"}}},
        {"sections absent or empty", {}, {"AULAS"}, {"GRUPOS"},
         {{"seccion_ausente", "AULAT", 0, "no tiene la sección AULAS: la tabla AULAT quedará vacía"},
          {"seccion_vacia", "GRUPOST", 0, "la sección GRUPOS del documento está vacía"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportReview review = reviewOf(c);
        // Kind, table and position are compared as whole lists, so an extra, missing or reordered
        // finding fails, and findingsText prints everything the review said. Messages are only
        // required to contain the expected piece.
        std::vector<std::tuple<std::string, std::string, std::size_t>> got, want;
        for (const Finding& f : review.findings)
            got.emplace_back(findingKindName(f.kind), f.table, f.position);
        for (const Expected& e : c.expected)
            want.emplace_back(e.kind, e.table, e.position);
        ASSERT_EQ(got, want) << findingsText(review.findings);
        // This runs only after the lists matched, so review.findings has exactly as many entries
        // as c.expected and indexing by i stays in range.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NE(review.findings[i].message.find(c.expected[i].says), std::string::npos)
                << review.findings[i].message;
    }
}

// The review's counts are what the run writes, on every document the export tests use.
TEST_F(ExportReviewTest, CountsAndFindingsAreTheRunsOwn)
{
    for (const char* name : {"edge_cases.xml", "acentos_utf8.xml", "acentos_latin1.xml", "mitad.xml", "mitad_correcto.xml"}) {
        SCOPED_TRACE(name);
        const fs::path document = kData / name;
        // The simulation runs first on the folder, before runExport rebuilds its tables.
        const ExportSummary simulated = simulateExport(document, m_exchange);
        ExportSummary run;
        try {
            // runExport throws on a document whose minutes are no integer. The simulation must
            // then end on minutos_no_enteros, and each of its five counts must equal the records
            // in the table the stopped run left.
            run = runExport(document, m_exchange);
        } catch (const Error&) {
            // The run stopped where the review said it would: the tables it rebuilt have the counts.
            ASSERT_FALSE(simulated.findings.empty());
            EXPECT_EQ(findingKindName(simulated.findings.back().kind), "minutos_no_enteros");
            ASSERT_EQ(simulated.counts.size(), 5u);
            for (std::size_t i = 0; i < simulated.counts.size(); ++i)
                EXPECT_EQ(readRows(m_exchange, simulated.counts[i].table, {}).size(), simulated.counts[i].records)
                    << simulated.counts[i].table;
            continue;
        }
        // After a full run, tables are compared in order by name and record count, and findings as
        // printed text, so messages must match word for word.
        ASSERT_EQ(run.counts.size(), simulated.counts.size());
        for (std::size_t i = 0; i < run.counts.size(); ++i) {
            EXPECT_EQ(run.counts[i].table, simulated.counts[i].table);
            EXPECT_EQ(run.counts[i].records, simulated.counts[i].records) << run.counts[i].table;
        }
        EXPECT_EQ(findingsText(run.findings), findingsText(simulated.findings));
    }
}

TEST_F(ExportReviewTest, SimulationTellsWhatStopsItInTheExchangeFolder)
{
    // The exchange folder is a path that does not exist. The simulation returns instead of
    // throwing and reports carpeta_ausente as its last finding.
    const ExportSummary missing = simulateExport(kData / "mitad_correcto.xml", m_folder.path() / "no-existe");
    ASSERT_FALSE(missing.findings.empty());
    EXPECT_EQ(findingKindName(missing.findings.back().kind), "carpeta_ausente");
}

} // namespace
} // namespace enlazio::testing
