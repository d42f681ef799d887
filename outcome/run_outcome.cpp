// SPDX-License-Identifier: MIT
// Purpose: a run's outcome told three ways: enlazio-cli's text, its JSON, the window's details.
#include "outcome/run_outcome.h"
#include "outcome/counted.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace enlazio {
namespace {

// What the run wrote, a line each: "PROFT: 12 registros"; an import's result and its sections.
std::string countsText(const RunOutcome& outcome)
{
    std::string text;
    // Every import count named "EMPLEADO" is labelled as teacher sections, and any other name is
    // labelled as activity entries. The table name itself is never printed here.
    if (outcome.direction == RunDirection::Import) {
        // The import's counts are its teacher sections (EMPLEADO) and activity entries (ACTIVIDAD).
        text += "Documento de resultado: " + outcome.result + "\n";
        for (const TableCount& count : outcome.counts)
            text += (count.table == "EMPLEADO" ? "Secciones de profesor: " : "Entradas de actividad: ")
                + std::to_string(count.records) + "\n";
        return text;
    }
    // An export's counts keep their table names and the singular or plural word, for example
    // "PROFT: 1 registro" or "PROFT: 12 registros".
    for (const TableCount& count : outcome.counts)
        text += count.table + ": " + counted(count.records, "registro", "registros") + "\n";
    return text;
}

// The changes per table, then the findings under a heading with their number.
std::string findingsSection(const RunOutcome& outcome)
{
    // The changes come first even when there are no findings. In that case no "Avisos" heading is
    // added.
    std::string text = changesText(outcome.changes);
    if (outcome.findings.empty())
        return text;
    // The findings here are never cut. Only outcomeDetails passes a limit to findingsText.
    return text + "Avisos: " + std::to_string(outcome.findings.size()) + "\n" + findingsText(outcome.findings);
}

// The comparison's line, or nothing without a comparison.
std::string comparisonLine(const RunOutcome& outcome)
{
    // The result is empty when the run has no comparison, so callers can append it
    // unconditionally.
    return outcome.comparison ? comparisonText(*outcome.comparison) : std::string();
}

// The result's teacher section, counted from 0: "EMPLEADO_1" for the first.
std::string sectionName(std::size_t section)
{
    // Adding 1 turns the 0-based index into the result's numbering: index 0 gives "EMPLEADO_1" and
    // index 2 gives "EMPLEADO_3".
    return "EMPLEADO_" + std::to_string(section + 1);
}

// One of the comparison's texts; an index it lacks reads as empty rather than past its end.
std::string_view textOf(const ResultComparison& comparison, std::uint32_t index)
{
    // An index outside texts, kNone included, yields an empty view, which jsonString writes as "".
    return index < comparison.texts.size() ? std::string_view(comparison.texts[index]) : std::string_view();
}

// "carga": per teacher section, its classes, per day of DIASHORAST (by DIA) and its gaps.
void appendLoad(std::string& out, const Timetable& t)
{
    out += ", \"carga\": [";
    for (std::size_t i = 0; i < t.load.size(); ++i) {
        const Timetable::Load& load = t.load[i];
        out += i == 0 ? "\n  " : ",\n  ";
        // A section with no Entry in teachers gets an empty "profesor" rather than an index past
        // its end.
        out += "{\"seccion\": " + jsonString(sectionName(i))
            + ", \"profesor\": " + jsonString(i < t.teachers.size() ? t.teachers[i].code : std::string())
            + ", \"clases\": " + std::to_string(load.classes) + ", \"por_dia\": {";
        // "por_dia" stops at the shorter of perDay and days. Each key is the day name from
        // DIASHORAST, for example {"<day 1>": 2, "<day 2>": 3}.
        for (std::size_t d = 0; d < load.perDay.size() && d < t.days.size(); ++d)
            out += (d == 0 ? "" : ", ") + jsonString(t.days[d]) + ": " + std::to_string(load.perDay[d]);
        out += "}, \"huecos\": " + std::to_string(load.gaps) + "}";
    }
    out += t.load.empty() ? "]" : "\n]";
}

// isNew is checked first, so a section flagged both new and gone reads "nuevo". One that is
// neither reads "cambiado".
std::string_view stateName(const ResultComparison::Section& section)
{
    if (section.isNew)
        return "nuevo";
    return section.gone ? "que_falta" : "cambiado";
}

// "comparacion": the totals, then each teacher section that changed, is new or is gone.
void appendComparison(std::string& out, const ResultComparison& c)
{
    out += ", \"comparacion\": {\"anterior\": " + jsonString(c.earlier)
        + ", \"profesores_cambiados\": " + std::to_string(c.teachersChanged)
        + ", \"profesores_nuevos\": " + std::to_string(c.teachersNew)
        + ", \"profesores_que_faltan\": " + std::to_string(c.teachersGone)
        + ", \"actividades_nuevas\": " + std::to_string(c.added)
        + ", \"actividades_quitadas\": " + std::to_string(c.removedCount)
        + ", \"actividades_movidas\": " + std::to_string(c.moved) + ", \"profesores\": [";
    for (std::size_t i = 0; i < c.sections.size(); ++i) {
        const ResultComparison::Section& s = c.sections[i];
        out += i == 0 ? "\n  " : ",\n  ";
        // A section whose current is kNone, one with no place in the new result, writes JSON null
        // for "seccion" instead of a section name.
        out += "{\"x_empleado\": " + jsonString(textOf(c, s.employee))
            + ", \"f_tomapos\": " + jsonString(textOf(c, s.takingOffice)) + ", \"seccion\": "
            + (s.current == ResultComparison::kNone ? std::string("null") : jsonString(sectionName(s.current)))
            + ", \"estado\": " + jsonString(stateName(s)) + ", \"nuevas\": " + std::to_string(s.added)
            + ", \"quitadas\": " + std::to_string(s.removed) + ", \"movidas\": " + std::to_string(s.moved) + "}";
    }
    out += c.sections.empty() ? "]}" : "\n]}";
}

// A review reports "revisar" whatever its direction. Only runs and simulations tell export from
// import.
std::string_view commandName(const RunOutcome& outcome)
{
    if (outcome.mode == RunMode::Review)
        return "revisar";
    return outcome.direction == RunDirection::Export ? "exportar" : "importar";
}

} // namespace

