// SPDX-License-Identifier: MIT
// Purpose: a result document read back in one streaming pass: what it holds, what is refused and why.
#include "import/earlier_result.h"

#include "export/conversions.h"
#include "import/result_document.h"
#include "outcome/error.h"
#include "platform/utf8_path.h"
#include "tests/unit/import_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace enlazio {
namespace {

namespace fs = std::filesystem;
using import_test::readFile;
using import_test::TempFolder;
using import_test::writeFile;

const fs::path kSamples = fs::path(ENLAZIO_SOURCE_DIR) / "samples";

// What a read gives, in words: the centre and year, then each section with its activities.
std::string describe(const ResultActivities& r)
{
    std::string out = "centro '" + r.centre + "' curso '" + r.year + "'\n";
    for (const ResultActivities::Section& s : r.sections) {
        // Each section's employee and takingOffice are indexes into r.texts, and at() throws on a
        // bad index, so a broken index fails the case instead of reading past the table.
        out += r.texts.at(s.employee) + " " + r.texts.at(s.takingOffice) + ":";
        // A section's activities are one run of r.activities, from firstActivity for activityCount
        // entries. In the first case E1 has two activities and E2 has none, so E2's line ends at
        // its colon.
        for (std::size_t a = s.firstActivity; a < s.firstActivity + s.activityCount; ++a) {
            out += " [";
            // There are six values per activity, and each slot is fixed by its name rather than by
            // where it appears in the document. ValuesByTheirNames writes X_TRAMO before
            // X_ACTIVIDAD yet reads back as "[  Gé1 ||T<1>|||]". An empty value shows as two
            // adjacent bars.
            for (std::size_t k = 0; k < 6; ++k)
                out += (k == 0 ? "" : "|") + r.texts.at(r.activities.at(a).value[k]);
            out += "]";
        }
        out += "\n";
    }
    return out;
}

// An empty text gives a self-closing element. X_UNIDAD is always written as `<salida
// dato="X_UNIDAD"/>`, so the reader is tested on that form of an empty value too.
std::string value(std::string_view dato, std::string_view text)
{
    return text.empty() ? "<salida dato=\"" + std::string(dato) + "\"/>"
                        : "<salida dato=\"" + std::string(dato) + "\">" + std::string(text) + "</salida>";
}

// This is the status block a SALIDAS needs in order to count as a result. NoStatus is refused for
// lacking it, and AnOutputPartWithoutStatusIsPassedOver skips the SALIDAS that lacks it.
const std::string kStatus = "<ERROR>" + value("CN_ERROR", "0") + value("TE_ERROR", "Servicio finalizado Correctamente")
    + "</ERROR>";

// Department D1, an empty unit and subject M1 are fixed. Only the activity, day and slot vary
// between calls, and an empty day or slot yields a self-closing element.
std::string activity(int n, std::string_view a, std::string_view day, std::string_view slot)
{
    return "<listasal seq=\"ACTIVIDAD_" + std::to_string(n) + "\">" + value("X_ACTIVIDAD", a)
        + value("N_DIASEMANA", day) + value("X_TRAMO", slot) + value("X_DEPCENTRO", "D1") + value("X_UNIDAD", "")
        + value("X_MATERIAOMC", "M1") + "</listasal>";
}

// The activities are nested inside the EMPLEADO listasal after F_TOMAPOS, so they belong to this
// teacher's section. F_TOMAPOS is always 2020, which is the second word of each described section.
std::string teacher(int n, std::string_view employee, const std::string& activities)
{
    return "<listasal seq=\"EMPLEADO_" + std::to_string(n) + "\">" + value("X_EMPLEADO", employee)
        + value("F_TOMAPOS", "2020") + activities + "</listasal>";
}

// X_CENTRO carries a leading space and a trailing newline, yet every successful case expects
// centro '99009901'. So the centre is trimmed, while activity texts keep their blanks ("  Gé1 " in
// ValuesByTheirNames).
const std::string kInputs = "<ENTRADAS><entrada dato=\"D_CENTRO\">IES</entrada><entrada dato=\"X_CENTRO\"> 99009901\n"
                            "</entrada><entrada dato=\"C_ANNO\">2024</entrada></ENTRADAS>";

// This builds the document without an XML declaration, for cases that must put a DOCTYPE before
// the root.
std::string root(const std::string& outputParts)
{
    return "<SERVICIO modulo=\"HORARIOS\">" + kInputs + outputParts + "</SERVICIO>\n";
}

// This adds the ISO-8859-1 declaration that the import's own result carries.
std::string result(const std::string& outputParts)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + root(outputParts);
}

