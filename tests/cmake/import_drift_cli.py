#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: end-to-end checks of an import whose chosen document no longer holds what the tables say: the findings
# first, as text and JSON, importar --estricto writing nothing (exit 5), --simular and revisar --importacion.
"""Usage: import_drift_cli.py CASE

Environment: ENLAZIO_CLI (the enlazio-cli executable), ENLAZIO_SOURCE_DIR (the project root).
Cases: importar, estricto, simular, revisar.
"""
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from review_cli import (FINDINGS, SAMPLE, SAMPLE_SOLUC, Folders, check, cli, run_case,  # noqa: E402
                        same_as_json, text_findings)

DRIFT = 5
DRIFT_KINDS = {"empleado_desconocido", "profesor_cambiado", "identificador_desconocido", "codigo_cambiado"}
# The first teacher of the sample, replaced since the export by another under the same abbreviation.
FIRST_TEACHER = b'<salida dato="X_EMPLEADO">4815203</salida>'
SUBSTITUTE = b'<salida dato="X_EMPLEADO">9990001</salida>'


def drifted_school(f):
    """The sample exported, its timetable in place, and the document as the service gives it now."""
    exported = f.document(SAMPLE)
    check(cli("exportar", exported, "--exchange", f.exchange, env=f.env).returncode == 0, "exportación")
    shutil.copyfile(SAMPLE_SOLUC, os.path.join(f.exchange, "SOLUC.DBF"))
    with open(SAMPLE, "rb") as source:
        document = source.read()
    check(document.count(FIRST_TEACHER) == 1, "la muestra ya no tiene su primer profesor")
    now = os.path.join(f.docs, "ahora.xml")
    with open(now, "wb") as out:
        out.write(document.replace(FIRST_TEACHER, SUBSTITUTE))
    return exported, now


def check_drift_first(findings, what):
    kinds = [finding["tipo"] for finding in findings]
    check(kinds and kinds[0] == "profesor_cambiado", f"{what}: el primer aviso es {kinds[:1]}")
    check(findings[0]["tabla"] == "PROFT" and findings[0]["posicion"] == 1, f"{what}: {findings[0]}")
    check("'4815203'" in findings[0]["mensaje"] and "'9990001'" in findings[0]["mensaje"], f"{what}: {findings[0]}")
    check(not DRIFT_KINDS & set(kinds[1:]), f"{what}: más de un aviso de deriva: {kinds}")


def told(f, *args):
    """The command's findings as text and as JSON, the same, the drift first, status 4: (text before them, report)."""
    result = cli(*args, env=f.env)
    check(result.returncode == FINDINGS, f"{args}: estado {result.returncode}: {result.stderr}")
    head, lines = text_findings(result.stdout)
    report = json.loads(cli(*args, "--json", env=f.env).stdout)
    check_drift_first(report["avisos"], f"{args} --json")
    same_as_json(lines, report)
    return head, report


def case_importar(f):
    exported, now = drifted_school(f)
    result = cli("importar", now, "--exchange", f.exchange, env=f.env)
    check(result.returncode == 0, f"estado {result.returncode}: {result.stderr}")
    head, lines = text_findings(result.stdout)
    check(head.startswith("Proceso finalizado\n"), f"stdout {result.stdout!r}")
    report = json.loads(cli("importar", now, "--exchange", f.exchange, "--json", env=f.env).stdout)
    check_drift_first(report["avisos"], "importar --json")
    same_as_json(lines, report)
    # The result is what it always was: the documents differ only inside the part it replaces.
    check(cli("importar", exported, "--exchange", f.exchange, env=f.env).returncode == 0, "importación sin deriva")
    with open(os.path.join(f.docs, "ResultadoAulixahora.xml"), "rb") as drifted, \
            open(os.path.join(f.docs, "ResultadoAulix" + os.path.basename(exported)), "rb") as plain:
        check(drifted.read() == plain.read(), "el resultado con avisos de deriva no es el de siempre")


def case_estricto(f):
    exported, now = drifted_school(f)
    older = os.path.join(f.docs, "ResultadoAulixahora.xml")
    with open(older, "w") as out:
        out.write("anterior\n")
    before = f.all()
    for extra in ([], ["--json"]):
        result = cli("importar", now, "--exchange", f.exchange, "--estricto", *extra, env=f.env)
        check(result.returncode == DRIFT, f"--estricto {extra}: estado {result.returncode}: {result.stderr}")
        check(f.all() == before, f"--estricto {extra} ha escrito algo")
        if extra:
            report = json.loads(result.stdout)
            check(report["resultado_escrito"] is False, f"JSON {report}")
            check_drift_first(report["avisos"], "--estricto --json")
        else:
            head, lines = text_findings(result.stdout)
            check(head.startswith("Sin resultado (--estricto)"), f"stdout {result.stdout!r}")
            check(lines[0].startswith("PROFT: fila 1: el profesor"), f"primer aviso {lines[0]!r}")
    # Without drift the strict run writes its result as any other.
    result = cli("importar", exported, "--exchange", f.exchange, "--estricto", env=f.env)
    check(result.returncode == 0, f"--estricto sin deriva: estado {result.returncode}: {result.stderr}")
    check(os.path.isfile(os.path.join(f.docs, "ResultadoAulix" + os.path.basename(exported))), "sin resultado")


def case_simular(f):
    _, now = drifted_school(f)
    before = f.all()
    head, _ = told(f, "importar", now, "--exchange", f.exchange, "--simular")
    check(head.startswith("Simulación: no se ha escrito nada\n"), f"stdout {head!r}")
    strict = cli("importar", now, "--exchange", f.exchange, "--simular", "--estricto", env=f.env)
    check(strict.returncode == DRIFT, f"--simular --estricto: estado {strict.returncode}")
    check(f.all() == before, "la simulación ha escrito algo")


def case_revisar(f):
    exported, now = drifted_school(f)
    before = f.all()
    head, report = told(f, "revisar", now, "--exchange", f.exchange, "--importacion")
    check(head == "", f"antes de los avisos: {head!r}")
    check(report["orden"] == "revisar" and report["simulacion"] is True, f"cabecera {report}")
    # The import's own findings, the same as its simulation tells them.
    simulated = json.loads(cli("importar", now, "--exchange", f.exchange, "--simular", "--json", env=f.env).stdout)
    check(simulated["avisos"] == report["avisos"], "revisar --importacion e importar --simular difieren")
    plain = json.loads(cli("revisar", exported, "--exchange", f.exchange, "--importacion", "--json", env=f.env).stdout)
    check(not DRIFT_KINDS & {a["tipo"] for a in plain["avisos"]}, f"deriva sin cambios: {plain['avisos']}")
    check(f.all() == before, "revisar ha escrito algo")


CASES = {"importar": case_importar, "estricto": case_estricto, "simular": case_simular, "revisar": case_revisar}


if __name__ == "__main__":
    sys.exit(run_case(CASES, __doc__, "enlazio-deriva."))
