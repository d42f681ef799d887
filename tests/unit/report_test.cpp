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
    // Each case pairs an input with the exact escaped text expected; the input with a NUL is built
    // with an explicit length of 5, because a plain literal would stop at the NUL. The cases
    // expect markup characters as entities, tab and newline unchanged, other controls as their
    // pictures, direction controls spelled out in brackets, and bytes that are not valid UTF-8 as
    // replacement characters.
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
    // The input is streamed on failure so the failing case can be told apart from the others.
    for (const auto& c : cases)
        EXPECT_EQ(htmlText(c.in), c.out) << c.in;
}

// A page read back with libxml2's HTML parser, asked with XPath.
class ParsedPage {
public:
    // Parses with libxml2's HTML reader, forcing UTF-8 so the bytes under test are read as UTF-8.
    // The flags silence parser errors and warnings and forbid network access, so a page with
    // broken markup still yields a tree to query.
    explicit ParsedPage(const std::string& html)
        : m_doc(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                               HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET))
    {
        // A failed parse is recorded as a test failure, but the object is still built and the test
        // goes on.
        EXPECT_NE(m_doc, nullptr);
    }
    // The object owns the parsed document and frees it when it goes out of scope.
    ~ParsedPage() { xmlFreeDoc(m_doc); }

    // Returns the text content of every node the expression selects, in document order; for an
    // attribute step such as @data-tramo that is the attribute's value. An expression that selects
    // nothing, or fails to evaluate, gives an empty vector.
    std::vector<std::string> all(const std::string& xpath) const
    {
        std::vector<std::string> values;
        // A fresh XPath context is built for each query and released before returning, so all()
        // keeps no state between calls.
        xmlXPathContextPtr context = xmlXPathNewContext(m_doc);
        xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
        // A failed evaluation yields a null object, and a result that is not a node set has no
        // node list, so both cases fall through to an empty result.
        if (found != nullptr && found->nodesetval != nullptr)
            for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
                // xmlNodeGetContent hands back a newly allocated string; it is copied into the
                // vector and then released with xmlFree.
                xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
                // A node with no content is recorded as an empty string, so the vector keeps one
                // entry per matched node.
                values.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
                xmlFree(text);
            }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        return values;
    }
    // Expects exactly one match and fails the test otherwise, but still returns the first value or
    // an empty string so the remaining checks can run.
    std::string one(const std::string& xpath) const
    {
        const std::vector<std::string> values = all(xpath);
        EXPECT_EQ(values.size(), 1u) << xpath;
        return values.empty() ? "" : values.front();
    }

private:
    // The parsed tree, or null when parsing failed; all() and one() only read it.
    xmlDocPtr m_doc;
};

// Short alias for Timetable::kNone, used in the activity rows below where a field has no entry.
constexpr std::uint32_t N = Timetable::kNone;

