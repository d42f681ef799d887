// SPDX-License-Identifier: MIT
// Purpose: a run's outcome told three ways: enlazio-cli's text, its JSON, the window's details.
#include "outcome/run_outcome.h"
#include "outcome/counted.h"

#include <algorithm>
#include <cstdio>

namespace enlazio {
namespace {

// What the run wrote, a line each: "PROFT: 12 registros"; an import's result and its sections.
std::string countsText(const RunOutcome& outcome)
{
    std::string text;
    if (outcome.direction == RunDirection::Import) {
        // The import's counts are its teacher sections (EMPLEADO) and activity entries (ACTIVIDAD).
        text += "Documento de resultado: " + outcome.result + "\n";
        for (const TableCount& count : outcome.counts)
            text += (count.table == "EMPLEADO" ? "Secciones de profesor: " : "Entradas de actividad: ")
                + std::to_string(count.records) + "\n";
        return text;
    }
    for (const TableCount& count : outcome.counts)
        text += count.table + ": " + counted(count.records, "registro", "registros") + "\n";
    return text;
}

// The changes per table, then the findings under a heading with their number.
std::string findingsSection(const RunOutcome& outcome)
{
    std::string text = changesText(outcome.changes);
    if (outcome.findings.empty())
        return text;
    return text + "Avisos: " + std::to_string(outcome.findings.size()) + "\n" + findingsText(outcome.findings);
}

std::string_view commandName(const RunOutcome& outcome)
{
    if (outcome.mode == RunMode::Review)
        return "revisar";
    return outcome.direction == RunDirection::Export ? "exportar" : "importar";
}

} // namespace

std::string changesText(const std::vector<TableChanges>& tables)
{
    std::string text;
    for (const TableChanges& t : tables)
        if (t.any())
            text += "Cambios en " + t.table + ": " + counted(t.added, "alta", "altas") + ", "
                + counted(t.removed, "baja", "bajas") + ", " + counted(t.changed, "cambio", "cambios") + "\n";
    return text;
}

std::string outcomeText(const RunOutcome& outcome)
{
    if (outcome.mode == RunMode::Review) {
        if (!outcome.findings.empty())
            return findingsSection(outcome);
        return outcome.direction == RunDirection::Import ? "Sin avisos: la importación no hará nada sin decirlo\n"
                                                         : "Sin avisos: la exportación no hará nada sin decirlo\n";
    }
    if (outcome.status == RunStatus::Refused)
        return (outcome.simulated() ? "Simulación: con --estricto no se escribiría el resultado\n"
                                    : "Sin resultado (--estricto): no se ha escrito nada\n")
            + findingsSection(outcome);
    return (outcome.simulated() ? "Simulación: no se ha escrito nada\n" : "Proceso finalizado\n") + countsText(outcome)
        + findingsSection(outcome);
}

std::string outcomeDetails(const RunOutcome& outcome, std::size_t maxFindings)
{
    return changesText(outcome.changes) + findingsText(outcome.findings, maxFindings);
}

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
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
    if (outcome.status == RunStatus::Refused)
        out += ", \"resultado_escrito\": false";
    out += ", \"registros\": {";
    for (std::size_t i = 0; i < outcome.counts.size(); ++i) {
        out += i == 0 ? "" : ", ";
        out += jsonString(outcome.counts[i].table) + ": " + std::to_string(outcome.counts[i].records);
    }
    out += "}";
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
    out += ", \"avisos\": [";
    for (std::size_t i = 0; i < outcome.findings.size(); ++i) {
        const Finding& f = outcome.findings[i];
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"tipo\": " + jsonString(findingKindName(f.kind)) + ", \"tabla\": " + jsonString(f.table)
            + ", \"posicion\": " + std::to_string(f.position) + ", \"mensaje\": " + jsonString(f.message) + "}";
    }
    out += outcome.findings.empty() ? "]}\n" : "\n]}\n";
    return out;
}

} // namespace enlazio