// Tables without any change are skipped, and a table with changes lists all three counts, zeros
// included, for example "Cambios en PROFT: 2 altas, 0 bajas, 1 cambio".
std::string changesText(const std::vector<TableChanges>& tables)
{
    std::string text;
    for (const TableChanges& t : tables)
        if (t.any())
            text += "Cambios en " + t.table + ": " + counted(t.added, "alta", "altas") + ", "
                + counted(t.removed, "baja", "bajas") + ", " + counted(t.changed, "cambio", "cambios") + "\n";
    return text;
}

std::string comparisonText(const ResultComparison& c)
{
    std::string parts;
    // The lambda puts ", " between parts but not before the first one.
    const auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
    // The sum is only a test for "anything moved at all". Once it passes, all four counts are
    // written, even those that are 0.
    if (c.teachersChanged + c.added + c.removedCount + c.moved > 0)
        add(counted(c.teachersChanged, "profesor cambia de horario", "profesores cambian de horario") + ": "
            + counted(c.added, "actividad nueva", "actividades nuevas") + ", "
            + counted(c.removedCount, "quitada", "quitadas") + ", " + counted(c.moved, "movida", "movidas"));
    if (c.teachersNew > 0)
        add(counted(c.teachersNew, "profesor nuevo", "profesores nuevos"));
    // "1 que falta" leans on a "profesor" said before it.
    if (c.teachersGone > 0)
        add(parts.empty() ? counted(c.teachersGone, "profesor que falta", "profesores que faltan")
                          : counted(c.teachersGone, "que falta", "que faltan"));
    // When no part was added, the single line ends "sin cambios".
    return "Desde el resultado anterior: " + (parts.empty() ? std::string("sin cambios") : parts) + "\n";
}