// Two teachers, two days of two slots; a group SOLUC names that GRUPOST lacks, an activity
// without a room and one whose slot DIASHORAST lacks.
RunOutcome importWithTimetable()
{
    // The tests below show how the activity fields are read. The first field picks the teacher,
    // the third the room and the fifth the slot. For example, activity 1 is {0, 1, N, 0, 1, …}:
    // teacher T1, no room, and slot index 1, which is M1 with code 102 on day 2.
    auto t = std::make_shared<Timetable>();
    t->school = "IES <Prueba>";
    t->teachers = {{"T1", "Uno, Ana", 0, 0}, {"T2", "Dos, Luis", 1, 0}};
    t->subjects = {{"S1", "Matem\xC3\xA1ticas", 0, 0}, {"S2", "Lengua", 1, 0}};
    // G9 has Timetable::kNoRow in place of a row, which is why the page's index lists it as
    // missing from the tables.
    t->groups = {{"G1", "ESO 1 A", 0, 0}, {"G9", "", Timetable::kNoRow, 5}};
    t->rooms = {{"R1", "Aula 1", 0, 0}};
    t->slots = {{"L1", "101", "1", "1", "08:00", "09:00"},
                {"M1", "102", "2", "1", "08:00", "09:00"},
                {"L2", "103", "1", "2", "09:00", "10:00"}};
    // L9 is the slot code that DIASHORAST lacks; activity 3, whose slot field is N, is the one
    // left with no cell in any grid.
    t->unknownSlots = {{"L9", "", Timetable::kNoRow, 7}};
    t->activities = {{0, 0, 0, 0, 0, N, 0, 1},  {0, 1, N, 0, 1, N, 0, 2}, {1, 0, 0, 1, 0, N, N, 5},
                     {1, 1, 0, 0, N, 0, 0, 7}, {1, 1, 0, 0, 2, N, 0, 8}};
    // A row the import could not place at all; the page lists it in the 'fuera' section and links
    // it to the RowsNotPlaced finding.
    t->leftOut = {{3, "T1", "S1", "G1", "R1", "0", "0", FindingKind::RowsNotPlaced, "DIA 0"}};
    RunOutcome outcome;
    outcome.direction = RunDirection::Import;
    outcome.document = "centro.xml";
    outcome.result = "ResultadoAulixcentro.xml";
    outcome.counts = {{"EMPLEADO", 2}, {"ACTIVIDAD", 5}};
    // These findings are given in outcome order. The page puts the differences with the document
    // first, so CodeChanged becomes aviso-1 and TeacherChanged aviso-2. Then come RowsNotPlaced as
    // 3, GroupUnknown as 4 and SlotUnknown as 5.
    outcome.findings = {{FindingKind::RowsNotPlaced, "SOLUC", 4, "fila 4: 1 fila tiene DIA 0"},
                        {FindingKind::GroupUnknown, "SOLUC", 6, "fila 6: el grupo 'G9' no est\xC3\xA1 en GRUPOST"},
                        {FindingKind::SlotUnknown, "SOLUC", 8, "fila 8: sin tramo 'L9'"},
                        {FindingKind::CodeChanged, "AULAT", 1, "fila 1: el aula 'R1' da otro"},
                        {FindingKind::TeacherChanged, "PROFT", 2, "fila 2: el profesor 'T2' ha cambiado"}};
    outcome.timetable = t;
    return outcome;
}

// Shared rendering context. Its time string is what every grid caption ends with, and its help
// page is the base of each finding's explanation link.
const ReportContext kContext{"enlazio-cli importar centro.xml", "ATEMP", "14/12/2026 10:00:00", 0, "ayuda.html"};

TEST(ReportPage, DrawsEachActivityOncePerViewAtItsSlot)
{
    // Activity 3 has no known slot, so the loop below checks only 0, 1, 2 and 4, each in all three
    // views.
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
    // Activity 1 has no room, so the room view gets a grid keyed by an empty code and captioned
    // "Sin aula". The school's angle brackets come back as plain text after parsing.
    EXPECT_EQ(page.one("//table[@data-vista='aula' and @data-clave='']/caption"),
              "IES <Prueba> \xC2\xB7 Aula: Sin aula \xC2\xB7 14/12/2026 10:00:00");
    EXPECT_EQ(page.one("//dd[@data-recuento='ACTIVIDAD']"), "5");
    // Two teachers, plus two groups (G1 and the unknown G9), plus R1 and the "Sin aula" grid, make
    // six index links.
    EXPECT_EQ(page.all("//nav[@id='indice']//a").size(), 2u + 2u + 2u);
    EXPECT_EQ(page.one("//table[@data-clave='T1']/thead/tr/th[2]"), "Lunes");
    // The index names what the cells give by code: teachers, groups and rooms by their grids'
    // links, a code the tables lack said so, and the subjects.
    EXPECT_EQ(page.all("//nav[@id='indice']//a"),
              (std::vector<std::string>{"T1 \xC2\xB7 Uno, Ana", "T2 \xC2\xB7 Dos, Luis", "G1 \xC2\xB7 ESO 1 A",
                                        "G9 (no est\xC3\xA1 en las tablas)", "R1 \xC2\xB7 Aula 1", "Sin aula"}));
    // The subjects are listed in the index as a definition list rather than as links, since they
    // have no grids.
    EXPECT_EQ(page.all("//nav[@id='indice']/dl/dt"), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(page.all("//nav[@id='indice']/dl/dd"), (std::vector<std::string>{"Matem\xC3\xA1ticas", "Lengua"}));
}

// 700 teachers, each given exactly one activity with its own index. The subject alternates and the
// slot cycles through the three slots, so a grid that came out of order, or an activity that was
// dropped or doubled, would break the index-by-index check.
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
    // Every activity's fourth field is 0, so all 700 also land in G1's grid in the group view.
    EXPECT_EQ(page.all("//table[@data-vista='grupo']//td/p[@data-actividad]").size(), 700u);
}