// Each case holds one document, its bytes written to a file as they are.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::string expected; // describe(), or part of the error's text
    // Empty means the read must succeed and match expected exactly. Otherwise the read must throw
    // this code, and expected need only appear within the message.
    std::optional<ErrorCode> error;
};

const std::vector<ReadCase>& readCases()
{
    // Static, so the cases, including a text over ten million bytes, are built once and the
    // returned reference stays valid.
    static const std::vector<ReadCase> cases = {
        {"AsTheImportWritesIt",
         result("<SALIDAS>" + kStatus + teacher(1, "E1", activity(1, "G1", "1", "T1") + activity(2, "G439", "", ""))
                + teacher(2, "E2", "") + "</SALIDAS>"),
         "centro '99009901' curso '2024'\nE1 2020: [G1|1|T1|D1||M1] [G439|||D1||M1]\nE2 2020:\n", std::nullopt},
        {"NoTeacherIsStillAResult", result("<SALIDAS>" + kStatus + "</SALIDAS>"), "centro '99009901' curso '2024'\n",
         std::nullopt},
        // Values by their names, the first of a name counting; texts as the document holds
        // them, references and CDATA read, blanks kept.
        {"ValuesByTheirNames",
         result("<SALIDAS>" + kStatus
                + "<listasal seq=\"EMPLEADO_1\"><salida dato=\"F_TOMAPOS\">2020</salida><salida dato=\"X_EMPLEADO\">"
                  "E&amp;1</salida><listasal seq=\"ACTIVIDAD_1\"><salida dato=\"X_TRAMO\">T<![CDATA[<1>]]></salida>"
                  "<salida dato=\"OTRO\">x</salida><salida dato=\"X_ACTIVIDAD\">  G&#233;1 </salida>"
                  "<salida dato=\"X_ACTIVIDAD\">G2</salida><salida>sin nombre</salida></listasal>"
                  "<listasal seq=\"OTRA\"><salida dato=\"X_ACTIVIDAD\">no</salida></listasal></listasal></SALIDAS>"),
         "centro '99009901' curso '2024'\nE&1 2020: [  Gé1 ||T<1>|||]\n", std::nullopt},
        // The import appends to the first SALIDAS under the root, after whatever it held.
        {"TheFirstOfTwoOutputParts",
         result("<SALIDAS><listasal seq=\"MATERIAS\"><listasal>" + value("X_MATERIAOMC", "G1") + "</listasal></listasal>"
                + kStatus + teacher(1, "E1", activity(1, "G1", "1", "T1")) + "</SALIDAS><SALIDAS/>"),
         "centro '99009901' curso '2024'\nE1 2020: [G1|1|T1|D1||M1]\n", std::nullopt},
        {"AnOutputPartWithoutStatusIsPassedOver",
         result("<SALIDAS>" + teacher(1, "E9", activity(1, "G9", "9", "T9")) + "</SALIDAS><SALIDAS>" + kStatus
                + teacher(1, "E1", "") + "</SALIDAS>"),
         "centro '99009901' curso '2024'\nE1 2020:\n", std::nullopt},
        {"ElementsInANamespaceAreNotTheResults",
         result("<SALIDAS>" + kStatus + "<listasal xmlns=\"urn:otro\" seq=\"EMPLEADO_1\"/>" + teacher(2, "E2", "")
                + "</SALIDAS>"),
         "centro '99009901' curso '2024'\nE2 2020:\n", std::nullopt},
        {"Windows1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><SERVICIO><SALIDAS>" + kStatus
             + teacher(1, "E\x80", "") + "</SALIDAS></SERVICIO>",
         "centro '' curso ''\nE€ 2020:\n", std::nullopt},

        {"Truncated",
         "<?xml version=\"1.0\"?>\n<SERVICIO>" + kInputs + "<SALIDAS>" + kStatus + "\n<listasal seq=\"EMPLEADO_1\">",
         "no es un XML bien formado (línea 4)", ErrorCode::XmlParse},
        {"EmptyFile", "", "el archivo está vacío", ErrorCode::XmlParse},
        {"AnotherRoot", "<OTRO><SALIDAS>" + kStatus + "</SALIDAS></OTRO>",
         "no es el resultado de una importación: su elemento raíz es <OTRO>, no <SERVICIO>", ErrorCode::XmlStructure},
        {"NoStatus", result("<SALIDAS>" + teacher(1, "E1", "") + "</SALIDAS>"),
         "no es el resultado de una importación: no tiene, bajo su raíz, un SALIDAS con el estado ERROR y su CN_ERROR",
         ErrorCode::XmlStructure},
        {"EntityExpansionBomb",
         "<!DOCTYPE SERVICIO [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
             + root("<SALIDAS>" + kStatus + teacher(1, "&c;", "") + "</SALIDAS>"),
         "(línea 1): declara la entidad \"a\", y un resultado no trae entidades: no se lee", ErrorCode::XmlParse},
        {"ParameterEntity", "<!DOCTYPE SERVICIO [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><SERVICIO/>",
         "declara la entidad \"p\"", ErrorCode::XmlParse},
        {"ReferenceToAnEntityOfAnExternalDtd",
         "<!DOCTYPE SERVICIO SYSTEM \"resultado.dtd\">\n"
             + root("<SALIDAS>" + kStatus + teacher(1, "&y;", "") + "</SALIDAS>"),
         "Entity 'y' not defined", ErrorCode::XmlParse},
        {"DeepNesting", result("<SALIDAS>" + kStatus + "</SALIDAS>" + [] {
             // This builds 300 nested elements after the SALIDAS, more than the 256 levels the
             // error names.
             std::string open, close;
             for (int i = 0; i < 300; ++i) {
                 open += "<a>";
                 close += "</a>";
             }
             return open + close;
         }()),
         "se anidan a más de 256 niveles", ErrorCode::XmlParse},
        {"ATextTooLong", result("<SALIDAS>" + kStatus + teacher(1, std::string(10'000'001, 'x'), "") + "</SALIDAS>"),
         "un texto del resultado pasa de 10000000 bytes", ErrorCode::XmlParse},
    };
    return cases;
}

