// SPDX-License-Identifier: MIT
// Purpose: what the commands share: the version line, --exchange, a run on a document, and the whole of exportar and importar.
#include "cli/run_command.h"

#include "cli/commands.h"
#include "outcome/error.h"
#include "help/help_page.h"
#include "platform/windows_paths.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace enlazio::cli {

// ENLAZIO_VERSION is a macro that must be defined when this file is compiled.
void printVersion()
{
    std::printf("enlazio-cli %s\n", ENLAZIO_VERSION);
}

// Help has a short form, -h, but version does not. fwrite takes the size from the string_view, so
// help need not end in a terminator.
bool printsHelpOrVersion(const std::string& arg, std::string_view help)
{
    if (arg == "--help" || arg == "-h") {
        std::fwrite(help.data(), 1, help.size(), stdout);
        return true;
    }
    if (arg == "--version") {
        printVersion();
        return true;
    }
    return false;
}

// %.*s with an explicit length because a string_view need not be terminated. Prints the problem,
// then the full usage, both on standard error, and returns kExitUsage (2).
int usageError(std::string_view command, const char* usage, const std::string& problem)
{
    std::fprintf(stderr, "enlazio-cli %.*s: %s\n", static_cast<int>(command.size()), command.data(), problem.c_str());
    std::fputs(usage, stderr);
    return kExitUsage;
}

bool isExchangeOption(const std::string& arg)
{
    // "--exchangex" matches neither form, so callers report it as an unknown option.
    return arg == "--exchange" || arg.starts_with("--exchange=");
}

// In the separate form i moves to the value, so the caller's loop skips it; the next argument is
// taken as it is, even "--json". "--exchange=" and an empty next argument both give the
// empty-folder problem.
bool takeExchange(const std::vector<std::string>& args, std::size_t& i, std::string& dir, std::string& problem)
{
    if (args[i] == "--exchange") {
        if (i + 1 == args.size()) {
            problem = "falta la carpeta tras --exchange";
            return false;
        }
        dir = args[++i];
    } else {
        dir = args[i].substr(std::string_view("--exchange=").size());
    }
    if (dir.empty()) {
        problem = "la carpeta de --exchange está vacía";
        return false;
    }
    return true;
}

namespace {

// "--informe" for "--informe" and "--informe=F", likewise "--anterior"; "" for any other argument.
std::string_view optionWithFile(const std::string& arg)
{
    // The '=' must follow at once, so "--informex" returns "" and is later an unknown option.
    for (const std::string_view option : {std::string_view("--informe"), std::string_view("--anterior")})
        if (arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '='))
            return option;
    return {};
}

} // namespace