TEST(ReportPage, FindingsComeFirstByKindAndTheActivitiesTheyTouchLinkToThem)
{
    const ParsedPage page(reportPage(importWithTimetable(), kContext));
    // The differences with the document first, then the rest in the outcome's order.
    EXPECT_EQ(page.all("//li[@class='aviso']/@data-tipo"),
              (std::vector<std::string>{"codigo_cambiado", "profesor_cambiado", "filas_sin_colocar",
                                        "grupo_desconocido", "tramo_desconocido"}));
    // The explanation link is the context's help page with the finding kind as its anchor, here
    // the renumbered aviso-4.
    EXPECT_EQ(page.one("//li[@id='aviso-4']//a[@class='explicacion']/@href"), "ayuda.html#grupo_desconocido");
    const auto markOf = [&](const std::string& activity) {
        return page.all("//table[@data-vista='profesor']//p[@data-actividad='" + activity + "']/a/@href");
    };
    // Activity 0 sits in room R1, whose identifier changed, so it links only to aviso-1.
    EXPECT_EQ(markOf("0"), (std::vector<std::string>{"#aviso-1"})); // its room's identifier changed
    EXPECT_EQ(markOf("1"), (std::vector<std::string>{}));
    // Activity 2 is taught by T2 in R1 with group G9, so it links to the room, teacher and group
    // findings, in finding order.
    EXPECT_EQ(markOf("2"), (std::vector<std::string>{"#aviso-1", "#aviso-2", "#aviso-4"})); // room, teacher, group
    EXPECT_EQ(markOf("4"), (std::vector<std::string>{"#aviso-1", "#aviso-2"}));
    EXPECT_EQ(page.all("//section[@id='sin-casilla']//a/@href"),
              (std::vector<std::string>{"#aviso-1", "#aviso-2", "#aviso-5"})); // and its slot is unknown
    EXPECT_EQ(page.all("//section[@id='fuera']//a/@href"), (std::vector<std::string>{"#aviso-3"}));
    // Activities 0, 2 and 4 carry marks, and each is drawn once in each of the three views.
    EXPECT_EQ(page.all("//td/p[@class='marcada']").size(), 3u * 3u + 0u); // 0, 2 and 4 in each view
}

TEST(ReportPage, AGroupTheTablesLackIsMarkedByItsFinding)
{
    RunOutcome outcome = importWithTimetable();
    // Only the first three findings remain, with no drift to move ahead, so outcome order stands.
    // The group finding is aviso-2 and the slot finding aviso-3.
    outcome.findings.erase(outcome.findings.begin() + 3, outcome.findings.end()); // no drift
    const ParsedPage page(reportPage(outcome, kContext));
    EXPECT_EQ(page.all("//table[@data-vista='grupo' and @data-clave='G9']//td/p/a/@href"),
              (std::vector<std::string>{"#aviso-2"}));
    EXPECT_EQ(page.all("//section[@id='sin-casilla']//a/@href"), (std::vector<std::string>{"#aviso-3"}));
    // Activity 0's only mark came from the room drift that was removed, so it now has no links.
    EXPECT_EQ(page.all("//table[@data-vista='profesor']//p[@data-actividad='0']/a").size(), 0u);
}

