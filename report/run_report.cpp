// SPDX-License-Identifier: MIT
// Purpose: the report of a run as one self-contained HTML page: what ran, its outcome, its findings, the timetable drawn.
#include "report/run_report.h"

#include "outcome/counted.h"
#include "platform/atomic_file.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/user_data.h"
#include "platform/utf8_path.h"
#include "report/page_out.h"
#include "report/result_changes.h"
#include "report/timetable_grids.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace fs = std::filesystem;

namespace enlazio {
namespace {

// Nothing runs and nothing is fetched: the page is read as it stands, also offline.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="es">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
)";

constexpr std::string_view kStyle = R"(<style>
body{font-family:"DejaVu Sans",Arial,sans-serif;margin:1.5em;color:#1a1a1a;background:#fff;line-height:1.4}
h1{font-size:1.6em;margin:0 0 .5em}h2{font-size:1.3em;margin-top:1.5em;border-bottom:1px solid #767676}h3{font-size:1.1em}
dl.datos{display:grid;grid-template-columns:max-content 1fr;gap:.2em 1em}dl.datos dt{font-weight:bold}dl.datos dd{margin:0}
.tabla{font-weight:bold}.aviso{margin:.3em 0}
table.cambios{border-collapse:collapse}table.cambios th,table.cambios td{border:1px solid #767676;padding:.2em .6em;text-align:right}
table.cambios th[scope=row]{text-align:left}
nav#indice ul{columns:16em;padding-left:1.2em}
table.horario{border-collapse:collapse;width:100%;margin:.5em 0;table-layout:fixed}
table.horario caption{text-align:left;font-weight:bold;padding:.3em 0}
table.horario th,table.horario td{border:1px solid #595959;padding:.2em;vertical-align:top;font-size:.85em;overflow-wrap:anywhere}
table.horario thead th{background:#e6e6e6}table.horario th[scope=row]{width:7em;text-align:left}
.horas{display:block;font-weight:normal}.semana{display:block;font-weight:normal}
table.horario td p{margin:0}table.horario td p+p{border-top:1px dashed #595959;margin-top:.2em;padding-top:.2em}
.marcada{outline:2px solid #a4001d;outline-offset:-1px}.marca{font-weight:bold;color:#a4001d}
dl.leyenda{font-size:.85em;columns:22em;margin:.2em 0 1em;padding-left:1.2em}
dl.leyenda dt{display:inline;font-weight:bold}dl.leyenda dd{display:inline;margin:0 0 0 .4em}dl.leyenda dd::after{content:"";display:block}
@media print{@page{size:A4 landscape;margin:10mm}body{margin:0}.hoja{break-before:page;break-inside:avoid}
a{color:inherit;text-decoration:none}}
)";
// Only on a page with the changes since the earlier result, so that the others keep their bytes.
constexpr std::string_view kComparisonStyle = R"(.cambio{font-weight:bold;font-style:italic}p.quitadas{margin:.3em 0 0}
ul.quitadas{margin:0 0 .5em;font-size:.85em}
)";
constexpr std::string_view kStyleEnd = R"(</style>
</head>
)";

std::string_view directionWord(const RunOutcome& outcome)
{
    // Any direction other than Export reads as an import.
    return outcome.direction == RunDirection::Export ? "exportación" : "importación";
}

// "Informe de la importación", "Informe de la simulación de la exportación", "Revisión de la exportación".
std::string heading(const RunOutcome& outcome)
{
    // The direction word is copied into a std::string so the headings can be built with +.
    const std::string what(directionWord(outcome));
    switch (outcome.mode) {
    // Review and Simulation return here; Run leaves the switch for the plain heading below.
    case RunMode::Review: return "Revisión de la " + what;
    case RunMode::Simulation: return "Informe de la simulación de la " + what;
    case RunMode::Run: break;
    }
    return "Informe de la " + what;
}

// The outcome in words, as the command line's first line says it.
std::string outcomeWords(const RunOutcome& outcome)
{
    // A review is judged by its findings alone; its status is not read.
    if (outcome.mode == RunMode::Review)
        return outcome.findings.empty() ? "Sin avisos: la " + std::string(directionWord(outcome)) + " no hará nada sin decirlo"
                                        : "Con " + counted(outcome.findings.size(), "aviso", "avisos");
    // A refused run reports the same way whether or not findings exist; a simulation says what
    // would have happened.
    if (outcome.status == RunStatus::Refused)
        return outcome.simulated() ? "Simulación: con --estricto no se escribiría el resultado"
                                   : "Sin resultado (--estricto): no se ha escrito nada";
    return outcome.simulated() ? "Simulación: no se ha escrito nada" : "Proceso finalizado";
}

void summary(PageOut& out, const RunOutcome& outcome, const ReportContext& context)
{
    out << "<dl class=\"datos\" id=\"resumen\">\n<dt>Orden</dt><dd>";
    // Each value goes through text(), so a command, document or folder may hold any characters.
    out.text(context.command) << "</dd>\n<dt>Documento</dt><dd>";
    out.text(outcome.document) << "</dd>\n<dt>Carpeta de intercambio</dt><dd>";
    out.text(context.exchange) << "</dd>\n";
    // Only an import with a result names that result; an export never shows this row.
    if (outcome.direction == RunDirection::Import && !outcome.result.empty()) {
        out << "<dt>Documento de resultado</dt><dd>";
        out.text(outcome.result) << "</dd>\n";
    }
    out << "<dt>Fecha</dt><dd>";
    out.text(context.when) << "</dd>\n<dt>Resultado</dt><dd id=\"resultado\">";
    out.text(outcomeWords(outcome)) << "</dd>\n";
    // The row appears only when an exit status was given; the window passes none.
    if (context.exitStatus) {
        out << "<dt>Estado de salida</dt><dd id=\"estado-salida\">";
        // The exit status is written through number(), which takes a std::size_t.
        out.number(static_cast<std::size_t>(*context.exitStatus)) << "</dd>\n";
    }
    out << "</dl>\n";
}

void counts(PageOut& out, const RunOutcome& outcome)
{
    if (outcome.counts.empty())
        return;
    // The heading changes with simulation; the counts themselves are listed the same way.
    out << "<h2>" << (outcome.simulated() ? "Lo que se escribiría" : "Lo que se ha escrito") << "</h2>\n<dl class=\"datos\" id=\"recuento\">\n";
    for (const TableCount& count : outcome.counts) {
        out << "<dt>";
        // The two known tables get descriptive labels, but data-recuento always keeps the bare
        // table name, so a reader of the attribute need not know the wording.
        if (count.table == "EMPLEADO")
            out << "Secciones de profesor (EMPLEADO)";
        else if (count.table == "ACTIVIDAD")
            out << "Entradas de actividad (ACTIVIDAD)";
        else
            out.text(count.table);
        out << "</dt><dd data-recuento=\"";
        out.text(count.table) << "\">";
        out.number(count.records) << "</dd>\n";
    }
    out << "</dl>\n";
}

void changesTable(PageOut& out, const std::vector<TableChanges>& changes)
{
    out << "<table class=\"cambios\"><caption>Entradas por clave, entre las tablas que había y las nuevas</caption>\n"
           "<thead><tr><th scope=\"col\">Tabla</th><th scope=\"col\">Altas</th><th scope=\"col\">Bajas</th>"
           "<th scope=\"col\">Cambios</th></tr></thead>\n<tbody>\n";
    // Rows follow the order of outcome.changes, with no sorting here.
    for (const TableChanges& t : changes) {
        out << "<tr><th scope=\"row\">";
        out.text(t.table) << "</th><td>";
        out.number(t.added) << "</td><td>";
        out.number(t.removed) << "</td><td>";
        // Added, removed and changed are each written as numbers, so a zero shows as 0 rather than
        // an empty cell.
        out.number(t.changed) << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
}

void finding(PageOut& out, const Finding& f, std::size_t number, const ReportContext& context)
{
    const std::string_view kind = findingKindName(f.kind);
    // The id "aviso-N" is the anchor the grids' marks link to.
    out << "<li class=\"aviso\" id=\"aviso-";
    // The kind is written into the attribute without escaping, as findingKindName gives it.
    out.number(number) << "\" data-tipo=\"" << kind << "\">";
    // A finding without a table shows its message alone, without the bold table name and colon.
    if (!f.table.empty()) {
        out << "<span class=\"tabla\">";
        out.text(f.table) << "</span>: ";
    }
    out.text(f.message) << " <a class=\"explicacion\" href=\"";
    // The help link's fragment is the kind's name, so the help page needs an anchor per kind.
    out.text(context.helpUrl) << "#" << kind << "\">Qué significa (" << kind << ")</a></li>\n";
}

// The parts of the findings, in the page's order; each kind says its own (findingKindFacts).
constexpr std::array<std::pair<ReportPart, std::string_view>, 4> kParts = {{
    {ReportPart::Drift, R"(<section id="desfases"><h2>Diferencias entre las tablas y el documento</h2>)"},
    {ReportPart::Clashes, R"(<section id="solapes"><h2>Solapes en el horario</h2>)"},
    {ReportPart::Changes, R"(<section id="cambios"><h2>Cambios en las tablas de intercambio</h2>)"},
    {ReportPart::Other, R"(<section id="avisos"><h2>Otros avisos</h2>)"},
}};

} // namespace

std::string reportTime()
{
    // An empty variable counts as unset and falls through to the clock.
    if (const std::optional<std::string> fixed = platform::environmentVariable(kReportTimeVariable); fixed && !fixed->empty())
        return *fixed;
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // Starts empty so that, when localtime fails, the time is an empty string rather than an unset
    // buffer.
    char text[32] = "";
    if (local != nullptr)
        std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", local);
    return text;
}

void writeReportPage(const RunOutcome& outcome, const ReportContext& context,
                     const std::function<void(std::string_view)>& write)
{
    // All output goes through out, which hands it to write piece by piece.
    PageOut out(write);
    const std::string title = heading(outcome);
    out << kHead << "<title>";
    out.text(title) << " · ";
    // The title ends with the document's file name only, not its folder.
    out.text(utf8Path(pathFromUtf8(outcome.document).filename())) << "</title>\n" << kStyle;
    if (outcome.comparison)
        out << kComparisonStyle;
    out << kStyleEnd;
    out << "<body>\n<header>\n<h1>";
    out.text(title) << "</h1>\n";
    summary(out, outcome, context);
    // The comparison, counts and findings follow inside main, in that order.
    out << "</header>\n<main>\n";
    if (outcome.comparison)
        writeComparison(out, *outcome.comparison, outcome.timetable.get());
    counts(out, outcome);

    // Numbered in the page's order: the differences with the document first, then the clashes,
    // then the changes, then the rest.
    std::vector<std::size_t> numberOf(outcome.findings.size());
    std::size_t number = 0;
    for (const auto& [part, opening] : kParts) {
        bool opened = false;
        // The changes table opens its section only when some table has an entry added, removed or
        // changed, and then lists every table, those without changes too; the findings below open
        // the section lazily only when the table has not.
        if (part == ReportPart::Changes && std::any_of(outcome.changes.begin(), outcome.changes.end(),
                                                 [](const TableChanges& t) { return t.any(); })) {
            out << opening;
            changesTable(out, outcome.changes);
            opened = true;
        }
        bool listed = false;
        for (std::size_t i = 0; i < outcome.findings.size(); ++i) {
            if (findingKindFacts(outcome.findings[i].kind).part != part)
                continue;
            if (!opened)
                out << opening;
            if (!listed)
                out << "\n<ol class=\"avisos\">\n";
            opened = listed = true;
            // Numbers run on across the parts, so they match the page's order, the "aviso-N"
            // anchors and the marks the grids draw from numberOf.
            numberOf[i] = ++number;
            finding(out, outcome.findings[i], number, context);
        }
        if (listed)
            out << "</ol>\n";
        if (opened)
            out << "</section>\n";
    }
    // Counts listed findings only, so a review whose findings all fall outside the four parts
    // still gets this sentence.
    if (number == 0 && outcome.mode == RunMode::Review)
        out << "<p>La revisión no ha encontrado nada que avisar.</p>\n";
    // The grids take numberOf so each mark links to the number the list gave; the comparison may
    // be null and the grids then say nothing of changes.
    if (outcome.timetable)
        writeTimetable(out, *outcome.timetable, outcome.findings, numberOf, outcome.comparison.get(), context.when);
    out << "</main>\n</body>\n</html>\n";
    out.finish();
}

std::string reportPage(const RunOutcome& outcome, const ReportContext& context)
{
    std::string page;
    // The pieces are appended in order, so the whole page sits in memory here, unlike
    // writeReportPage with a writing callback.
    writeReportPage(outcome, context, [&](std::string_view piece) { page += piece; });
    // The page is complete once writeReportPage returns.
    return page;
}

struct PreparedReport::Impl {
    fs::path file;
    std::unique_ptr<platform::ReplacingFile> page;
    std::optional<Finding> unwritten;
    bool written = false;

    // Keeps the first reason only, so a later failure cannot hide the earlier cause; dropping the
    // page makes write and commit skip the file from then on.
    void fail(const std::string& why)
    {
        if (!unwritten)
            unwritten = Finding{FindingKind::ReportUnwritten, "", 0, "No se ha escrito el informe " + utf8Path(file) + ": " + why};
        page.reset();
    }
};

PreparedReport::PreparedReport(const fs::path& file) : m_impl(std::make_unique<Impl>())
{
    Impl& self = *m_impl;
    // The path is stored first, so that fail() can name it even when opening throws.
    self.file = file;
    try {
        // An exception thrown while opening and an open that reports failure both end as the same
        // finding, so the constructor does not let that failure escape.
        self.page = std::make_unique<platform::ReplacingFile>(file);
        if (!self.page->opened())
            self.fail(self.page->reason());
    } catch (const std::exception& failure) {
        self.fail(failure.what());
    }
}

PreparedReport::~PreparedReport() = default;

void PreparedReport::write(const RunOutcome& outcome, const ReportContext& context)
{
    Impl& self = *m_impl;
    // Set before any check, so written() tells that write was called, not that the page was
    // written.
    self.written = true;
    if (!self.page)
        return;
    // Checked before writing, so the report never overwrites the chosen document or the import's
    // result, even under another spelling of the same path.
    for (const std::string& kept : {outcome.document, outcome.result})
        if (!kept.empty() && platform::sameFile(self.file, pathFromUtf8(kept))) {
            self.fail("es el documento " + kept + ", que el informe no sustituye");
            return;
        }
    try {
        bool written = true;
        writeReportPage(outcome, context, [&](std::string_view piece) {
            // After the first failed write the flag short-circuits, so no later piece is written,
            // though the page is still produced to its end.
            written = written && self.page->write(piece.data(), piece.size());
        });
        // The sync runs only when every piece was written; either failure takes the file's reason.
        if (!written || !self.page->sync())
            self.fail(self.page->reason());
    } catch (const std::exception& failure) {
        self.fail(failure.what());
    }
}

bool PreparedReport::written() const
{
    // Reads the flag set in write(), whatever became of the page.
    return m_impl->written;
}

std::optional<Finding> PreparedReport::commit()
{
    Impl& self = *m_impl;
    // Commits only a page that survived; after a failure nothing is committed and the stored
    // finding is returned.
    if (self.page && !self.page->commit())
        self.fail(self.page->reason());
    // Released in every case, so a second commit does nothing and returns the same finding.
    self.page.reset();
    return self.unwritten;
}

std::optional<Finding> writeReport(const fs::path& file, const RunOutcome& outcome, const ReportContext& context)
{
    // Open, write and commit run back to back, so writeReport is the stepped form with no work
    // between the steps.
    PreparedReport report(file);
    report.write(outcome, context);
    return report.commit();
}

fs::path windowReportPath(const RunOutcome& outcome, const fs::path& exchange)
{
    const fs::path document = pathFromUtf8(outcome.document);
    const auto inExchange = [&](const fs::path& folder) { return platform::sameFile(folder, exchange); };
    // An import with a result outside the exchange folder keeps its report beside that result:
    // "out/R.txt" gives "out/R-informe.html".
    if (outcome.direction == RunDirection::Import && !outcome.result.empty()) {
        const fs::path result = pathFromUtf8(outcome.result);
        if (!inExchange(result.parent_path()))
            return result.parent_path() / (result.stem().native() + fs::path("-informe.html").native());
    }
    std::string stamp = reportTime();
    // "14/12/2026 10:42:05" as "20261214-104205": sorts by time, and Windows takes it in a name.
    std::string digits;
    // Keeps the digits only, whatever the text of ENLAZIO_REPORT_TIME; a stamp without exactly 14
    // digits goes into the name as they stand, and an empty stamp leaves "exportacion--" before
    // the stem.
    for (const char c : stamp)
        if (c >= '0' && c <= '9')
            digits += c;
    // "14122026104205" gives "2026" + "12" + "14" + "-" + "104205".
    if (digits.size() == 14)
        digits = digits.substr(4, 4) + digits.substr(2, 2) + digits.substr(0, 2) + "-" + digits.substr(8);
    const fs::path name = fs::path((outcome.direction == RunDirection::Export ? "exportacion-" : "importacion-") + digits
                                   + "-")
                              .native()
        + document.stem().native() + fs::path(".html").native();
    const fs::path data = platform::userDataFolder();
    // With no data folder, or when "informes" cannot be made, the report goes beside the document
    // instead.
    if (!data.empty()) {
        std::error_code ec;
        platform::fileSystem().createFolders(data / "informes", ec);
        if (!ec)
            return data / "informes" / name;
    }
    // A document in the exchange folder, or no document, leaves no place: the caller gets an empty
    // path.
    if (!document.empty() && !inExchange(document.parent_path()))
        return document.parent_path() / name;
    return {};
}

} // namespace enlazio
