// SPDX-License-Identifier: MIT
// Purpose: what the commands share: the version line, --exchange, and for exportar and importar their whole run.
#pragma once

#include <filesystem>
#include <functional>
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
};

// Parses "FILE [--exchange DIR]" plus the flags in `flags` (also --help, --version), tests
// that FILE exists, then calls run with the file, the exchange folder (C:\ATEMP resolved, or
// DIR) and the flags given. run prints what it achieved and returns the exit status; an
// exception from it is the run's failure.
int runOnDocument(std::string_view command, const char* usage, const std::vector<std::string>& args,
                  std::initializer_list<std::string_view> flags,
                  const std::function<int(const std::filesystem::path& file, const std::filesystem::path& exchange,
                                          const DocumentOptions& options)>& run);

} // namespace enlazio::cli