TEST(ReportPage, HostileNamesAreTextInTheParsedPage)
{
    RunOutcome outcome = importWithTimetable();
    auto t = std::make_shared<Timetable>(*outcome.timetable);
    t->teachers[0].name = "<script>window.x=1</script>\"'&</td>";
    t->subjects[0].code = "<b>";
    // A quote inside the slot code would end the data-tramo attribute early unless it is escaped.
    t->slots[0].code = "101\" onmouseover=\"x"; // a value that cannot go bare
    outcome.timetable = t;
    outcome.document = "<img src=x onerror=alert(1)>.xml";
    const std::string html = reportPage(outcome, kContext);
    const ParsedPage page(html);
    // No script, img or b element may appear; each hostile string must come back as text, never as
    // markup.
    EXPECT_EQ(page.all("//script").size(), 0u);
    EXPECT_EQ(page.all("//img").size(), 0u);
    EXPECT_EQ(page.all("//b").size(), 0u);
    EXPECT_EQ(page.all("//td[@data-tramo='101\" onmouseover=\"x']").size(), 5u); // each grid's cell at that slot
    // The injected handler must never turn into a real attribute on any element.
    EXPECT_EQ(page.all("//*[@onmouseover]").size(), 0u);
    EXPECT_EQ(page.one("//nav//a[@href='#profesor-0']"), "T1 \xC2\xB7 <script>window.x=1</script>\"'&</td>");
    // The subject code "<b>" starts the activity's text as literal characters.
    EXPECT_EQ(page.all("//table[@data-vista='profesor']//p[@data-actividad='0']")[0].substr(0, 3), "<b>");
}

TEST(ReportPage, FindingsGoToTheirKindsPartsInThePagesOrder)
{
    RunOutcome outcome = importWithTimetable();
    // One finding of each section's kind, given out of page order, to show that sections and
    // numbering follow the page and not the input.
    outcome.findings = {{FindingKind::EarlierUnusable, "", 0, "el resultado anterior no se puede leer"},
                        {FindingKind::EntryAdded, "PROFT", 3, "alta"},
                        {FindingKind::TeacherClash, "SOLUC", 9, "solape"},
                        {FindingKind::RowsNotPlaced, "SOLUC", 4, "DIA 0"},
                        {FindingKind::CodeChanged, "AULAT", 1, "otro aula"}};
    outcome.changes = {{"PROFT", 1, 0, 0}};
    const ParsedPage page(reportPage(outcome, kContext));
    // Only sections that hold a finding appear: the drift section, the clash section, the change
    // section, and the general section, which takes both EarlierUnusable and RowsNotPlaced.
    EXPECT_EQ(page.all("//main/section[.//li[@class='aviso']]/@id"),
              (std::vector<std::string>{"desfases", "solapes", "cambios", "avisos"}));
    EXPECT_EQ(page.one("//section[@id='solapes']/h2"), "Solapes en el horario");
    EXPECT_EQ(page.all("//li[@class='aviso']/@data-tipo"),
              (std::vector<std::string>{"codigo_cambiado", "solape_profesor", "alta", "anterior_no_comparable",
                                        "filas_sin_colocar"}));
    // Numbering runs through the sections in page order, so the CodeChanged finding given last is
    // aviso-1.
    EXPECT_EQ(page.all("//li[@class='aviso']/@id"),
              (std::vector<std::string>{"aviso-1", "aviso-2", "aviso-3", "aviso-4", "aviso-5"}));
}

