#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: what an export changes in an exchange folder that holds an earlier export's tables and a
# timetable: entries added, removed and changed by key, the timetable rows left unmatched, through
# exportar --simular, revisar and the real run.
"""Usage: drift_cli.py CASE

Environment: ENLAZIO_CLI (the enlazio-cli executable), ENLAZIO_SOURCE_DIR (the project root).
Cases: cada_deriva, sin_deriva, texto, exportacion_real, tabla_ilegible.
"""
import json
import os
import re
import shutil
import sys

from folder_snapshot import snapshot
from review_cli import FINDINGS, SAMPLE, SAMPLE_SOLUC, check, cli, run_case  # noqa: E402

try:
    import dbfread
except ImportError:
    # Must fail, not skip: the rows a change leaves unmatched are counted with it.
    sys.exit("FALLO: falta python3-dbfread; instálelo con apt-get install python3-dbfread")

TABLES = ["ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST"]
DRIFT_KINDS = {"alta", "baja", "cambio", "fila_huerfana", "tabla_ilegible"}
DAY_LETTERS = "LMXJVSD"



def sample_text():
    with open(SAMPLE, encoding="iso-8859-1") as f:
        return f.read()


def without_entry(text, section, marker):
    """The document without the entry of `section` that holds `marker`."""
    start = text.index(f'<listasal seq="{section}">')
    at = text.index(marker, start)
    entry_start = text.rindex("<listasal>", start, at)
    entry_end = text.index("</listasal>", at) + len("</listasal>")
    return text[:entry_start] + text[entry_end:]


def replaced(text, old, new):
    check(old in text, f"la muestra no tiene {old!r}")
    return text.replace(old, new, 1)


def slot_of(row):
    day = int(row["DIA"])
    return (DAY_LETTERS[day - 1] if 1 <= day <= 7 else "") + str(int(row["HORA"]))


def placed_rows(field, code):
    """The rows of the sample's SOLUC the import writes (DIA not 0) that carry the code: the
    first (from 1) and how many, as an independent dBase reader sees them."""
    rows = [i + 1 for i, row in enumerate(dbfread.DBF(SAMPLE_SOLUC, encoding="cp1252"))
            if int(row["DIA"] or 0) != 0 and (slot_of(row) if field == "TRAMO" else row[field].rstrip()) == code]
    check(rows, f"SOLUC no tiene filas con {field} {code!r}")
    return rows[0], len(rows)


# One kind of drift each: the sample as the service gives it later, the changes per table that
# follow (added, removed, changed), what each finding names, and the SOLUC codes it orphans.
DRIFTS = {
    "profesor_sustituido": (
        lambda t: replaced(t, ">4815203<", ">4999001<"),
        {"PROFT": (0, 0, 1)},
        [("cambio", "PROFT", "cambio en ABREV 'MAM': X_EMPLEADO '4815203' → '4999001'")],
        []),
    "profesor_ido": (
        lambda t: without_entry(t, "PROFESORES", ">4815203<"),
        {"PROFT": (0, 1, 0)},
        [("baja", "PROFT", "baja de ABREV 'MAM': NOMBRE 'Álvarez Muñoz, María José', X_EMPLEADO '4815203'")],
        [("PROF", "MAM", "el profesor", "PROFT")]),
    "grupo_renumerado": (
        lambda t: replaced(t, ">7310201<", ">7319901<"),
        {"GRUPOST": (0, 0, 1)},
        [("cambio", "GRUPOST", "cambio en ABREV '1ESA': UNIDAD '7310201' → '7319901'")],
        []),
    "materia_con_otro_codigo": (
        lambda t: replaced(t, '<salida dato="C_CODMATERIA">LEN1<', '<salida dato="C_CODMATERIA">LNG1<'),
        {"ASIGNOMT": (1, 1, 0)},
        [("alta", "ASIGNOMT", "alta de COD 'LNG1': CODLARGO 'LEN1ESO'"),
         ("baja", "ASIGNOMT", "baja de COD 'LEN1': CODLARGO 'LEN1ESO'")],
        [("ASIG", "LEN1", "la asignatura", "ASIGNOMT")]),
    "aula_retirada": (
        lambda t: without_entry(t, "AULAS", ">R1A0011<"),
        {"AULAT": (0, 1, 0)},
        [("baja", "AULAT", "baja de ABREV 'A11': NOMBRE 'Aula 1.1'")],
        [("AULA", "A11", "el aula", "AULAT")]),
    "tramos_redefinidos": (
        lambda t: replaced(replaced(t, '>L6<', '>L7<'), "<salida dato=\"INICIO\">08:30<", "<salida dato=\"INICIO\">08:00<"),
        {"DIASHORAST": (1, 1, 1)},
        [("cambio", "DIASHORAST", "cambio en DIHO 'L1': HORADESDE '08:30' → '08:00'"),
         ("alta", "DIASHORAST", "alta de DIHO 'L7'"),
         ("baja", "DIASHORAST", "baja de DIHO 'L6'")],
        [("TRAMO", "L6", "el tramo", "DIASHORAST")]),
}