std::string outcomeText(const RunOutcome& outcome)
{
    // A review with findings shows the changes, findings and comparison. A review without findings
    // shows only the "Sin avisos" line and the comparison, and leaves out any table changes.
    if (outcome.mode == RunMode::Review) {
        if (!outcome.findings.empty())
            return findingsSection(outcome) + comparisonLine(outcome);
        return (outcome.direction == RunDirection::Import ? "Sin avisos: la importación no hará nada sin decirlo\n"
                                                          : "Sin avisos: la exportación no hará nada sin decirlo\n")
            + comparisonLine(outcome);
    }
    // A refused run shows no counts, since nothing was written. Its first line depends on whether
    // it was only simulated.
    if (outcome.status == RunStatus::Refused)
        return (outcome.simulated() ? "Simulación: con --estricto no se escribiría el resultado\n"
                                    : "Sin resultado (--estricto): no se ha escrito nada\n")
            + findingsSection(outcome) + comparisonLine(outcome);
    // A finished run lists counts, changes, findings and comparison, in that order, under a header
    // that depends on whether it was simulated.
    return (outcome.simulated() ? "Simulación: no se ha escrito nada\n" : "Proceso finalizado\n") + countsText(outcome)
        + findingsSection(outcome) + comparisonLine(outcome);
}

// No header line is added here. The window supplies its own "Proceso finalizado".
std::string outcomeDetails(const RunOutcome& outcome, std::size_t maxFindings)
{
    // Before the findings, which the window cuts: like the changes, it sums up the run.
    return changesText(outcome.changes) + comparisonLine(outcome) + findingsText(outcome.findings, maxFindings);
}

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        // Comparing the unsigned byte rather than the char keeps UTF-8 bytes of 0x80 and above
        // from reading as negative, and so from being escaped as control bytes when char is
        // signed.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c; // UTF-8 passes as it is
            }
        }
    }
    return out + "\"";
}

std::string outcomeJson(const RunOutcome& outcome)
{
    std::string out = "{\"orden\": " + jsonString(commandName(outcome));
    out += ", \"simulacion\": ";
    out += outcome.simulated() ? "true" : "false";
    out += ", \"documento\": " + jsonString(outcome.document);
    // "resultado_escrito" appears only for a refused run. Its absence means the run was done.
    if (outcome.status == RunStatus::Refused)
        out += ", \"resultado_escrito\": false";
    // "registros" is always present, as {} when there are no counts, with table names as keys in
    // the order of counts.
    out += ", \"registros\": {";
    for (std::size_t i = 0; i < outcome.counts.size(); ++i) {
        out += i == 0 ? "" : ", ";
        out += jsonString(outcome.counts[i].table) + ": " + std::to_string(outcome.counts[i].records);
    }
    out += "}";
    // "cambios" is written only when some table changed. It then lists every table in changes,
    // including tables whose counts are all 0.
    if (std::any_of(outcome.changes.begin(), outcome.changes.end(), [](const TableChanges& t) { return t.any(); })) {
        out += ", \"cambios\": {";
        for (std::size_t i = 0; i < outcome.changes.size(); ++i) {
            const TableChanges& t = outcome.changes[i];
            out += i == 0 ? "" : ", ";
            out += jsonString(t.table) + ": {\"altas\": " + std::to_string(t.added) + ", \"bajas\": "
                + std::to_string(t.removed) + ", \"cambios\": " + std::to_string(t.changed) + "}";
        }
        out += "}";
    }
    // "avisos" is always present, even as an empty array. "tabla" is "" and "posicion" is 0 for a
    // finding without them.
    out += ", \"avisos\": [";
    for (std::size_t i = 0; i < outcome.findings.size(); ++i) {
        const Finding& f = outcome.findings[i];
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"tipo\": " + jsonString(findingKindName(f.kind)) + ", \"tabla\": " + jsonString(f.table)
            + ", \"posicion\": " + std::to_string(f.position) + ", \"mensaje\": " + jsonString(f.message) + "}";
    }
    out += outcome.findings.empty() ? "]" : "\n]";
    // "carga" is written only when there is a timetable with at least one teacher section's load.
    if (outcome.timetable && !outcome.timetable->load.empty())
        appendLoad(out, *outcome.timetable);
    if (outcome.comparison)
        appendComparison(out, *outcome.comparison);
    // The object ends with a line end, so each call gives exactly one output line.
    return out + "}\n";
}

} // namespace enlazio
