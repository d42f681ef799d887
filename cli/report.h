// SPDX-License-Identifier: MIT
// Purpose: what exportar, importar and revisar print: the counts and the findings, as text or as JSON.
#pragma once

#include "export/conversions.h"
#include "report/findings.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace enlazio::cli {

struct Report {
    std::string command;  // "revisar", "exportar", "importar"
    bool simulated = false;
    std::string document; // UTF-8
    std::vector<std::pair<std::string, std::size_t>> counts; // what was (or would be) written, in order
    std::vector<Finding> findings;
};

// The report as one JSON object on standard output.
void printJson(const Report& report);

// The report of an export, or of its review or simulation, as JSON.
void printJson(std::string command, bool simulated, const std::filesystem::path& document,
               const ExportSummary& summary);

// The findings as text: a heading with their number, then one line each; nothing without any.
void printFindings(const std::vector<Finding>& findings);

// JSON string literal of UTF-8 text.
std::string jsonString(std::string_view utf8);

} // namespace enlazio::cli