class Folders:
    """An exchange folder with the sample's tables from a real export and the sample's SOLUC."""

    def __init__(self, work):
        self.work = work
        self.home = os.path.join(work, "datos")
        os.makedirs(self.home)
        self.env = dict(os.environ, XDG_DATA_HOME=self.home)
        self.earlier = os.path.join(work, "anterior")
        os.makedirs(self.earlier)
        result = cli("exportar", SAMPLE, "--exchange", self.earlier, env=self.env)
        check(result.returncode == 0, f"primera exportación: {result.stderr}")
        shutil.copyfile(SAMPLE_SOLUC, os.path.join(self.earlier, "SOLUC.DBF"))

    def exchange(self, name):
        folder = os.path.join(self.work, name)
        shutil.copytree(self.earlier, folder)
        return folder

    def document(self, name, text):
        path = os.path.join(self.work, name + ".xml")
        with open(path, "w", encoding="iso-8859-1") as f:
            f.write(text)
        return path


def json_run(*args, env):
    result = cli(*args, "--json", env=env)
    check(result.returncode in (0, FINDINGS), f"{args}: estado {result.returncode}: {result.stderr}")
    return result.returncode, json.loads(result.stdout)


def drift_findings(report):
    """The findings of the comparison, checked to come before every other."""
    avisos = report["avisos"]
    count = 0
    while count < len(avisos) and avisos[count]["tipo"] in DRIFT_KINDS:
        count += 1
    check(all(a["tipo"] not in DRIFT_KINDS for a in avisos[count:]), f"avisos de cambios tras otros: {avisos}")
    return avisos[:count]


def expect_drift(name, report, counts, entries, orphans):
    want = {table: {"altas": 0, "bajas": 0, "cambios": 0} for table in TABLES}
    for table, (added, removed, changed) in counts.items():
        want[table] = {"altas": added, "bajas": removed, "cambios": changed}
    check(report.get("cambios") == want, f"{name}: cambios {report.get('cambios')}, esperaba {want}")
    found = drift_findings(report)
    check(len(found) == len(entries) + len(orphans), f"{name}: {len(found)} avisos de cambios: {found}")
    for (kind, table, start), finding in zip(entries, found):
        check((finding["tipo"], finding["tabla"]) == (kind, table) and finding["mensaje"].startswith(start),
              f"{name}: {finding}, esperaba {kind} {table} {start!r}")
    for (field, code, noun, table), finding in zip(orphans, found[len(entries):]):
        first, rows = placed_rows(field, code)
        told = f"fila {first}: {noun} '{code}' de {rows} {'fila' if rows == 1 else 'filas'} deja de estar en {table}: "
        check((finding["tipo"], finding["tabla"], finding["posicion"]) == ("fila_huerfana", "SOLUC", first)
              and finding["mensaje"].startswith(told), f"{name}: {finding}, esperaba {told!r}")


def case_cada_deriva(f):
    text = sample_text()
    for name, (change, counts, entries, orphans) in DRIFTS.items():
        document = f.document(name, change(text))
        exchange = f.exchange(name)
        before = snapshot(exchange)
        status, simulated = json_run("exportar", document, "--exchange", exchange, "--simular", env=f.env)
        check(status == FINDINGS, f"{name}: --simular, estado {status}")
        expect_drift(name, simulated, counts, entries, orphans)
        status, reviewed = json_run("revisar", document, "--exchange", exchange, env=f.env)
        check(status == FINDINGS, f"{name}: revisar, estado {status}")
        check((reviewed["cambios"], reviewed["avisos"]) == (simulated["cambios"], simulated["avisos"]),
              f"{name}: revisar y --simular difieren:\n{reviewed}\n{simulated}")
        check(snapshot(exchange) == before, f"{name}: revisar o --simular ha escrito en la carpeta")