// importWithTimetable's school with two clashes: R1 holds activities 0 and 2 on Monday's first
// slot; T2 has 4 and a new one, 5, on Monday's second, and 3 and a new 6 at L9, which
// DIASHORAST lacks (the SlotUnknown finding names the same SOLUC row as that clash).
RunOutcome withClashes()
{
    RunOutcome outcome = importWithTimetable();
    auto t = std::make_shared<Timetable>(*outcome.timetable);
    // Activities 5 and 6 are added to complete the clash pairs below.
    t->activities.push_back({1, 0, N, 0, 2, N, N, 9});
    t->activities.push_back({1, 0, N, 1, N, 0, N, 10});
    // The expectations below pair clash 1 with the row-2 room finding (aviso 3), clash 8 with the
    // row-9 teacher finding (aviso 4), and clash 7 with the row-8 one (aviso 5).
    t->clashes = {{FindingKind::RoomClash, 1, {0, 2}}, {FindingKind::TeacherClash, 7, {3, 6}},
                  {FindingKind::TeacherClash, 8, {4, 5}}};
    outcome.timetable = t;
    outcome.findings.push_back({FindingKind::RoomClash, "SOLUC", 2, "el aula R1 tiene dos clases el lunes a 1"});
    outcome.findings.push_back({FindingKind::TeacherClash, "SOLUC", 9, "T2 tiene dos clases el lunes a 2"});
    outcome.findings.push_back({FindingKind::TeacherClash, "SOLUC", 8, "T2 tiene dos clases en L9"});
    // A room clash at row 9, which no entry in t->clashes points to, so it links to no activity.
    outcome.findings.push_back({FindingKind::RoomClash, "SOLUC", 9, "no es el primero de ningún solape de aula"});
    return outcome;
}

TEST(ReportPage, AClashMarksItsActivitiesInEveryView)
{
    // Four clash findings follow the two drift findings, which pushes RowsNotPlaced, GroupUnknown
    // and SlotUnknown to 7, 8 and 9.
    const ParsedPage page(reportPage(withClashes(), kContext));
    // Drift 1-2, then the clashes 3-6, then the rest.
    EXPECT_EQ(page.all("//section[@id='solapes']//li/@data-tipo"),
              (std::vector<std::string>{"solape_aula", "solape_profesor", "solape_profesor", "solape_aula"}));
    const auto clashLinks = [&](const std::string& where) {
        // Clash links are told apart from other marks by their "solape" wording.
        return page.all(where + "/a[starts-with(., '\xE2\x9A\xA0 solape')]");
    };
    for (const std::string view : {"profesor", "grupo", "aula"}) {
        const std::string grids = "//table[@data-vista='" + view + "']//p[@data-actividad='";
        for (const std::string a : {"0", "2"}) {
            EXPECT_EQ(clashLinks(grids + a + "']"), (std::vector<std::string>{"\xE2\x9A\xA0 solape (aviso 3)"})) << view << a;
            EXPECT_EQ(page.one(grids + a + "']/@class"), "marcada");
        }
        for (const std::string a : {"4", "5"})
            EXPECT_EQ(page.all(grids + a + "']/a[.='\xE2\x9A\xA0 solape (aviso 4)']/@href"),
                      (std::vector<std::string>{"#aviso-4"})) << view << a;
        EXPECT_EQ(clashLinks(grids + "1']"), (std::vector<std::string>{})) << view;
        // Aviso 6 names no clash, so no grid in any view may link to it.
        EXPECT_EQ(page.all("//table[@data-vista='" + view + "']//a[contains(., 'aviso 6')]").size(), 0u); // names no clash
    }
    // Without a slot, in their list, each besides its other marks.
    EXPECT_EQ(page.all("//section[@id='sin-casilla']//li[@data-actividad='3']/a/@href"),
              (std::vector<std::string>{"#aviso-1", "#aviso-2", "#aviso-5", "#aviso-9"}));
    // Activity 6 has no slot either, so its clash mark appears in the no-slot list instead of a
    // grid.
    EXPECT_EQ(clashLinks("//section[@id='sin-casilla']//li[@data-actividad='6']"),
              (std::vector<std::string>{"\xE2\x9A\xA0 solape (aviso 5)"}));
    // The marks other findings make keep their words.
    EXPECT_EQ(page.all("//table[@data-vista='profesor']//p[@data-actividad='2']/a"),
              (std::vector<std::string>{"\xE2\x9A\xA0 aviso 1", "\xE2\x9A\xA0 aviso 2",
                                        "\xE2\x9A\xA0 solape (aviso 3)", "\xE2\x9A\xA0 aviso 8"}));
}

