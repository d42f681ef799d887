// SPDX-License-Identifier: MIT
// Purpose: the run report's page: hostile text stays text, each activity once per view at its slot, marks, and a report that cannot be written.
#include "report/html_text.h"
#include "report/run_report.h"

#include "platform/utf8_path.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace enlazio {
namespace {

namespace fs = std::filesystem;

TEST(HtmlText, WhatComesFromOutsideStaysText)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a & \"b\" 'c' </td>", "a &amp; &quot;b&quot; &#39;c&#39; &lt;/td&gt;"},
        {"Mu\xC3\xB1oz", "Mu\xC3\xB1oz"},                             // UTF-8 passes as it is
        {std::string("x\0y\x1B\x7F", 5), "x\xE2\x90\x80y\xE2\x90\x9B\xE2\x90\xA1"}, // controls as their pictures
        {"tab\there\nline", "tab\there\nline"},
        {"abc\xE2\x80\xAE" "fed", "abc[U+202E]fed"},                   // a right-to-left override
        {"\xE2\x81\xA6x\xE2\x80\x8F", "[U+2066]x[U+200F]"},
        {"bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},                 // not UTF-8
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                       // an overlong '/'
        {"\xC2\x85", "\xEF\xBF\xBD"},                                   // a C1 control
    };
    for (const auto& c : cases)
        EXPECT_EQ(htmlText(c.in), c.out) << c.in;
}

// A page read back with libxml2's HTML parser, asked with XPath.
class ParsedPage {
public:
    explicit ParsedPage(const std::string& html)
        : m_doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                               HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET))
    {
        EXPECT_NE(m_doc, nullptr);
    }
    ~ParsedPage() { xmlFreeDoc(m_doc); }

    std::vector<std::string> all(const std::string& xpath) const
    {
        std::vector<std::string> values;
        xmlXPathContextPtr context = xmlXPathNewContext(m_doc);
        xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
        if (found != nullptr && found->nodesetval != nullptr)
            for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
                xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
                values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
                xmlFree(text);
            }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        return values;
    }
    std::string one(const std::string& xpath) const
    {
        const std::vector<std::string> values = all(xpath);
        EXPECT_EQ(values.size(), 1u) << xpath;
        return values.empty() ? "" : values.front();
    }

private:
    xmlDocPtr m_doc;
};

constexpr std::uint32_t N = Timetable::kNone;

// Two teachers, two days of two slots; a group SOLUC names that GRUPOST lacks, an activity
// without a room and one whose slot DIASHORAST lacks.
RunOutcome importWithTimetable()
{
    auto t = std::make_shared<Timetable>();
    t->school = "IES <Prueba>";
    t->teachers = {{"T1", "Uno, Ana", 0, 0}, {"T2", "Dos, Luis", 1, 0}};
    t->subjects = {{"S1", "Matem\xC3\xA1ticas", 0, 0}, {"S2", "Lengua", 1, 0}};
    t->groups = {{"G1", "ESO 1 A", 0, 0}, {"G9", "", Timetable::kNoRow, 5}};
    t->rooms = {{"R1", "Aula 1", 0, 0}};
    t->slots = {{"L1", "101", "1", "1", "08:00", "09:00"},
                {"M1", "102", "2", "1", "08:00", "09:00"},
                {"L2", "103", "1", "2", "09:00", "10:00"}};
    t->unknownSlots = {{"L9", "", Timetable::kNoRow, 7}};
    t->activities = {{0, 0, 0, 0, 0, N, 0, 1},  {0, 1, N, 0, 1, N, 0, 2}, {1, 0, 0, 1, 0, N, N, 5},
                     {1, 1, 0, 0, N, 0, 0, 7}, {1, 1, 0, 0, 2, N, 0, 8}};
    t->leftOut = {{3, "T1", "S1", "G1", "R1", "0", "0", FindingKind::RowsNotPlaced, "DIA 0"}};
    RunOutcome outcome;
    outcome.direction = RunDirection::Import;
    outcome.document = "centro.xml";
    outcome.result = "ResultadoAulixcentro.xml";
    outcome.counts = {{"EMPLEADO", 2}, {"ACTIVIDAD", 5}};
    outcome.findings = {{FindingKind::RowsNotPlaced, "SOLUC", 4, "fila 4: 1 fila tiene DIA 0"},
                        {FindingKind::GroupUnknown, "SOLUC", 6, "fila 6: el grupo 'G9' no est\xC3\xA1 en GRUPOST"},
                        {FindingKind::SlotUnknown, "SOLUC", 8, "fila 8: sin tramo 'L9'"},
                        {FindingKind::CodeChanged, "AULAT", 1, "fila 1: el aula 'R1' da otro"},
                        {FindingKind::TeacherChanged, "PROFT", 2, "fila 2: el profesor 'T2' ha cambiado"}};
    outcome.timetable = t;
    return outcome;
}

const ReportContext kContext{"enlazio-cli importar centro.xml", "ATEMP", "14/12/2026 10:00:00", 0, "ayuda.html"};

