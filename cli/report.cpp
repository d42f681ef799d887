// SPDX-License-Identifier: MIT
// Purpose: the reports of exportar, importar and revisar, as text and as JSON.
#include "cli/report.h"

#include "platform/utf8_path.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace enlazio::cli {

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        // The unsigned byte is used for the < 0x20 test because a signed char would make every
        // byte from 0x80 up negative, and each would then be escaped.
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

// counts and text are built in one pass over summary.counts, in the same order. Only exactly 1
// takes "registro", so 0 gives "PROFT: 0 registros". Findings and changes are moved in.
Outcome exportOutcome(ExportSummary summary)
{
    Outcome outcome{{}, {}, std::move(summary.findings), std::move(summary.changes)};
    for (const TableCount& count : summary.counts) {
        outcome.counts.emplace_back(count.table, count.records);
        outcome.text += count.table + ": " + std::to_string(count.records)
            + (count.records == 1 ? " registro\n" : " registros\n");
    }
    return outcome;
}

// The counts always carry the fixed names EMPLEADO and ACTIVIDAD. An import has no table changes,
// and refused passes through for the JSON's "resultado_escrito".
Outcome importOutcome(ImportSummary summary)
{
    return Outcome{{{"EMPLEADO", summary.teachers}, {"ACTIVIDAD", summary.activities}},
                   "Documento de resultado: " + utf8Path(summary.resultPath) + "\n"
                       + "Secciones de profesor: " + std::to_string(summary.teachers) + "\n"
                       + "Entradas de actividad: " + std::to_string(summary.activities) + "\n",
                   std::move(summary.findings), {}, summary.refused};
}

void printJson(std::string_view command, bool simulated, const std::filesystem::path& document,
               const Outcome& outcome)
{
    // Keys appear in this order: orden, simulacion, documento, then resultado_escrito only when
    // refused, then registros, cambios, avisos.
    std::string out = "{\"orden\": " + jsonString(command);
    out += ", \"simulacion\": ";
    out += simulated ? "true" : "false";
    out += ", \"documento\": " + jsonString(utf8Path(document));
    if (outcome.refused)
        out += ", \"resultado_escrito\": false";
    out += ", \"registros\": {";
    for (std::size_t i = 0; i < outcome.counts.size(); ++i) {
        out += i == 0 ? "" : ", ";
        out += jsonString(outcome.counts[i].first) + ": " + std::to_string(outcome.counts[i].second);
    }
    out += "}";
    // "cambios" is left out entirely when no table reports any change. When one does, every table
    // is listed, including those with all zeros.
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
    // Each finding goes on a line of its own. With none, the array closes at once as "[]".
    out += ", \"avisos\": [";
    for (std::size_t i = 0; i < outcome.findings.size(); ++i) {
        const Finding& f = outcome.findings[i];
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"tipo\": " + jsonString(findingKindName(f.kind)) + ", \"tabla\": " + jsonString(f.table)
            + ", \"posicion\": " + std::to_string(f.position) + ", \"mensaje\": " + jsonString(f.message) + "}";
    }
    out += outcome.findings.empty() ? "]}\n" : "\n]}\n";
    std::fputs(out.c_str(), stdout);
}

// changesText is printed even when there are no findings. The "Avisos" heading and the lines after
// it appear only with at least one finding.
void printFindings(const Outcome& outcome)
{
    std::fputs(changesText(outcome.changes).c_str(), stdout);
    if (outcome.findings.empty())
        return;
    std::printf("Avisos: %zu\n", outcome.findings.size());
    std::fputs(findingsText(outcome.findings).c_str(), stdout);
}

} // namespace enlazio::cli