// A teacher's weekly load is drawn only once the timetable carries load figures; before that the
// caption is the plain one.
TEST(ReportPage, ATeachersWeekIsCountedBesideItOnceTheImportCountedIt)
{
    RunOutcome outcome = importWithTimetable();
    outcome.findings.clear();
    const std::string caption = "//table[@id='profesor-1']/caption";
    const std::string uncounted = "IES <Prueba> \xC2\xB7 Profesor: T2 \xC2\xB7 Dos, Luis \xC2\xB7 14/12/2026 10:00:00";
    EXPECT_EQ(ParsedPage(reportPage(outcome, kContext)).one(caption), uncounted);
    auto t = std::make_shared<Timetable>(*outcome.timetable);
    // The days "1", "2" and "6" are shown by the letters L, M and S.
    t->days = {"1", "2", "6"};
    // The expected text reads each entry as teacher, classes, gaps and per-day counts. For
    // example, T2's {1, 1, {1, 0, 0}} gives "1 clase: L 1, M 0, S 0; 1 hueco", with the singular
    // forms for 1.
    t->load = {{2, 0, {1, 1, 0}}, {1, 1, {1, 0, 0}}};
    outcome.timetable = t;
    const ParsedPage page(reportPage(outcome, kContext));
    EXPECT_EQ(page.all("//nav[@id='indice']/ul[1]/li"),
              (std::vector<std::string>{"T1 \xC2\xB7 Uno, Ana \xC2\xB7 2 clases: L 1, M 1, S 0; 0 huecos",
                                        "T2 \xC2\xB7 Dos, Luis \xC2\xB7 1 clase: L 1, M 0, S 0; 1 hueco"}));
    // The week on a line of its own after the caption's first, which keeps the date whole in print.
    EXPECT_EQ(page.one(caption + "/span[@class='semana']"), "1 clase: L 1, M 0, S 0; 1 hueco");
    // The caption's text content joins the first line and the week span with no separator.
    EXPECT_EQ(page.one(caption), uncounted + "1 clase: L 1, M 0, S 0; 1 hueco");
    // Groups get no weekly count.
    EXPECT_EQ(page.all("//table[@data-vista='grupo']/caption[contains(., 'clase')]").size(), 0u);
}