// Only the options in flags are accepted, plus --exchange, --help and --version; any other option
// is unknown. Arguments are taken in order, so an error before --help wins over it. Exactly one
// document is required.
int runOnDocument(std::string_view command, const char* usage, const std::vector<std::string>& args,
                  std::initializer_list<std::string_view> flags,
                  const std::function<int(const std::filesystem::path& file, const std::filesystem::path& exchange,
                                          const DocumentOptions& options)>& run)
{
    const auto takes = [&](std::string_view flag) {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
    };
    DocumentOptions options;
    const auto usageError = [&](const std::string& problem) { return cli::usageError(command, usage, problem); };

    std::optional<std::string> file;
    std::optional<std::filesystem::path> exchange;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (printsHelpOrVersion(arg, usage))
            return kExitOk;
        if (isExchangeOption(arg)) {
            std::string dir;
            std::string problem;
            if (!takeExchange(args, i, dir, problem))
                return usageError(problem);
            exchange = pathFromUtf8(dir);
        } else if (arg == "--simular" && takes(arg)) {
            options.simulate = true;
        } else if (arg == "--json" && takes(arg)) {
            options.json = true;
        } else if (arg == "--estricto" && takes(arg)) {
            options.strict = true;
        } else if (arg == "--importacion" && takes(arg)) {
            options.importReview = true;
        } else if (const std::string_view option = optionWithFile(arg); !option.empty() && takes(option)) {
            // "--informe" as the last argument lacks its file, and "--informe=" gives an empty
            // value; both are usage errors.
            if (arg == option && i + 1 == args.size())
                return usageError("falta el archivo tras " + std::string(option));
            std::string value = arg == option ? args[++i] : arg.substr(option.size() + 1);
            if (value.empty())
                return usageError("el archivo de " + std::string(option) + " está vacío");
            // Only named here: a missing earlier result is the run's to tell, as a finding.
            (option == "--informe" ? options.report : options.earlier) = std::move(value);
        } else if (arg.size() > 1 && arg.starts_with("-")) {
            return usageError("opción desconocida '" + arg + "'");
        } else if (file) {
            return usageError("sobra el argumento '" + arg + "'");
        } else {
            file = arg;
        }
    }
    if (!file)
        return usageError("falta el documento de servicio");

    // Tested here, not only in the core: for the core a missing table is a missing file
    // too, but only a missing document has an exit status of its own.
    const std::filesystem::path document = pathFromUtf8(*file);
    // Only the document is checked here: it exits with kExitNoFile (3) before the exchange folder
    // is even resolved.
    if (!fileExists(document)) {
        std::fprintf(stderr, "%s\n", kNoSuchFile);
        return kExitNoFile;
    }
    // Rebuilt by joining the arguments with single spaces, without quoting, for the report's
    // context.
    options.commandLine = "enlazio-cli " + std::string(command);
    for (const std::string& arg : args)
        options.commandLine += " " + arg;
    // Without --exchange, exchangeFolder() supplies the default.
    options.exchange = exchange ? *exchange : exchangeFolder();
    try {
        // run's own exit status is returned as it is. An exception becomes its message on standard
        // error and exit status 1.
        return run(document, options.exchange, options);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return kExitFailed;
    }
}

// Accepts --simular, --json and --informe, so --estricto, --importacion and --anterior are unknown
// options for commands run through here.
int runOrSimulate(std::string_view command, const char* usage, const std::vector<std::string>& args,
                  const std::function<RunOutcome(const std::filesystem::path& file,
                                                 const std::filesystem::path& exchange, bool simulate)>& run)
{
    return runOnDocument(
        command, usage, args, {"--simular", "--json", "--informe"},
        [&](const std::filesystem::path& file, const std::filesystem::path& exchange, const DocumentOptions& options) {
            return reportOutcome(options, run(file, exchange, options.simulate));
        });
}

int exitStatusOf(const RunOutcome& outcome)
{
    // A refused run exits with 5 whatever its findings. Otherwise 4 needs both a simulation and at
    // least one finding, so a real run with findings exits with 0.
    if (outcome.status == RunStatus::Refused)
        return kExitDrift;
    return outcome.simulated() && !outcome.findings.empty() ? kExitFindings : kExitOk;
}

ReportContext reportContext(const DocumentOptions& options, const RunOutcome& outcome)
{
    return {options.commandLine, utf8Path(options.exchange), reportTime(), exitStatusOf(outcome), helpPageUrl()};
}

// The status is taken before the report is written. A finding added because the report could not
// be written is printed but never changes the exit status. When a prepared report was already
// written, it is committed instead of written again.
int reportOutcome(const DocumentOptions& options, RunOutcome outcome, PreparedReport* prepared)
{
    const int status = exitStatusOf(outcome);
    if (options.report) {
        std::optional<Finding> unwritten = prepared != nullptr && prepared->written()
            ? prepared->commit()
            : writeReport(pathFromUtf8(*options.report), outcome, reportContext(options, outcome));
        if (unwritten)
            outcome.findings.push_back(std::move(*unwritten));
    }
    const std::string text = options.json ? outcomeJson(outcome) : outcomeText(outcome);
    std::fputs(text.c_str(), stdout);
    return status;
}

RunMode modeOf(bool simulate)
{
    return simulate ? RunMode::Simulation : RunMode::Run;
}

} // namespace enlazio::cli
