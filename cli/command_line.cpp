// SPDX-License-Identifier: MIT
// Purpose: enlazio-cli's command line: picks the subcommand.
#include "cli/commands.h"
#include "cli/run_command.h"
#include "platform/console.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed to standard error when there is no command or the command is unknown, and to standard
// output for --help as the first argument.
constexpr const char* kUsage =
    "uso: enlazio-cli <orden> [argumentos]\n"
    "\n"
    "órdenes:\n"
    "  exportar ARCHIVO [--exchange DIR] [--simular] [--json]\n"
    "                                      documento de servicio -> seis tablas de intercambio\n"
    "  importar ARCHIVO [--exchange DIR] [--simular] [--estricto] [--json] [--anterior FICHERO]\n"
    "                                      SOLUC y las seis tablas -> documento de resultado,\n"
    "                                      comparado con el anterior\n"
    "  revisar ARCHIVO [--exchange DIR] [--importacion] [--json]\n"
    "                                      lo que la exportación (o la importación) haría sin avisar;\n"
    "                                      no escribe nada\n"
    "  mostrar TABLA [--exchange DIR] [--csv]   muestra el contenido de una tabla dBase\n"
    "  restaurar --lista                   las copias de las tablas guardadas antes de cada exportación\n"
    "  restaurar [N] [--exchange DIR]      vuelve a poner la copia N (1, la última) en su carpeta\n"
    "\n"
    "  --help      esta ayuda\n"
    "  --version   versión del programa\n"
    "\n"
    "Estado de salida: 0 terminado, 1 fallo, 2 uso incorrecto, 3 no existe el archivo (o la copia),\n"
    "4 revisar o --simular encontraron avisos, 5 importar --estricto no escribió el resultado.\n";

} // namespace

// The console is prepared before anything is printed. The converted arguments must leave out the
// program's name, since runArguments reads the first one as the command.
int enlazio::cli::runCommandLine(int argc, char** argv)
{
    enlazio::platform::prepareConsoleOutput();
    return runArguments(enlazio::platform::utf8Arguments(argc, argv));
}

int enlazio::cli::runArguments(std::vector<std::string> args)
{
    using namespace enlazio::cli;
    // With no command at all, the usage goes to standard error and the exit status is 2.
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Copied rather than bound by reference, because the erase on the next line shifts the vector
    // and would leave a reference pointing at the first argument.
    const std::string command = args.front();
    args.erase(args.begin());
    // Here --help and --version count only in place of a command. After a command, each subcommand
    // handles them with its own usage text.
    if (printsHelpOrVersion(command, kUsage))
        return kExitOk;
    if (command == "mostrar")
        return cmdMostrar(args);
    if (command == "exportar")
        return cmdExportar(args);
    if (command == "importar")
        return cmdImportar(args);
    if (command == "revisar")
        return cmdRevisar(args);
    if (command == "restaurar")
        return cmdRestaurar(args);
    // An unknown command is a usage error: the general usage is printed and the exit status is 2.
    std::fprintf(stderr, "enlazio-cli: orden desconocida '%s'\n\n", command.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