TEST(ReportPage, DrawsEachActivityOncePerViewAtItsSlot)
{
    const ParsedPage page(reportPage(importWithTimetable(), kContext));
    // Activity 1 has no room: the room view keeps it under "Sin aula", so every view has each once.
    for (const std::string view : {"profesor", "grupo", "aula"})
        for (const std::string a : {"0", "1", "2", "4"})
            EXPECT_EQ(page.all("//table[@data-vista='" + view + "']//p[@data-actividad='" + a + "']").size(), 1u)
                << view << " " << a;
    EXPECT_EQ(page.all("//table//p[@data-actividad='3']").size(), 0u);
    EXPECT_EQ(page.one("//section[@id='sin-casilla']//li/@data-actividad"), "3");
    // At the day and slot the result gives them: activity 1 on Tuesday's first slot, 4 on Monday's second.
    EXPECT_EQ(page.one("//table[@data-clave='T1']//td[p/@data-actividad='1']/@data-tramo"), "102");
    EXPECT_EQ(page.one("//table[@data-clave='T1']//td[p/@data-actividad='1']/@data-dia"), "2");
    EXPECT_EQ(page.one("//table[@data-clave='T2']//td[p/@data-actividad='4']/@data-tramo"), "103");
    EXPECT_EQ(page.all("//table[@data-vista='grupo' and @data-clave='G1']//td[@data-tramo='101']/p").size(), 1u);
    EXPECT_EQ(page.one("//table[@data-vista='aula' and @data-clave='']/caption"),
              "IES <Prueba> \xC2\xB7 Aula: Sin aula \xC2\xB7 14/12/2026 10:00:00");
    EXPECT_EQ(page.one("//dd[@data-recuento='ACTIVIDAD']"), "5");
    EXPECT_EQ(page.all("//nav[@id='indice']//a").size(), 2u + 2u + 2u);
    EXPECT_EQ(page.one("//table[@data-clave='T1']/thead/tr/th[2]"), "Lunes");
    // The index names what the cells give by code: teachers, groups and rooms by their grids'
    // links, a code the tables lack said so, and the subjects.
    EXPECT_EQ(page.all("//nav[@id='indice']//a"),
              (std::vector<std::string>{"T1 \xC2\xB7 Uno, Ana", "T2 \xC2\xB7 Dos, Luis", "G1 \xC2\xB7 ESO 1 A",
                                        "G9 (no est\xC3\xA1 en las tablas)", "R1 \xC2\xB7 Aula 1", "Sin aula"}));
    EXPECT_EQ(page.all("//nav[@id='indice']/dl/dt"), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(page.all("//nav[@id='indice']/dl/dd"), (std::vector<std::string>{"Matem\xC3\xA1ticas", "Lengua"}));
}

TEST(ReportPage, ManyGridsKeepTheirOrderAndEachItsActivities)
{
    // More grids than fit one piece of the page handed on, each with its own activity, in order.
    RunOutcome outcome = importWithTimetable();
    auto t = std::make_shared<Timetable>(*outcome.timetable);
    t->activities.clear();
    t->teachers.clear();
    for (std::uint32_t i = 0; i < 700; ++i) {
        t->teachers.push_back({"P" + std::to_string(i), "", i, 0});
        t->activities.push_back({i, i % 2, 0, 0, i % 3, N, 0, i});
    }
    outcome.timetable = t;
    outcome.findings.clear();
    const ParsedPage page(reportPage(outcome, kContext));
    const std::vector<std::string> keys = page.all("//table[@data-vista='profesor']/@data-clave");
    const std::vector<std::string> activities = page.all("//table[@data-vista='profesor']//td/p/@data-actividad");
    ASSERT_EQ(keys.size(), 700u);
    ASSERT_EQ(activities.size(), 700u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i], "P" + std::to_string(i));
        ASSERT_EQ(activities[i], std::to_string(i)); // teacher i's one activity in its own grid
    }
    EXPECT_EQ(page.all("//table[@data-vista='grupo']//td/p[@data-actividad]").size(), 700u);
}

TEST(ReportPage, FindingsComeFirstByKindAndTheActivitiesTheyTouchLinkToThem)
{
    const ParsedPage page(reportPage(importWithTimetable(), kContext));
    // The differences with the document first, then the rest in the outcome's order.
    EXPECT_EQ(page.all("//li[@class='aviso']/@data-tipo"),
              (std::vector<std::string>{"codigo_cambiado", "profesor_cambiado", "filas_sin_colocar",
                                        "grupo_desconocido", "tramo_desconocido"}));
    EXPECT_EQ(page.one("//li[@id='aviso-4']//a[@class='explicacion']/@href"), "ayuda.html#grupo_desconocido");
    const auto markOf = [&](const std::string& activity) {
        return page.all("//table[@data-vista='profesor']//p[@data-actividad='" + activity + "']/a/@href");
    };
    EXPECT_EQ(markOf("0"), (std::vector<std::string>{"#aviso-1"})); // its room's identifier changed
    EXPECT_EQ(markOf("1"), (std::vector<std::string>{}));
    EXPECT_EQ(markOf("2"), (std::vector<std::string>{"#aviso-1", "#aviso-2", "#aviso-4"})); // room, teacher, group
    EXPECT_EQ(markOf("4"), (std::vector<std::string>{"#aviso-1", "#aviso-2"}));
    EXPECT_EQ(page.all("//section[@id='sin-casilla']//a/@href"),
              (std::vector<std::string>{"#aviso-1", "#aviso-2", "#aviso-5"})); // and its slot is unknown
    EXPECT_EQ(page.all("//section[@id='fuera']//a/@href"), (std::vector<std::string>{"#aviso-3"}));
    EXPECT_EQ(page.all("//td/p[@class='marcada']").size(), 3u * 3u + 0u); // 0, 2 and 4 in each view
}

