// SPDX-License-Identifier: MIT
// Purpose: `enlazio-cli importar FILE [--exchange DIR]`: the import run without a window, or its simulation.
#include "cli/commands.h"
#include "cli/report.h"
#include "cli/run_command.h"

#include "import/result_document.h"
#include "platform/utf8_path.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace enlazio::cli {
namespace {

constexpr const char* kUsage
    = "uso: enlazio-cli importar ARCHIVO [--exchange DIR] [--simular] [--json]\n"
      "\n"
      "Lee el horario de SOLUC y las seis tablas de intercambio y escribe, junto a ARCHIVO,\n"
      "el documento de resultado \"ResultadoAulix\" seguido del nombre de ARCHIVO.\n"
      "ARCHIVO no se modifica. Avisa de las filas de SOLUC cuyos códigos no están en las\n"
      "tablas (y de en qué quedan), de los profesores sin clases y de las filas que no pasan.\n"
      "\n"
      "  --exchange DIR   carpeta de intercambio (por omisión C:\\ATEMP)\n"
      "  --simular        lo hace todo sin escribir nada: lo que escribiría y los avisos\n"
      "  --json           el resultado en JSON\n"
      "  --help           esta ayuda\n"
      "  --version        versión del programa\n"
      "\n"
      "Estado de salida: 0 terminado, 1 fallo, 2 uso incorrecto, 3 no existe el archivo,\n"
      "4 la simulación encontró avisos.\n";

} // namespace

int cmdImportar(const std::vector<std::string>& args)
{
    return runOrSimulate(
        "importar", kUsage, args,
        [](const std::filesystem::path& file, const std::filesystem::path& exchange, bool simulate) {
            ImportSummary summary = simulate ? simulateImport(file, exchange) : runImport(file, exchange);
            return Outcome{{{"EMPLEADO", summary.teachers}, {"ACTIVIDAD", summary.activities}},
                           "Documento de resultado: " + utf8Path(summary.resultPath) + "\n"
                               + "Secciones de profesor: " + std::to_string(summary.teachers) + "\n"
                               + "Entradas de actividad: " + std::to_string(summary.activities) + "\n",
                           std::move(summary.findings)};
        });
}

} // namespace enlazio::cli
