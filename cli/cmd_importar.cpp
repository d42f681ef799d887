// SPDX-License-Identifier: MIT
// Purpose: `enlazio-cli importar FILE`: the import run without a window, or its simulation, compared with the earlier result.
#include "cli/commands.h"
#include "cli/run_command.h"

#include "import/result_document.h"
#include "platform/utf8_path.h"
#include "report/run_report.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace enlazio::cli {
namespace {

// Passed to runOnDocument with the list of accepted options, so the options this text describes
// and the list given below must agree.
constexpr const char* kUsage
    = "uso: enlazio-cli importar ARCHIVO [--exchange DIR] [--simular] [--estricto] [--json]\n"
      "                         [--informe INFORME.html] [--anterior FICHERO]\n"
      "\n"
      "Lee el horario de SOLUC y las seis tablas de intercambio y escribe, junto a ARCHIVO,\n"
      "el documento de resultado \"ResultadoAulix\" seguido del nombre de ARCHIVO.\n"
      "ARCHIVO no se modifica. Avisa primero de los identificadores del resultado que las\n"
      "secciones de ARCHIVO no tienen como las tablas (profesores, asignaturas, tramos, aulas\n"
      "y grupos que el servicio ya no conoce o que ha cambiado), y después de las filas de SOLUC\n"
      "cuyos códigos no están en las tablas, de los profesores sin clases, de las filas que no pasan\n"
      "y de los solapes: un profesor con dos clases distintas a la vez, o un aula con dos clases a la\n"
      "vez que no comparten profesor, asignatura ni grupo. Los solapes solo se avisan: el resultado\n"
      "es el mismo y --estricto no lo impide.\n"
      "\n"
      "Compara además el resultado con el anterior: por omisión, con el que va a sustituir, si\n"
      "existe; con --anterior, con FICHERO. Por cada profesor (X_EMPLEADO y F_TOMAPOS) dice las\n"
      "actividades nuevas, quitadas y movidas, y qué profesores son nuevos y cuáles faltan. El\n"
      "resultado anterior solo se lee, nunca se escribe; si no sirve para comparar (no existe, no es\n"
      "un documento de resultado, es de otro centro o de otro curso), lo dice un aviso y no se\n"
      "compara nada.\n"
      "\n"
      "  --exchange DIR   carpeta de intercambio (por omisión C:\\ATEMP)\n"
      "  --simular        lo hace todo sin escribir nada: lo que escribiría y los avisos\n"
      "  --estricto       no escribe el resultado si lleva identificadores que ARCHIVO no tiene\n"
      "  --json           el resultado en JSON, con la carga de cada profesor y la comparación\n"
      "  --informe F      escribe además en F una página HTML con lo hecho, los avisos y el horario\n"
      "                   por profesor, grupo y aula tal como lo llevará el resultado\n"
      "  --anterior F     compara con el resultado F en vez de con el que se va a sustituir\n"
      "  --help           esta ayuda\n"
      "  --version        versión del programa\n"
      "\n"
      "Estado de salida: 0 terminado, 1 fallo, 2 uso incorrecto, 3 no existe el archivo,\n"
      "4 la simulación encontró avisos, 5 con --estricto: identificadores que ARCHIVO no\n"
      "tiene, sin resultado escrito.\n";

} // namespace

// Lets runOnDocument parse the arguments, accepting only the options named in the list, and calls
// the lambda with the document file, the exchange folder and the parsed DocumentOptions.
int cmdImportar(const std::vector<std::string>& args)
{
    return runOnDocument(
        "importar", kUsage, args, {"--simular", "--estricto", "--json", "--informe", "--anterior"},
        [](const std::filesystem::path& file, const std::filesystem::path& exchange, const DocumentOptions& options) {
            // Translates the command-line options into the import's own options: strict is copied
            // as is, and earlier is set only when --anterior was given, so otherwise it keeps its
            // default.
            ImportOptions import;
            import.strict = options.strict;
            if (options.earlier)
                import.earlier = pathFromUtf8(*options.earlier);
            // A run's report is written while the run commits its result, and named once it has.
            std::unique_ptr<PreparedReport> report;
            // A simulation writes nothing, so no report is prepared for it even with --informe,
            // and reportOutcome then receives a null report pointer.
            if (options.report && !options.simulate) {
                report = std::make_unique<PreparedReport>(pathFromUtf8(*options.report));
                import.whileCommitting = [&](const ImportSummary& summary) {
                    const RunOutcome outcome = importOutcome(summary, file, RunMode::Run);
                    report->write(outcome, reportContext(options, outcome));
                };
            }
            // Whichever summary comes back, from the simulation or the real run, becomes a single
            // RunOutcome, and modeOf records which kind of run produced it.
            RunOutcome outcome = importOutcome(options.simulate ? simulateImport(file, exchange, import)
                                                                 : runImport(file, exchange, import),
                                               file, modeOf(options.simulate));
            // Only now: the run made the report while it committed its result.
            return reportOutcome(options, std::move(outcome), report.get());
        });
}

} // namespace enlazio::cli
