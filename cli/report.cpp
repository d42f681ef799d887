// SPDX-License-Identifier: MIT
// Purpose: the reports of exportar, importar and revisar, as text and as JSON.
#include "cli/report.h"

#include "platform/utf8_path.h"

#include <cstdio>

namespace enlazio::cli {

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

void printJson(const Report& report)
{
    std::string out = "{\"orden\": " + jsonString(report.command);
    out += ", \"simulacion\": ";
    out += report.simulated ? "true" : "false";
    out += ", \"documento\": " + jsonString(report.document);
    out += ", \"registros\": {";
    for (std::size_t i = 0; i < report.counts.size(); ++i) {
        out += i == 0 ? "" : ", ";
        out += jsonString(report.counts[i].first) + ": " + std::to_string(report.counts[i].second);
    }
    out += "}, \"avisos\": [";
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const Finding& f = report.findings[i];
        out += i == 0 ? "\n  " : ",\n  ";
        out += "{\"tipo\": " + jsonString(f.kind) + ", \"tabla\": " + jsonString(f.table)
            + ", \"posicion\": " + std::to_string(f.position) + ", \"mensaje\": " + jsonString(f.message) + "}";
    }
    out += report.findings.empty() ? "]}\n" : "\n]}\n";
    std::fputs(out.c_str(), stdout);
}

void printJson(std::string command, bool simulated, const std::filesystem::path& document,
               const ExportSummary& summary)
{
    Report report{std::move(command), simulated, utf8Path(document), {}, summary.findings};
    for (const TableCount& count : summary.counts)
        report.counts.emplace_back(count.table, count.records);
    printJson(report);
}

void printFindings(const std::vector<Finding>& findings)
{
    if (findings.empty())
        return;
    std::printf("Avisos: %zu\n", findings.size());
    std::fputs(findingsText(findings).c_str(), stdout);
}

} // namespace enlazio::cli
