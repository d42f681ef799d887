// SPDX-License-Identifier: MIT
// Purpose: enlazio-cli restaurar: lists the copies of the tables kept before each export, and puts one back.
#include "cli/commands.h"
#include "cli/run_command.h"

#include "tables/table_model.h"
#include "exchange/exchange_restore.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace enlazio::cli {
namespace {

// Printed to standard output by --help and to standard error after each usage error; the exit
// statuses it lists are kExitOk, kExitFailed, kExitUsage and kExitNoFile.
constexpr const char* kUsage
    = "uso: enlazio-cli restaurar --lista\n"
      "     enlazio-cli restaurar [N] [--exchange DIR]\n"
      "\n"
      "Antes de cada exportación se guarda una copia de las tablas de intercambio que había;\n"
      "se conservan las 10 últimas.\n"
      "\n"
      "  --lista          muestra las copias, numeradas desde 1, la última\n"
      "  N                vuelve a poner la copia N (por omisión 1, la última) en la carpeta\n"
      "                   de la que se hizo; las tablas que la copia no tiene se dejan como están\n"
      "  --exchange DIR   la pone en la carpeta DIR en su lugar\n"
      "  --help           esta ayuda\n"
      "  --version        versión del programa\n"
      "\n"
      "Estado de salida: 0 terminado, 1 fallo, 2 uso incorrecto, 3 no existe esa copia.\n";

// The separator goes only between names, so {"A", "B", "C"} with " " gives "A B C", and an empty
// list gives "". A name that is empty leaves the text empty, so the name after it gets no
// separator.
std::string joined(const std::vector<std::string>& names, const char* separator)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : separator) + name;
    return text;
}

// The tables a copy holds, once each, in the export's order.
std::vector<std::string> tablesOf(const BackupInfo& copy)
{
    // A table can come from several files, so a linear search keeps only its first appearance:
    // files mapping to A, B, A give {A, B}.
    std::vector<std::string> tables;
    for (const std::string& file : copy.files) {
        const std::string table = tableOfFile(file);
        if (std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    }
    return tables;
}

// An empty list is not an error: it prints that there are no copies and exits with 0.
int list(const std::filesystem::path& root)
{
    const std::vector<BackupInfo> copies = listBackups(root);
    if (copies.empty()) {
        std::printf("No hay copias de las tablas en %s\n", utf8Path(root).c_str());
        return kExitOk;
    }
    std::printf("Copias de las tablas en %s (1 es la última):\n", utf8Path(root).c_str());
    // The copies are numbered i + 1 in listBackups' order, so the heading's "1 is the latest"
    // holds only as far as listBackups lists the newest first.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const BackupInfo& copy = copies[i];
        std::printf("%zu  %s  documento: %s\n", i + 1, copy.time.c_str(), utf8Path(copy.document).c_str());
        std::printf("   carpeta de intercambio: %s\n", utf8Path(copy.exchange).c_str());
        std::printf("   tablas: %s\n", joined(tablesOf(copy), " ").c_str());
    }
    return kExitOk;
}

// number is at least 1, because cmdRestaurar rejects 0 and defaults to 1, so number - 1 cannot
// wrap around. With 3 copies, 4 reports "hay 3" and exits with 3. With none, even 1 does.
int restore(const std::filesystem::path& root, std::size_t number, const std::optional<std::filesystem::path>& into)
{
    const std::vector<BackupInfo> copies = listBackups(root);
    if (number > copies.size()) {
        std::fprintf(stderr, "No existe la copia %zu: hay %zu en %s\n", number, copies.size(),
                     utf8Path(root).c_str());
        return kExitNoFile;
    }
    const BackupInfo& copy = copies[number - 1];
    // --exchange overrides the folder the copy was taken from.
    const std::filesystem::path exchange = into ? *into : copy.exchange;
    // Returns the tables it put back. A failure throws to cmdRestaurar, which exits with 1 before
    // anything is printed here.
    const std::vector<std::string> restored = restoreBackup(copy, exchange, root);
    // Only for the hint below: the restore is done whether or not the copies can be listed now.
    std::vector<BackupInfo> now;
    // A failure to list again is swallowed and leaves now empty, which only suppresses the hint.
    try {
        now = listBackups(root);
    } catch (const std::exception&) {
    }
    std::printf("Copia %zu (%s, %s) restaurada en %s\n", number, copy.time.c_str(), utf8Path(copy.document).c_str(),
                utf8Path(exchange).c_str());
    std::printf("Tablas restauradas: %s\n", joined(restored, ", ").c_str());
    // Export tables the copy did not hold keep their current files, so they are listed to the
    // user.
    std::vector<std::string> untouched;
    for (std::string_view table : kExportTables)
        if (std::find(restored.begin(), restored.end(), table) == restored.end())
            untouched.emplace_back(table);
    if (!untouched.empty())
        std::printf("No estaban en la copia y se dejan como están: %s\n", joined(untouched, ", ").c_str());
    // A different newest folder after the restore means a new copy appeared, which the message
    // takes to hold the replaced tables. copies cannot be empty here, since number ≤ copies.size()
    // and number ≥ 1.
    if (!now.empty() && now.front().folder != copies.front().folder)
        std::puts("Las tablas sustituidas quedan en la copia 1: enlazio-cli restaurar 1 deshace esta restauración");
    return kExitOk;
}

} // namespace

// Arguments may come in any order. --help or --version exits with 0 as soon as it is reached. A
// lone "-" counts as a copy number and so fails the number check.
int cmdRestaurar(const std::vector<std::string>& args)
{
    const auto usageError = [](const std::string& problem) { return cli::usageError("restaurar", kUsage, problem); };

    bool listing = false;
    std::optional<std::size_t> number;
    std::optional<std::filesystem::path> exchange;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (printsHelpOrVersion(arg, kUsage))
            return kExitOk;
        if (arg == "--lista") {
            listing = true;
        } else if (isExchangeOption(arg)) {
            std::string dir;
            std::string problem;
            if (!takeExchange(args, i, dir, problem))
                return usageError(problem);
            exchange = pathFromUtf8(dir);
        } else if (arg.size() > 1 && arg.starts_with("-")) {
            return usageError("opción desconocida '" + arg + "'");
        } else if (number) {
            return usageError("sobra el argumento '" + arg + "'");
        } else {
            // from_chars takes only plain digits over the whole argument: "02" gives 2, while
            // "+1", " 1", "1a", "0" and a value too large for size_t are usage errors.
            std::size_t value = 0;
            const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
            if (ec != std::errc() || end != arg.data() + arg.size() || value == 0)
                return usageError("'" + arg + "' no es un número de copia (1 es la última)");
            number = value;
        }
    }
    // Checked after the loop, so "--lista 2" and "2 --lista" are rejected alike.
    if (listing && (number || exchange))
        return usageError("--lista no admite más argumentos");

    // Errors from backupFolder, listBackups and restoreBackup end up here: the message goes to
    // standard error and the exit status is 1.
    try {
        const std::filesystem::path root = backupFolder();
        return listing ? list(root) : restore(root, number.value_or(1), exchange);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return kExitFailed;
    }
}

} // namespace enlazio::cli