// Every case is run in turn through one file. SCOPED_TRACE names the case in any failure.
TEST(EarlierResult, ReadsWhatAResultHoldsOrSaysWhyNot)
{
    TempFolder temp;
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        // The same file name serves every case, and writeFile replaces the previous case's bytes.
        const fs::path file = temp.path() / "ResultadoAulixcentro.xml";
        writeFile(file, c.bytes);
        try {
            const ResultActivities r = readEarlierResult(file);
            // A case meant to fail that reads anyway is reported here, with the error text it
            // should have given.
            EXPECT_FALSE(c.error) << "read, expected to fail with " << c.expected;
            EXPECT_EQ(describe(r), c.expected);
        } catch (const Error& e) {
            // An error in a case meant to succeed stops the test, so the later cases do not run.
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_EQ(e.code(), *c.error);
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            // Every refusal also names the file, in its UTF-8 form, so a message alone says which
            // document was refused.
            EXPECT_NE(std::string(e.what()).find(utf8Path(file)), std::string::npos) << e.what();
        }
    }
}

TEST(EarlierResult, NoFileOrAFolderCannotBeOpened)
{
    TempFolder temp;
    // The path of a missing file and the path of a folder both fail at opening, with the same code
    // and prefix, before any XML is read.
    for (const fs::path& path : {temp.path() / "no_existe.xml", temp.path()}) {
        try {
            (void)readEarlierResult(path);
            ADD_FAILURE() << utf8Path(path) << " read";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::FileNotFound);
            EXPECT_TRUE(std::string(e.what()).starts_with("No se puede abrir el documento \"" + utf8Path(path) + "\": "))
                << e.what();
        }
    }
}

TEST(EarlierResult, TheChosenServiceDocumentIsNoResult)
{
    // The sample is the service document the export reads. It is refused as structure, not as a
    // parse error, because it is well formed.
    try {
        (void)readEarlierResult(kSamples / "ies_fuente_nueva.xml");
        ADD_FAILURE() << "a service document read as a result";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::XmlStructure);
        EXPECT_NE(std::string(e.what()).find("no es el resultado de una importación"), std::string::npos) << e.what();
    }
}

