// SPDX-License-Identifier: MIT
// Purpose: the subcommands of enlazio-cli, one file each.
#pragma once

#include <string>
#include <vector>

namespace enlazio::cli {

// Exit statuses shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoFile = 3; // restaurar: no copy of that number
inline constexpr int kExitFindings = 4; // revisar and --simular: the run would do something silently
inline constexpr int kExitDrift = 5; // importar --estricto: the result would carry identifiers the document does not hold

// The whole command line: the subcommand picked and run; its exit status.
int runCommandLine(int argc, char** argv);
// The same for arguments already in UTF-8, the program's name left out (the console prepared).
int runArguments(std::vector<std::string> args);

// args are the subcommand's own arguments (after its name).
int cmdMostrar(const std::vector<std::string>& args);
int cmdExportar(const std::vector<std::string>& args);
int cmdImportar(const std::vector<std::string>& args);
int cmdRestaurar(const std::vector<std::string>& args);
int cmdRevisar(const std::vector<std::string>& args);

} // namespace enlazio::cli
