// SPDX-License-Identifier: MIT
// Purpose: what the commands share: the version line, --exchange, a run on a document, and the whole of exportar and importar.
#pragma once

#include "outcome/run_outcome.h"
#include "report/run_report.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace enlazio::cli {

// "enlazio-cli <version>" on standard output.
void printVersion();

// For --help or -h, help on standard output; for --version, the version line. True when
// arg was one of them, and the command has nothing more to do.
bool printsHelpOrVersion(const std::string& arg, std::string_view help);

// "enlazio-cli <command>: <problem>" then the command's usage, on standard error; returns
// the usage exit status.
int usageError(std::string_view command, const char* usage, const std::string& problem);

// True for "--exchange" and "--exchange=DIR".
bool isExchangeOption(const std::string& arg);

// The folder of the --exchange option at args[i], which moves past a separate DIR. False,
// with the usage problem said, when DIR is missing or empty.
bool takeExchange(const std::vector<std::string>& args, std::size_t& i, std::string& dir, std::string& problem);

// The flags a command may take besides --exchange.
struct DocumentOptions {
    bool simulate = false; // --simular
    bool json = false;     // --json
    bool strict = false;   // --estricto
    bool importReview = false; // --importacion
    std::optional<std::string> report; // --informe FICHERO.html
    std::optional<std::string> earlier; // --anterior FICHERO: the earlier result to compare with, as given
    std::string commandLine; // what ran, as the report names it: "enlazio-cli importar horario.xml --informe x.html"
    std::filesystem::path exchange; // the folder the run works on
};

// Parses "FILE [--exchange DIR]" plus the flags in `flags` (also --help, --version), tests
// that FILE exists, then calls run with the file, the exchange folder (C:\ATEMP resolved, or
// DIR) and the flags given. run prints what it achieved and returns the exit status; an
// exception from it is the run's failure.
int runOnDocument(std::string_view command, const char* usage, const std::vector<std::string>& args,
                  std::initializer_list<std::string_view> flags,
                  const std::function<int(const std::filesystem::path& file, const std::filesystem::path& exchange,
                                          const DocumentOptions& options)>& run);

// The whole of exportar: "FILE [--exchange DIR] [--simular] [--json]" taken as runOnDocument
// takes it; run makes the run, or only its simulation, and says what it did. That is
// reported as reportOutcome reports it.
int runOrSimulate(std::string_view command, const char* usage, const std::vector<std::string>& args,
                  const std::function<RunOutcome(const std::filesystem::path& file,
                                                 const std::filesystem::path& exchange, bool simulate)>& run);

// The exit status of an outcome: 4 when a simulation found anything, 5 when the run was
// refused (nothing written, for its findings), else 0.
int exitStatusOf(const RunOutcome& outcome);

// With --informe, the report written first (or `prepared`, written while the run committed,
// named now); then the outcome on standard output, as JSON with --json, else as text
// (outcomeText), a report that could not be written among its findings; and the exit status
// (exitStatusOf), which the report never changes.
int reportOutcome(const DocumentOptions& options, RunOutcome outcome, PreparedReport* prepared = nullptr);

// What the report of a run with these options says beside its outcome.
ReportContext reportContext(const DocumentOptions& options, const RunOutcome& outcome);

// The run's mode for the options given: a simulation with --simular.
RunMode modeOf(bool simulate);

} // namespace enlazio::cli
