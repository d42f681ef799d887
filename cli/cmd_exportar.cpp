// SPDX-License-Identifier: MIT
// Purpose: enlazio-cli exportar: the export run without a window, or its simulation.
#include "cli/commands.h"
#include "cli/run_command.h"

#include "export/conversions.h"

#include <filesystem>
#include <string>
#include <vector>

namespace enlazio::cli {
namespace {

// Passed to runOrSimulate as this command's usage text; the options and exit statuses it lists are
// handled there and in the outcome, not in this file.
constexpr const char* kUsage
    = "uso: enlazio-cli exportar ARCHIVO [--exchange DIR] [--simular] [--json] [--informe INFORME.html]\n"
      "\n"
      "Reconstruye las seis tablas de intercambio (ASIGNOMT, PROFT, AULAT, GRUPOST, ASIGT,\n"
      "DIASHORAST) a partir del documento de servicio ARCHIVO. Antes guarda una copia de las\n"
      "tablas (vea enlazio-cli restaurar). Después cuenta los registros escritos, dice qué ha\n"
      "cambiado en las tablas que había (altas, bajas y cambios por clave, y las filas de SOLUC\n"
      "que se quedan sin su profesor, asignatura, aula, grupo o tramo) y avisa de lo que la\n"
      "conversión ha hecho sin decirlo: códigos que se confunden al cortarlos, entradas\n"
      "omitidas, caracteres sustituidos (vea enlazio-cli revisar).\n"
      "\n"
      "  --exchange DIR   carpeta de intercambio (por omisión C:\\ATEMP)\n"
      "  --simular        lo hace todo sin escribir nada: los registros que escribiría y los avisos\n"
      "  --json           el resultado en JSON\n"
      "  --informe F      escribe además en F una página HTML con lo hecho, los cambios y los avisos\n"
      "  --help           esta ayuda\n"
      "  --version        versión del programa\n"
      "\n"
      "Estado de salida: 0 terminado, 1 fallo, 2 uso incorrecto, 3 no existe el archivo,\n"
      "4 la simulación encontró avisos.\n";

} // namespace

// Hands the arguments to runOrSimulate, which calls the lambda with the document file, the
// exchange folder and whether to simulate.
int cmdExportar(const std::vector<std::string>& args)
{
    return runOrSimulate("exportar", kUsage, args,
                         [](const std::filesystem::path& file, const std::filesystem::path& exchange, bool simulate) {
                             // Both branches feed the same exportOutcome, so a simulation and a
                             // real export are reported in one shape; only modeOf(simulate) tells
                             // them apart.
                             return exportOutcome(simulate ? simulateExport(file, exchange) : runExport(file, exchange),
                                                  file, modeOf(simulate));
                         });
}

} // namespace enlazio::cli