TEST(ReportPage, AGroupTheTablesLackIsMarkedByItsFinding)
{
    RunOutcome outcome = importWithTimetable();
    outcome.findings.erase(outcome.findings.begin() + 3, outcome.findings.end()); // no drift
    const ParsedPage page(reportPage(outcome, kContext));
    EXPECT_EQ(page.all("//table[@data-vista='grupo' and @data-clave='G9']//td/p/a/@href"),
              (std::vector<std::string>{"#aviso-2"}));
    EXPECT_EQ(page.all("//section[@id='sin-casilla']//a/@href"), (std::vector<std::string>{"#aviso-3"}));
    EXPECT_EQ(page.all("//table[@data-vista='profesor']//p[@data-actividad='0']/a").size(), 0u);
}

TEST(ReportPage, HostileNamesAreTextInTheParsedPage)
{
    RunOutcome outcome = importWithTimetable();
    auto t = std::make_shared<Timetable>(*outcome.timetable);
    t->teachers[0].name = "<script>window.x=1</script>\"'&</td>";
    t->subjects[0].code = "<b>";
    t->slots[0].code = "101\" onmouseover=\"x"; // a value that cannot go bare
    outcome.timetable = t;
    outcome.document = "<img src=x onerror=alert(1)>.xml";
    const std::string html = reportPage(outcome, kContext);
    const ParsedPage page(html);
    EXPECT_EQ(page.all("//script").size(), 0u);
    EXPECT_EQ(page.all("//img").size(), 0u);
    EXPECT_EQ(page.all("//b").size(), 0u);
    EXPECT_EQ(page.all("//td[@data-tramo='101\" onmouseover=\"x']").size(), 5u); // each grid's cell at that slot
    EXPECT_EQ(page.all("//*[@onmouseover]").size(), 0u);
    EXPECT_EQ(page.one("//nav//a[@href='#profesor-0']"), "T1 \xC2\xB7 <script>window.x=1</script>\"'&</td>");
    EXPECT_EQ(page.all("//table[@data-vista='profesor']//p[@data-actividad='0']")[0].substr(0, 3), "<b>");
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WriteReport, AReportThatCannotBeWrittenIsAFindingAndLeavesWhatWasThere)
{
    const testutil::TempFolder folder;
    const fs::path document = folder.path() / "centro.xml";
    std::ofstream(document) << "<SERVICIO/>";
    RunOutcome outcome = importWithTimetable();
    outcome.document = utf8Path(document);
    outcome.result = utf8Path(folder.path() / "ResultadoAulixcentro.xml");
    std::ofstream(folder.path() / "ResultadoAulixcentro.xml") << "resultado";
    fs::create_directory(folder.path() / "carpeta.html");
    const struct {
        fs::path target;
        std::string why;
    } cases[] = {
        {folder.path() / "carpeta.html", ""},                  // a folder has the name
        {folder.path() / "no-existe" / "informe.html", ""},    // its folder is missing
        {document, "que el informe no sustituye"},              // the chosen document
        {folder.path() / "ResultadoAulixcentro.xml", "que el informe no sustituye"},
    };
    for (const auto& c : cases) {
        const std::optional<Finding> unwritten = writeReport(c.target, outcome, kContext);
        ASSERT_TRUE(unwritten) << c.target;
        EXPECT_EQ(unwritten->kind, FindingKind::ReportUnwritten);
        EXPECT_NE(unwritten->message.find(utf8Path(c.target)), std::string::npos) << unwritten->message;
        EXPECT_NE(unwritten->message.find(c.why), std::string::npos) << unwritten->message;
    }
    EXPECT_EQ(readFile(document), "<SERVICIO/>");
    EXPECT_EQ(readFile(folder.path() / "ResultadoAulixcentro.xml"), "resultado");
    EXPECT_TRUE(fs::is_directory(folder.path() / "carpeta.html"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3); // no work file left

    // Written, it replaces an older report whole.
    const fs::path report = folder.path() / "informe.html";
    std::ofstream(report) << "antiguo";
    EXPECT_FALSE(writeReport(report, outcome, kContext));
    EXPECT_EQ(readFile(report), reportPage(outcome, kContext));
}

} // namespace
} // namespace enlazio