// importWithTimetable's school against an earlier result: T1 gained activity 1 and had 0 on
// Tuesday's first slot (X_TRAMO 102) and another, now gone, on Monday's second; T2 had 4 at an
// X_TRAMO DIASHORAST no longer has; T3 is new with activity 5; E9 is gone.
RunOutcome withComparison()
{
    RunOutcome outcome = importWithTimetable();
    auto t = std::make_shared<Timetable>(*outcome.timetable);
    t->teachers.push_back({"T3", "Tres, Eva", 2, 0});
    t->activities.push_back({2, 0, 0, 0, 1, N, 0, 11});
    outcome.timetable = t;
    auto c = std::make_shared<ResultComparison>();
    c->earlier = "anterior <1>.xml";
    // The other structures point into this table of texts. For example, the gone section {14, 12,
    // N, …} names E9 and 01/09/2009 with no current teacher, and the removal {1, 2, 8, 0, 0, 0}
    // links to that section as 3.
    c->texts = {"", "G100", "1", "103", "D1", "U1", "M1", "2", "102", "3", "999", "E1", "01/09/2009", "E2", "E9", "E3"};
    c->sections = {{11, 12, 0, false, false, 1, 1, 1}, {13, 12, 1, false, false, 0, 0, 1},
                   {15, 12, 2, true, false, 1, 0, 0}, {14, 12, N, false, true, 0, 1, 0}};
    // Each change pairs an activity with its earlier placement in `was`, or N for a new one.
    // Activity 0 points to was[0], day "2" at X_TRAMO 102, which the page words as "martes 1.º".
    c->changes = {{0, 0}, {1, N}, {4, 1}, {5, N}};
    c->was = {{{1, 7, 8, 4, 5, 6}, 0}, {{1, 9, 10, 4, 5, 6}, 1}};
    // removed[0] is day "1" at X_TRAMO 103, which is slot L2, so it is drawn under T1's grid as
    // "lunes 2.º".
    c->removed = {{{1, 2, 3, 4, 5, 6}, 0}, {{1, 2, 8, 0, 0, 0}, 3}};
    c->teachersChanged = 2;
    c->teachersNew = 1;
    c->teachersGone = 1;
    c->added = 2;
    c->removedCount = 2;
    c->moved = 2;
    outcome.comparison = c;
    return outcome;
}

