#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: end-to-end checks of "--informe": the page of every command, and a report that cannot be written
# changes neither the outcome, nor the exit status, nor the tables, nor the result.
"""Usage: report_cli.py CASE

Environment: ENLAZIO_CLI (the enlazio-cli executable), ENLAZIO_SOURCE_DIR (the project root), and for
disco ENLAZIO_FALLOS (enlazio-fallos, the commands over a file system that fails the Nth operation).
Cases: cada_orden, sin_escribir, uso, disco.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLI = os.environ["ENLAZIO_CLI"]
SOURCE = os.environ["ENLAZIO_SOURCE_DIR"]
SAMPLE = os.path.join(SOURCE, "samples", "ies_fuente_nueva.xml")
SAMPLE_SOLUC = os.path.join(SOURCE, "samples", "SOLUC.DBF")
ENV = dict(os.environ, ENLAZIO_REPORT_TIME="14/12/2026 10:00:00", ENLAZIO_HELP_URL="ayuda.html")


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def cli(folder, *args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, env=ENV, cwd=folder)


def files_of(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def school(work, name):
    """A folder with the sample document and an exchange folder holding its export and timetable."""
    folder = os.path.join(work, name)
    os.makedirs(os.path.join(folder, "ATEMP"))
    shutil.copy(SAMPLE, os.path.join(folder, "centro.xml"))
    check(cli(folder, "exportar", "centro.xml", "--exchange", "ATEMP").returncode == 0, "exportación")
    shutil.copy(SAMPLE_SOLUC, os.path.join(folder, "ATEMP", "SOLUC.DBF"))
    return folder


# Each command with its report, and the exit status it ends with on the sample.
COMMANDS = [
    (["exportar", "centro.xml"], 0, "Informe de la exportación"),
    (["exportar", "centro.xml", "--simular"], 4, "Informe de la simulación de la exportación"),
    (["revisar", "centro.xml"], 4, "Revisión de la exportación"),
    (["importar", "centro.xml"], 0, "Informe de la importación"),
    (["importar", "centro.xml", "--simular"], 4, "Informe de la simulación de la importación"),
    (["importar", "centro.xml", "--estricto"], 0, "Informe de la importación"),
    (["revisar", "centro.xml", "--importacion"], 4, "Revisión de la importación"),
]


def case_cada_orden(work):
    plain, reported = school(work, "sin"), school(work, "con")
    for args, status, heading in COMMANDS:
        without = cli(plain, *args, "--exchange", "ATEMP", "--json")
        page = os.path.join(reported, "informe.html")
        with_report = cli(reported, *args, "--exchange", "ATEMP", "--json", "--informe", "informe.html")
        what = " ".join(args)
        check(without.returncode == status and with_report.returncode == status,
              f"{what}: estados {without.returncode} y {with_report.returncode}, no {status}: {with_report.stderr}")
        check(json.loads(with_report.stdout) == json.loads(without.stdout), f"{what}: la salida cambia con --informe")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        os.remove(page)
        check(f"<h1>{heading}</h1>" in html, f"{what}: {html[:600]}")
        check(f'<dd id="estado-salida">{status}</dd>' in html, f"{what}: sin su estado de salida")
        report = json.loads(without.stdout)
        check(len(re.findall(r'<li class="aviso"', html)) == len(report["avisos"]), f"{what}: avisos distintos")
        for table, records in report["registros"].items():
            check(f'<dd data-recuento="{table}">{records}</dd>' in html, f"{what}: {table} {records}")
        draws = args[0] == "importar" or "--importacion" in args
        check(('data-vista="aula"' in html) == draws, f"{what}: el horario {'falta' if draws else 'sobra'}")
        # Nothing else differs: the tables, the copies' absence, the result.
        check(files_of(os.path.join(plain, "ATEMP")) == files_of(os.path.join(reported, "ATEMP")),
              f"{what}: las tablas difieren con --informe")
        for name in ("ResultadoAulixcentro.xml",):
            there = [os.path.exists(os.path.join(f, name)) for f in (plain, reported)]
            check(there[0] == there[1], f"{what}: {name} {there}")
            if there[0]:
                with open(os.path.join(plain, name), "rb") as a, open(os.path.join(reported, name), "rb") as b:
                    check(a.read() == b.read(), f"{what}: el resultado difiere con --informe")
    return "cada orden escribe su informe, y con él la salida, el estado, las tablas y el resultado son los de sin él"


def case_sin_escribir(work):
    plain, reported = school(work, "sin"), school(work, "con")
    os.mkdir(os.path.join(reported, "carpeta.html"))
    for args, status, _ in COMMANDS:
        what = " ".join(args)
        for target in ("carpeta.html", os.path.join("falta", "informe.html"), "centro.xml"):
            before = files_of(reported)
            without = cli(plain, *args, "--exchange", "ATEMP", "--json")
            result = cli(reported, *args, "--exchange", "ATEMP", "--json", "--informe", target)
            check(result.returncode == status, f"{what} --informe {target}: estado {result.returncode}, no {status}")
            report, expected = json.loads(result.stdout), json.loads(without.stdout)
            last = report["avisos"].pop()
            check(last["tipo"] == "informe_no_escrito" and target in last["mensaje"], f"{what}: {last}")
            check(report == expected, f"{what} --informe {target}: la salida cambia")
            after = files_of(reported)
            # Only what the command writes anyway changes: never the document, and no work file stays.
            check(after.get("centro.xml") == before.get("centro.xml"), f"{what}: el documento cambió")
            check(not [n for n in after if n.endswith(".tmp")], f"{what}: queda un archivo de trabajo")
            check(files_of(os.path.join(plain, "ATEMP")) == files_of(os.path.join(reported, "ATEMP")),
                  f"{what}: las tablas difieren")
        # As text, the failure is one more finding.
        result = cli(reported, *args, "--exchange", "ATEMP", "--informe", "carpeta.html")
        check("No se ha escrito el informe" in result.stdout and result.returncode == status, f"{what}: {result.stdout}")
    return "un informe que no se puede escribir es un aviso más; la salida, el estado, las tablas y el resultado no cambian"


def case_uso(work):
    folder = school(work, "uso")
    for args, problem in ((["importar", "centro.xml", "--informe"], "falta el archivo tras --informe"),
                          (["exportar", "centro.xml", "--informe="], "el archivo de --informe está vacío"),
                          (["mostrar", "PROFT", "--informe", "x.html"], "")):
        result = cli(folder, *args)
        check(result.returncode == 2 and problem in result.stderr, f"{args}: {result.returncode} {result.stderr}")
    check(not os.path.exists(os.path.join(folder, "x.html")), "mostrar escribió un informe")
    return "--informe sin archivo es un error de uso, y solo lo aceptan exportar, importar y revisar"


def case_disco(work):
    """Each file operation of an import with its report failed in turn (disk full, I/O error, access
    denied). The report is written while the result is committed, so the operations of the two
    interleave: whatever failed, the older report stays whole unless the run finished and named
    its complete one, and a report that could not be written changes neither the run's status,
    nor its output, nor the tables, nor the result. Each run compares its result with the one it
    replaces: an operation of that read failing leaves the comparison out, and says so."""
    program = os.environ["ENLAZIO_FALLOS"]
    folder = school(work, "disco")
    page = os.path.join(folder, "informe.html")
    result_file = os.path.join(folder, "ResultadoAulixcentro.xml")
    args = ["importar", "centro.xml", "--exchange", "ATEMP", "--json", "--informe", "informe.html"]
    env = dict(ENV, ENLAZIO_FALLOS_DATOS=os.path.join(work, "datos"))
    # The first run makes the result every later one replaces and compares with.
    subprocess.run([program, *args], capture_output=True, text=True, env=env, cwd=folder, check=True)
    whole = subprocess.run([program, *args], capture_output=True, text=True, env=env, cwd=folder)
    check(whole.returncode == 0, f"sin fallo: {whole.returncode} {whole.stderr}")
    operations = int(re.search(r"operaciones de archivo: (\d+)", whole.stderr).group(1))
    with open(page, "rb") as f:
        complete = f.read()
    with open(result_file, "rb") as f:
        result = f.read()
    tables = files_of(os.path.join(folder, "ATEMP"))
    expected = json.loads(whole.stdout)
    check("comparacion" in expected, "sin comparación con el resultado anterior")
    unwritten_runs = failed_runs = uncompared_runs = 0
    for n in range(1, operations + 1):
        with open(page, "w", encoding="utf-8") as f:
            f.write("anterior")
        run = subprocess.run([program, *args], capture_output=True, text=True, cwd=folder,
                             env=dict(env, ENLAZIO_FALLO=f"error:{n}"))
        what = f"error:{n}"
        with open(page, "rb") as f:
            now = f.read()
        uncompared = b"anterior_no_comparable" in run.stdout.encode()
        # Without the comparison the page is another, whole one.
        check(now in (b"anterior", complete) or (uncompared and now.endswith(b"</html>\n")),
              f"{what}: el informe quedó a medias ({len(now)} bytes)")
        check(not [n for n in os.listdir(folder) if n.endswith(".tmp")], f"{what}: queda un archivo de trabajo")
        check(files_of(os.path.join(folder, "ATEMP")) == tables, f"{what}: las tablas cambiaron")
        with open(result_file, "rb") as f:
            check(f.read() == result, f"{what}: el resultado no es el completo")
        if run.returncode != 0:
            # A run that failed names no report of itself.
            check(now == b"anterior", f"{what}: falló ({run.returncode}) y dejó su informe")
            failed_runs += 1
            continue
        report = json.loads(run.stdout)
        unwritten = [a for a in report["avisos"] if a["tipo"] == "informe_no_escrito"]
        report["avisos"] = [a for a in report["avisos"] if a["tipo"] != "informe_no_escrito"]
        if uncompared:
            uncompared_runs += 1
            check(not report.pop("comparacion", None), f"{what}: compara sin poder leer el resultado anterior")
            report["avisos"] = [a for a in report["avisos"] if a["tipo"] != "anterior_no_comparable"]
            report["comparacion"] = expected["comparacion"]
        check(report == expected, f"{what}: la salida cambia")
        check((now == b"anterior") == bool(unwritten), f"{what}: {unwritten} con el informe {now[:20]!r}")
        unwritten_runs += bool(unwritten)
    check(unwritten_runs >= 1 and failed_runs >= 3 and uncompared_runs >= 1,
          f"{unwritten_runs} informes sin escribir, {failed_runs} fallos, {uncompared_runs} sin comparar")
    return (f"cada una de las {operations} operaciones, al fallar: {unwritten_runs} veces el informe no se escribe y la "
            f"importación termina igual, {uncompared_runs} no compara con el resultado anterior y lo dice, "
            f"{failed_runs} la importación falla sin dejar informe suyo")


def main():
    if len(sys.argv) != 2 or f"case_{sys.argv[1]}" not in globals():
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="enlazio-informe-") as work:
        try:
            said = globals()[f"case_{sys.argv[1]}"](work)
        except CheckFailed as failure:
            sys.exit(f"FALLO: {failure}")
    print(f"bien: {said}")


if __name__ == "__main__":
    main()
