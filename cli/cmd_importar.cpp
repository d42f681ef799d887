// SPDX-License-Identifier: MIT
// Purpose: `enlazio-cli importar FILE [--exchange DIR]`: the import run without a window, or its simulation.
#include "cli/commands.h"
#include "cli/report.h"
#include "cli/run_command.h"

#include "import/result_document.h"
#include "platform/utf8_path.h"

#include <cstdio>
#include <filesystem>
#include <string>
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
    return runOnDocument(
        "importar", kUsage, args, {"--simular", "--json"},
        [](const std::filesystem::path& file, const std::filesystem::path& exchange, const DocumentOptions& options) {
            const ImportSummary summary = options.simulate ? simulateImport(file, exchange) : runImport(file, exchange);
            if (options.json) {
                Report report{"importar", options.simulate, utf8Path(file),
                              {{"EMPLEADO", summary.teachers}, {"ACTIVIDAD", summary.activities}},
                              summary.findings};
                printJson(report);
            } else {
                std::puts(options.simulate ? "Simulación: no se ha escrito nada" : "Proceso finalizado");
                std::printf("Documento de resultado: %s\n", utf8Path(summary.resultPath).c_str());
                std::printf("Secciones de profesor: %zu\n", summary.teachers);
                std::printf("Entradas de actividad: %zu\n", summary.activities);
                printFindings(summary.findings);
            }
            return options.simulate && !summary.findings.empty() ? kExitFindings : kExitOk;
        });
}

} // namespace enlazio::cli
