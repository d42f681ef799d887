// SPDX-License-Identifier: MIT
// Purpose: enlazio-cli revisar: what an export of the document would do silently, with nothing written.
#include "cli/commands.h"
#include "cli/run_command.h"

#include "export/conversions.h"
#include "import/result_document.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace enlazio::cli {
namespace {

// The exit statuses listed are kExitOk, kExitFindings, kExitFailed, kExitUsage and kExitNoFile.
// --help prints this text to standard output, and usage errors print it to standard error.
constexpr const char* kUsage
    = "uso: enlazio-cli revisar ARCHIVO [--exchange DIR] [--importacion] [--json] [--informe INFORME.html]\n"
      "\n"
      "Lee el documento de servicio ARCHIVO como lo leería la exportación, sin escribir nada, y\n"
      "avisa de lo que la exportación haría sin decirlo: qué cambiaría en las tablas de la\n"
      "carpeta de intercambio (altas, bajas y cambios por clave, y las filas de SOLUC que se\n"
      "quedarían sin su profesor, asignatura, aula, grupo o tramo), claves que quedan iguales al cortarlas\n"
      "al ancho de su campo (y cuál tomará la importación), materias repetidas salvo mayúsculas,\n"
      "entradas omitidas o incompletas, caracteres que Windows-1252 no tiene, minutos que no son\n"
      "un entero (la exportación se detendría), tramos sin letra de día, secciones ausentes o\n"
      "vacías, y lo que impediría escribir en la carpeta de intercambio.\n"
      "Con --importacion revisa en cambio la importación a ARCHIVO (vea enlazio-cli importar):\n"
      "los identificadores del resultado que ARCHIVO no tiene como las tablas, y después las\n"
      "filas de SOLUC que no encajan.\n"
      "\n"
      "  --exchange DIR   carpeta de intercambio (por omisión C:\\ATEMP)\n"
      "  --importacion    revisa la importación en vez de la exportación\n"
      "  --json           los avisos en JSON\n"
      "  --informe F      escribe además los avisos en F, una página HTML (con --importacion,\n"
      "                   también el horario que llevaría el resultado)\n"
      "  --help           esta ayuda\n"
      "  --version        versión del programa\n"
      "\n"
      "Estado de salida: 0 sin avisos, 4 con avisos, 1 fallo, 2 uso incorrecto,\n"
      "3 no existe el archivo.\n";

} // namespace

// runOnDocument parses the arguments. It accepts --json, --importacion and --informe on top of
// --exchange, so --simular, --estricto and --anterior are unknown options here and exit with 2.
int cmdRevisar(const std::vector<std::string>& args)
{
    return runOnDocument(
        "revisar", kUsage, args, {"--json", "--importacion", "--informe"},
        [](const std::filesystem::path& file, const std::filesystem::path& exchange, const DocumentOptions& options) {
            // Default options: --estricto is not accepted here, so nothing can change them.
            ImportOptions import;
            const RunOutcome outcome
                = options.importReview ? importOutcome(simulateImport(file, exchange, import), file, RunMode::Review)
                                       : exportOutcome(simulateExport(file, exchange), file, RunMode::Review);
            // Writes the --informe page if one was asked for, prints the text or JSON, and returns
            // the exit status computed from the outcome.
            return reportOutcome(options, outcome);
        });
}

} // namespace enlazio::cli