// The sample school imported: its result read back is exactly what its plan writes; then one
// session placed on another day, and the next plan differs by that one class.
TEST(EarlierResult, AnImportReadBackMatchesItsPlanAndTellsAClassMoved)
{
    TempFolder temp;
    // The exchange folder has to exist before the export writes its tables into it.
    const fs::path exchange = temp.path() / "ATEMP";
    const fs::path document = temp.path() / "ies_fuente_nueva.xml";
    fs::create_directories(exchange);
    fs::copy_file(kSamples / "ies_fuente_nueva.xml", document);
    runExport(document, exchange);
    // The import reads the timetable's solution, SOLUC.DBF, which is copied from the samples next
    // to the exported tables.
    fs::copy_file(kSamples / "SOLUC.DBF", exchange / "SOLUC.DBF");
    // The summary gives the path of the result the import wrote and the counts of teachers and
    // activities it put there.
    const ImportSummary summary = runImport(document, exchange);

    const ResultActivities earlier = readEarlierResult(summary.resultPath);
    // Reading the result back gives one section per teacher and one entry per activity that the
    // import counted.
    EXPECT_EQ(earlier.sections.size(), summary.teachers);
    EXPECT_EQ(earlier.activities.size(), summary.activities);
    EXPECT_GT(earlier.activities.size(), 100u);
    EXPECT_EQ(earlier.centre, "99009901");
    EXPECT_EQ(earlier.year, "2024");
    // A match on centre and year gives no reason, while another year gives one, so a result from a
    // different year is never compared as if it were the same.
    EXPECT_EQ(whyNotComparable(earlier, "99009901", "2024"), std::nullopt);
    EXPECT_NE(whyNotComparable(earlier, "99009901", "2025"), std::nullopt);

    ImportTables tables;
    // The current activities are planned afresh from the unchanged exchange folder, so a
    // comparison with the earlier result must find nothing.
    const ResultActivities current = currentActivities(planResult(tables, exchange));
    const ResultComparison same = compareResults(earlier, current, utf8Path(summary.resultPath));
    EXPECT_FALSE(same.anyChange());
    EXPECT_EQ(same.added + same.removedCount + same.moved + same.teachersChanged, 0u);

    // SOLUC's first row: MAM teaches LEN1 in A11 to 1ESA on day 1 at hour 1; day 2 instead.
    std::string soluc = readFile(exchange / "SOLUC.DBF");
    // The assertion checks the bytes at this offset before changing them, so an altered SOLUC.DBF
    // fails here rather than having some other byte edited.
    const std::size_t firstRow = 225;
    ASSERT_EQ(soluc.substr(firstRow, 6), " MAM 1");
    // The last character of " MAM 1" is the day, per the note above, and it becomes '2'.
    soluc[firstRow + 5] = '2';
    writeFile(exchange / "SOLUC.DBF", soluc);
    // A fresh ImportTables is used for the second plan, so nothing is carried over from the first
    // one.
    ImportTables again;
    const ResultActivities moved = currentActivities(planResult(again, exchange));
    const ResultComparison one = compareResults(earlier, moved, utf8Path(summary.resultPath));
    // Moving one session changes one teacher and is counted as one move, neither an addition nor a
    // removal.
    EXPECT_EQ(one.teachersChanged, 1u);
    EXPECT_EQ(one.moved, 1u);
    EXPECT_EQ(one.added + one.removedCount + one.teachersNew + one.teachersGone, 0u);
    ASSERT_EQ(one.changes.size(), 1u);
    ASSERT_NE(one.changes[0].movedFrom, ResultComparison::kNone);
    // movedFrom indexes one.was, and its values index one.texts. The current activity indexes
    // moved.activities and moved.texts, so each side is read through its own text table.
    const ResultComparison::EarlierActivity& was = one.was.at(one.changes[0].movedFrom);
    // The moved session was on day 1 and is now on day 2, with the same activity value on both
    // sides.
    EXPECT_EQ(one.texts.at(was.value[1]), "1");
    EXPECT_EQ(moved.texts.at(moved.activities.at(one.changes[0].activity).value[1]), "2");
    EXPECT_EQ(moved.texts.at(moved.activities.at(one.changes[0].activity).value[0]),
              one.texts.at(was.value[0]));
}

} // namespace
} // namespace enlazio
