// SPDX-License-Identifier: MIT
// Purpose: one outcome of a run told three ways: enlazio-cli's text, its JSON, the window's details.
#include "outcome/run_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace enlazio;

namespace {

RunOutcome exportWithChanges()
{
    RunOutcome outcome;
    outcome.document = "/d/horario.xml";
    outcome.counts = {{"ASIGNOMT", 1}, {"PROFT", 2}};
    outcome.changes = {{"ASIGNOMT", 0, 0, 0}, {"PROFT", 1, 0, 2}};
    outcome.findings = {{FindingKind::EntryAdded, "PROFT", 2, "alta de ABREV 'LMS'"},
                        {FindingKind::FolderMissing, "", 0, "no existe la carpeta \"C:\\ATEMP\""}};
    return outcome;
}

RunOutcome importOf(RunMode mode, RunStatus status, std::vector<Finding> findings)
{
    RunOutcome outcome;
    outcome.direction = RunDirection::Import;
    outcome.mode = mode;
    outcome.status = status;
    outcome.document = "/d/horario.xml";
    outcome.counts = {{"EMPLEADO", 1}, {"ACTIVIDAD", 3}};
    outcome.findings = std::move(findings);
    outcome.result = "/d/ResultadoAulixhorario.xml";
    return outcome;
}

const Finding kDrift{FindingKind::CodeChanged, "AULAT", 4, "fila 4: código cambiado"};

struct Told {
    const char* name;
    RunOutcome outcome;
    std::string text;
    std::string json;
};

TEST(RunOutcome, ToldAsTextAndJson)
{
    const Told cases[] = {
        {"export run", exportWithChanges(),
         "Proceso finalizado\nASIGNOMT: 1 registro\nPROFT: 2 registros\nCambios en PROFT: 1 alta, 0 bajas, 2 cambios\n"
         "Avisos: 2\nPROFT: alta de ABREV 'LMS'\nno existe la carpeta \"C:\\ATEMP\"\n",
         "{\"orden\": \"exportar\", \"simulacion\": false, \"documento\": \"/d/horario.xml\", \"registros\": "
         "{\"ASIGNOMT\": 1, \"PROFT\": 2}, \"cambios\": {\"ASIGNOMT\": {\"altas\": 0, \"bajas\": 0, \"cambios\": 0}, "
         "\"PROFT\": {\"altas\": 1, \"bajas\": 0, \"cambios\": 2}}, \"avisos\": [\n"
         "  {\"tipo\": \"alta\", \"tabla\": \"PROFT\", \"posicion\": 2, \"mensaje\": \"alta de ABREV 'LMS'\"},\n"
         "  {\"tipo\": \"carpeta_ausente\", \"tabla\": \"\", \"posicion\": 0, \"mensaje\": "
         "\"no existe la carpeta \\\"C:\\\\ATEMP\\\"\"}\n]}\n"},
        {"import simulation", importOf(RunMode::Simulation, RunStatus::Done, {}),
         "Simulación: no se ha escrito nada\nDocumento de resultado: /d/ResultadoAulixhorario.xml\n"
         "Secciones de profesor: 1\nEntradas de actividad: 3\n",
         "{\"orden\": \"importar\", \"simulacion\": true, \"documento\": \"/d/horario.xml\", \"registros\": "
         "{\"EMPLEADO\": 1, \"ACTIVIDAD\": 3}, \"avisos\": []}\n"},
        {"import refused", importOf(RunMode::Run, RunStatus::Refused, {kDrift}),
         "Sin resultado (--estricto): no se ha escrito nada\nAvisos: 1\nAULAT: fila 4: código cambiado\n",
         "{\"orden\": \"importar\", \"simulacion\": false, \"documento\": \"/d/horario.xml\", \"resultado_escrito\": "
         "false, \"registros\": {\"EMPLEADO\": 1, \"ACTIVIDAD\": 3}, \"avisos\": [\n  {\"tipo\": \"codigo_cambiado\", "
         "\"tabla\": \"AULAT\", \"posicion\": 4, \"mensaje\": \"fila 4: código cambiado\"}\n]}\n"},
        {"import simulation refused", importOf(RunMode::Simulation, RunStatus::Refused, {kDrift}),
         "Simulación: con --estricto no se escribiría el resultado\nAvisos: 1\nAULAT: fila 4: código cambiado\n", ""},
        {"import review without findings", importOf(RunMode::Review, RunStatus::Done, {}),
         "Sin avisos: la importación no hará nada sin decirlo\n",
         "{\"orden\": \"revisar\", \"simulacion\": true, \"documento\": \"/d/horario.xml\", \"registros\": "
         "{\"EMPLEADO\": 1, \"ACTIVIDAD\": 3}, \"avisos\": []}\n"},
        {"import review with findings", importOf(RunMode::Review, RunStatus::Done, {kDrift}),
         "Avisos: 1\nAULAT: fila 4: código cambiado\n", ""},
    };
    for (const Told& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcomeText(c.outcome), c.text);
        if (!c.json.empty()) {
            EXPECT_EQ(outcomeJson(c.outcome), c.json);
        }
    }
}

// The window's details: the changes per table, then the findings, cut after maxFindings.
TEST(RunOutcome, ToldAsTheWindowsDetails)
{
    EXPECT_EQ(outcomeDetails(exportWithChanges(), 200),
              "Cambios en PROFT: 1 alta, 0 bajas, 2 cambios\nPROFT: alta de ABREV 'LMS'\nno existe la carpeta \"C:\\ATEMP\"\n");
    EXPECT_EQ(outcomeDetails(exportWithChanges(), 1),
              "Cambios en PROFT: 1 alta, 0 bajas, 2 cambios\nPROFT: alta de ABREV 'LMS'\n… y 1 avisos más\n");
    EXPECT_EQ(outcomeDetails(importOf(RunMode::Run, RunStatus::Done, {}), 200), "");
}

} // namespace
