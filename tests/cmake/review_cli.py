#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: end-to-end checks of "enlazio-cli revisar" and of "exportar/importar --simular": findings as text and
# JSON, exit statuses, and not one byte written anywhere.
"""Usage: review_cli.py CASE

Environment: ENLAZIO_CLI (the enlazio-cli executable), ENLAZIO_SOURCE_DIR (the project root).
Cases: revisar, simular_exportar, simular_importar, usage.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

CLI = os.environ["ENLAZIO_CLI"]
SOURCE = os.environ["ENLAZIO_SOURCE_DIR"]
DATA = os.path.join(SOURCE, "tests", "data", "export")
SAMPLE = os.path.join(SOURCE, "samples", "ies_fuente_nueva.xml")
SAMPLE_SOLUC = os.path.join(SOURCE, "samples", "SOLUC.DBF")
FINDINGS = 4


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def cli(*args, env=None):
    return subprocess.run([CLI, *args], capture_output=True, text=True, env=env)


def snapshot(*folders):
    """Every file under the folders, with its bytes: a dry run must leave all of them as they were."""
    files = {}
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    files[path] = f.read()
    return files


def text_findings(stdout):
    """The lines after "Avisos: N", checked to be N."""
    head, sep, tail = stdout.partition("Avisos: ")
    check(sep, f"sin avisos: {stdout!r}")
    number, _, lines = tail.partition("\n")
    lines = lines.splitlines()
    check(int(number) == len(lines), f"Avisos: {number} con {len(lines)} líneas")
    return head, lines


def same_as_json(lines, report):
    told = [(f["tabla"] + ": " if f["tabla"] else "") + f["mensaje"] for f in report["avisos"]]
    check(told == lines, f"el texto y el JSON difieren:\n{lines}\n{told}")


class Folders:
    def __init__(self, work):
        self.work = work
        self.exchange = os.path.join(work, "atemp")
        self.docs = os.path.join(work, "delphos")
        self.home = os.path.join(work, "datos")  # where an export would keep its copy of the tables
        for folder in (self.exchange, self.docs, self.home):
            os.makedirs(folder)
        self.env = dict(os.environ, XDG_DATA_HOME=self.home)

    def document(self, source):
        target = os.path.join(self.docs, os.path.basename(source))
        shutil.copyfile(source, target)
        return target

    def all(self):
        return snapshot(self.exchange, self.docs, self.home)


def case_revisar(f):
    edge = f.document(os.path.join(DATA, "edge_cases.xml"))
    clean = f.document(os.path.join(DATA, "mitad_correcto.xml"))
    before = f.all()

    result = cli("revisar", edge, "--exchange", f.exchange, env=f.env)
    check(result.returncode == FINDINGS, f"estado {result.returncode}: {result.stderr}")
    head, lines = text_findings(result.stdout)
    check(head == "", f"antes de los avisos: {head!r}")
    kinds_seen = {line.split(":")[0] for line in lines}
    check(kinds_seen == {"ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST"}, f"tablas {kinds_seen}")
    check(any("'LENG2' queda en 'LENG'" in line for line in lines), "falta la clave cortada LENG2")

    result = cli("revisar", edge, "--exchange", f.exchange, "--json", env=f.env)
    check(result.returncode == FINDINGS, f"estado {result.returncode}")
    report = json.loads(result.stdout)
    check(report["orden"] == "revisar" and report["documento"] == edge, f"cabecera {report}")
    check({"clave_repetida", "materia_repetida", "entrada_omitida", "posicion_ausente", "tramo_sin_dia",
           "tramo_sin_nombre"} <= {a["tipo"] for a in report["avisos"]}, f"tipos {report['avisos']}")
    same_as_json(lines, report)

    result = cli("revisar", clean, "--exchange", f.exchange, env=f.env)
    check(result.returncode == 0, f"sin avisos, estado {result.returncode}: {result.stdout}")
    check(result.stdout == "Sin avisos: la exportación no hará nada sin decirlo\n", f"stdout {result.stdout!r}")
    check(json.loads(cli("revisar", clean, "--exchange", f.exchange, "--json", env=f.env).stdout)["avisos"] == [],
          "JSON con avisos")
    check(f.all() == before, "revisar ha escrito algo")


def case_simular_exportar(f):
    # The tables of an earlier export are in place; the simulation of another must leave them so.
    check(cli("exportar", f.document(SAMPLE), "--exchange", f.exchange, env=f.env).returncode == 0, "primera exportación")
    edge = f.document(os.path.join(DATA, "edge_cases.xml"))
    before = f.all()

    simulated = cli("exportar", edge, "--exchange", f.exchange, "--simular", env=f.env)
    check(simulated.returncode == FINDINGS, f"estado {simulated.returncode}: {simulated.stderr}")
    head, lines = text_findings(simulated.stdout)
    check(head.startswith("Simulación: no se ha escrito nada\n"), f"stdout {simulated.stdout!r}")
    as_json = cli("exportar", edge, "--exchange", f.exchange, "--simular", "--json", env=f.env)
    report = json.loads(as_json.stdout)
    check(report["simulacion"] is True, "simulacion")
    same_as_json(lines, report)
    check(f.all() == before, "la simulación ha escrito algo")

    # The real run writes what the simulation said, and tells the same findings.
    copies = os.path.join(f.home, "enlazio", "copias")
    copies_before = len(os.listdir(copies)) if os.path.isdir(copies) else 0
    real = cli("exportar", edge, "--exchange", f.exchange, env=f.env)
    check(real.returncode == 0, f"exportación: {real.stderr}")
    real_head, real_lines = text_findings(real.stdout)
    check(real_head.replace("Proceso finalizado", "Simulación: no se ha escrito nada", 1) == head,
          f"recuentos:\n{real_head}\n{head}")
    check(real_lines == lines, "avisos distintos")
    check(len(os.listdir(copies)) == copies_before + 1, "la exportación real no ha guardado su copia")


def case_simular_importar(f):
    chosen = f.document(SAMPLE)
    check(cli("exportar", chosen, "--exchange", f.exchange, env=f.env).returncode == 0, "exportación")
    shutil.copyfile(SAMPLE_SOLUC, os.path.join(f.exchange, "SOLUC.DBF"))
    before = f.all()

    simulated = cli("importar", chosen, "--exchange", f.exchange, "--simular", env=f.env)
    check(simulated.returncode == FINDINGS, f"estado {simulated.returncode}: {simulated.stderr}")
    head, lines = text_findings(simulated.stdout)
    check(any("DIA 0" in line for line in lines), f"avisos {lines}")
    report = json.loads(cli("importar", chosen, "--exchange", f.exchange, "--simular", "--json", env=f.env).stdout)
    same_as_json(lines, report)
    check(f.all() == before, "la simulación ha escrito algo")

    real = cli("importar", chosen, "--exchange", f.exchange, env=f.env)
    check(real.returncode == 0, f"importación: {real.stderr}")
    real_head, real_lines = text_findings(real.stdout)
    check(real_head.replace("Proceso finalizado", "Simulación: no se ha escrito nada", 1) == head,
          f"recuentos:\n{real_head}\n{head}")
    check(real_lines == lines, "avisos distintos")


def case_usage(f):
    doc = f.document(SAMPLE)
    for args, status in ((["revisar"], 2), (["revisar", doc, "--simular"], 2), (["mostrar", "PROFT", "--simular"], 2),
                         (["revisar", os.path.join(f.docs, "no-existe.xml")], 3),
                         (["revisar", doc, "--exchange"], 2)):
        result = cli(*args, env=f.env)
        check(result.returncode == status, f"{args}: estado {result.returncode}, esperaba {status}")
    broken = os.path.join(f.docs, "roto.xml")
    with open(broken, "w") as out:
        out.write("<SERVICIO><SALIDAS>")
    for command in (["revisar"], ["exportar", "--simular"], ["importar", "--simular"]):
        result = cli(command[0], broken, *command[1:], "--exchange", f.exchange, env=f.env)
        check(result.returncode == 1 and "roto.xml" in result.stderr, f"{command}: {result.returncode} {result.stderr}")


CASES = {
    "revisar": case_revisar,
    "simular_exportar": case_simular_exportar,
    "simular_importar": case_simular_importar,
    "usage": case_usage,
}


def run_case(cases, usage, prefix, folders=None):
    """Runs the case named on the command line in fresh folders (Folders unless told); the exit status."""
    if len(sys.argv) != 2 or sys.argv[1] not in cases:
        sys.exit(usage)
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        try:
            cases[sys.argv[1]]((folders or Folders)(work))
        except CheckFailed as failure:
            print(f"FALLO: {failure}")
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(run_case(CASES, __doc__, "enlazio-revisar."))