TEST(ReportPage, TheChangesSinceTheEarlierResultOpenThePageAndMarkEachActivityOncePerView)
{
    const ParsedPage page(reportPage(withComparison(), kContext));
    EXPECT_EQ(page.one("//main/*[1]/@id"), "cambios-anterior");
    EXPECT_EQ(page.one("//dd[@id='resultado-anterior']"), "anterior <1>.xml");
    // The six totals come out in the order they are assigned: 2 changed, 1 new, 1 gone, 2 added, 2
    // removed, 2 moved.
    EXPECT_EQ(page.all("//section[@id='cambios-anterior']//dd[@data-anterior]"),
              (std::vector<std::string>{"2", "1", "1", "2", "2", "2"}));
    EXPECT_EQ(page.all("//ul[@data-anterior='profesores-cambiados']/li"),
              (std::vector<std::string>{"T1 \xC2\xB7 Uno, Ana: 1 nueva, 1 movida, 1 quitada", "T2 \xC2\xB7 Dos, Luis: 1 movida"}));
    EXPECT_EQ(page.all("//ul[@data-anterior='profesores-cambiados']/li/a/@href"),
              (std::vector<std::string>{"#profesor-0", "#profesor-1"}));
    EXPECT_EQ(page.one("//ul[@data-anterior='profesores-nuevos']/li/a/@href"), "#profesor-2");
    EXPECT_EQ(page.one("//ul[@data-anterior='profesores-quitados']/li"), "X_EMPLEADO E9, F_TOMAPOS 01/09/2009: 1 quitada");
    const struct {
        std::string activity, change, words;
    } changed[] = {
        {"0", "movida", "movida desde martes 1.\xC2\xBA"},
        {"1", "nueva", "nueva"},
        {"4", "movida", "movida desde mi\xC3\xA9rcoles 999"}, // its X_TRAMO is no slot's
        {"5", "nueva", "nueva"},
    };
    for (const std::string view : {"profesor", "grupo", "aula"}) {
        const std::string grids = "//table[@data-vista='" + view + "']//p";
        for (const auto& c : changed) {
            EXPECT_EQ(page.all(grids + "[@data-actividad='" + c.activity + "']/@data-cambio"),
                      (std::vector<std::string>{c.change})) << view << c.activity;
            EXPECT_EQ(page.all(grids + "[@data-actividad='" + c.activity + "']/span[@class='cambio']"),
                      (std::vector<std::string>{c.words})) << view << c.activity;
        }
        EXPECT_EQ(page.all(grids + "[@data-cambio]").size(), 4u) << view;
    }
    EXPECT_EQ(page.all("//section[@id='sin-casilla']//li[@data-cambio]").size(), 0u);
    // What a teacher lost, under its grid; whether its week changed, in its caption.
    EXPECT_EQ(page.all("//div[table/@id='profesor-0']/ul[@class='quitadas']/li"),
              (std::vector<std::string>{"lunes 2.\xC2\xBA: X_ACTIVIDAD G100, X_MATERIAOMC M1, X_UNIDAD U1, X_DEPCENTRO D1"}));
    // E9's removal has no grid to sit under, so only T1's removal is listed.
    EXPECT_EQ(page.all("//ul[@class='quitadas']/li").size(), 1u); // E9's has no grid
    const auto said = [&](const std::string& teacher) {
        return page.one("//table[@id='profesor-" + teacher + "']/caption/span[@class='semana']");
    };
    EXPECT_EQ(said("0"), "con cambios: 1 nueva, 1 movida, 1 quitada");
    EXPECT_EQ(said("1"), "con cambios: 1 movida");
    EXPECT_EQ(said("2"), "nuevo");

    // Nothing changed: said so, and by every teacher's grid.
    RunOutcome same = withComparison();
    // An empty comparison that still names an earlier result, so the page must say "no changes"
    // rather than leave the comparison section out.
    auto nothing = std::make_shared<ResultComparison>();
    nothing->earlier = "anterior.xml";
    same.comparison = nothing;
    const ParsedPage unchanged(reportPage(same, kContext));
    EXPECT_EQ(unchanged.one("//main/section[1]/p/@id"), "sin-cambios");
    EXPECT_EQ(unchanged.one("//p[@id='sin-cambios']").rfind("Sin cambios desde el resultado anterior", 0), 0u);
    EXPECT_EQ(unchanged.all("//dd[@data-anterior]").size() + unchanged.all("//*[@data-cambio]").size(), 0u);
    // T1, T2 and T3 each get "sin cambios" in their caption.
    EXPECT_EQ(unchanged.all("//table[@data-vista='profesor']/caption/span[. = 'sin cambios']").size(), 3u);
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
    // Each temporary stream writes and closes at the end of its statement, before writeReport
    // runs.
    std::ofstream(document) << "<SERVICIO/>";
    RunOutcome outcome = importWithTimetable();
    outcome.document = utf8Path(document);
    outcome.result = utf8Path(folder.path() / "ResultadoAulixcentro.xml");
    std::ofstream(folder.path() / "ResultadoAulixcentro.xml") << "resultado";
    fs::create_directory(folder.path() / "carpeta.html");
    // Each target must fail. The first two cannot be written at all, and the last two are files
    // the run read or wrote, which a report must never replace.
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
        // A Finding is returned when the report was not written, and an empty optional when it
        // was.
        const std::optional<Finding> unwritten = writeReport(c.target, outcome, kContext);
        ASSERT_TRUE(unwritten) << c.target;
        EXPECT_EQ(unwritten->kind, FindingKind::ReportUnwritten);
        EXPECT_NE(unwritten->message.find(utf8Path(c.target)), std::string::npos) << unwritten->message;
        EXPECT_NE(unwritten->message.find(c.why), std::string::npos) << unwritten->message;
    }
    EXPECT_EQ(readFile(document), "<SERVICIO/>");
    EXPECT_EQ(readFile(folder.path() / "ResultadoAulixcentro.xml"), "resultado");
    EXPECT_TRUE(fs::is_directory(folder.path() / "carpeta.html"));
    // Only the document, the result and the folder remain, so no failed attempt left a work file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3); // no work file left

    // Written, it replaces an older report whole.
    const fs::path report = folder.path() / "informe.html";
    std::ofstream(report) << "antiguo";
    EXPECT_FALSE(writeReport(report, outcome, kContext));
    // The written file must equal a fresh rendering of the page exactly, with nothing left of the
    // old content.
    EXPECT_EQ(readFile(report), reportPage(outcome, kContext));
}

} // namespace
} // namespace enlazio