def case_sin_deriva(f):
    # The sample over its own tables: the same output as over a folder that holds none.
    empty = os.path.join(f.work, "vacia")
    os.makedirs(empty)
    for args in (["exportar", SAMPLE, "--simular"], ["revisar", SAMPLE], ["exportar", SAMPLE, "--simular", "--json"],
                 ["revisar", SAMPLE, "--json"]):
        over_tables = cli(*args, "--exchange", f.earlier, env=f.env)
        over_none = cli(*args, "--exchange", empty, env=f.env)
        check((over_tables.returncode, over_tables.stdout) == (over_none.returncode, over_none.stdout),
              f"{args}: sin cambios la salida difiere:\n{over_tables.stdout}\n{over_none.stdout}")
        check("Cambios en" not in over_tables.stdout and '"cambios"' not in over_tables.stdout, f"{args}: cambios")


def case_texto(f):
    # The counts of records, then the changes per table, then the findings, those of the changes first.
    document = f.document("tramos", DRIFTS["tramos_redefinidos"][0](sample_text()))
    exchange = f.exchange("tramos")
    result = cli("exportar", document, "--exchange", exchange, "--simular", env=f.env)
    check(result.returncode == FINDINGS, f"estado {result.returncode}: {result.stderr}")
    lines = result.stdout.splitlines()
    check(lines[0] == "Simulación: no se ha escrito nada", f"{lines[:1]}")
    check([line.split(":")[0] for line in lines[1:7]] == TABLES, f"recuentos {lines[1:7]}")
    check(lines[7] == "Cambios en DIASHORAST: 1 alta, 1 baja, 1 cambio", f"{lines[7]!r}")
    check(lines[8].startswith("Avisos: "), f"{lines[8]!r}")
    _, report = json_run("exportar", document, "--exchange", exchange, "--simular", env=f.env)
    told = [(a["tabla"] + ": " if a["tabla"] else "") + a["mensaje"] for a in report["avisos"]]
    check(lines[9:] == told, f"el texto y el JSON difieren:\n{lines[9:]}\n{told}")


def case_exportacion_real(f):
    # A teacher gone: the real run over the earlier tables and the timetable tells what the
    # simulation told, after its counts, keeps its copy, and leaves tables a new run finds unchanged.
    document = f.document("ido", DRIFTS["profesor_ido"][0](sample_text()))
    exchange = f.exchange("ido")
    _, simulated = json_run("exportar", document, "--exchange", exchange, "--simular", env=f.env)
    status, real = json_run("exportar", document, "--exchange", exchange, env=f.env)
    check(status == 0, f"exportación: estado {status}")
    check((real["registros"], real["cambios"], real["avisos"])
          == (simulated["registros"], simulated["cambios"], simulated["avisos"] ), f"real y simulada difieren:\n{real}\n{simulated}")
    expect_drift("profesor_ido", real, *DRIFTS["profesor_ido"][1:])
    copies = os.path.join(f.home, "enlazio", "copias")
    check(os.path.isdir(copies) and len(os.listdir(copies)) == 1, "la exportación no ha guardado su copia")
    again = cli("exportar", document, "--exchange", exchange, "--simular", "--json", env=f.env)
    check("cambios" not in json.loads(again.stdout), f"otra vez, cambios: {again.stdout}")
    text = cli("exportar", document, "--exchange", f.exchange("ido-texto"), env=f.env)
    lines = text.stdout.splitlines()
    check(text.returncode == 0 and lines[0] == "Proceso finalizado" and lines[7] == "Cambios en PROFT: 0 altas, 1 baja, 0 cambios",
          f"texto: {text.stdout[:400]!r}")


def case_tabla_ilegible(f):
    # A PROFT that is no table: said once, the other tables compared, the export goes on.
    document = f.document("aula", DRIFTS["aula_retirada"][0](sample_text()))
    exchange = f.exchange("ilegible")
    with open(os.path.join(exchange, "PROFT.DBF"), "wb") as out:
        out.write(b"esto no es una tabla")
    status, report = json_run("exportar", document, "--exchange", exchange, env=f.env)
    check(status == 0, f"estado {status}")
    found = drift_findings(report)
    check([(a["tipo"], a["tabla"]) for a in found] == [("tabla_ilegible", "PROFT"), ("baja", "AULAT"),
                                                       ("fila_huerfana", "SOLUC")], f"avisos {found}")
    check(report["cambios"]["AULAT"] == {"altas": 0, "bajas": 1, "cambios": 0}, f"cambios {report['cambios']}")
    check(len(dbfread.DBF(os.path.join(exchange, "PROFT.DBF"))) == report["registros"]["PROFT"], "PROFT sin reconstruir")


CASES = {
    "cada_deriva": case_cada_deriva,
    "sin_deriva": case_sin_deriva,
    "texto": case_texto,
    "exportacion_real": case_exportacion_real,
    "tabla_ilegible": case_tabla_ilegible,
}


if __name__ == "__main__":
    sys.exit(run_case(CASES, __doc__, "enlazio-deriva.", Folders))
