#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: end-to-end checks of the copy of the tables kept before each export and of
# "enlazio-cli restaurar": round trip, a copy that cannot be made, the last ten kept, held tables, usage.
"""Usage: backup_cli.py CASE

Environment: ENLAZIO_CLI (the enlazio-cli executable), ENLAZIO_HOLD_LOCK (hold_run_lock),
ENLAZIO_SOURCE_DIR (the project root). Each case sets its own XDG_DATA_HOME.
Cases: round_trip, cannot_copy, keeps_ten, held_tables, usage.
"""
import fcntl
import os
import subprocess
import sys
import tempfile

from folder_snapshot import snapshot

CLI = os.environ["ENLAZIO_CLI"]
SOURCE = os.environ["ENLAZIO_SOURCE_DIR"]
SAMPLE = os.path.join(SOURCE, "samples", "ies_fuente_nueva.xml")
EDGE = os.path.join(SOURCE, "tests", "data", "export", "edge_cases.xml")
TABLES = ["ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST"]


def check(condition, message):
    if not condition:
        sys.exit(f"FALLO: {message}")


def cli(data_home, *args):
    env = dict(os.environ, XDG_DATA_HOME=data_home)
    return subprocess.run([CLI, *args], capture_output=True, text=True, env=env)



def copies_folder(data_home):
    return os.path.join(data_home, "enlazio", "copias")


def listing(data_home):
    """restaurar --lista as [(number, time, document, exchange, tables)]."""
    result = cli(data_home, "restaurar", "--lista")
    check(result.returncode == 0, f"restaurar --lista: {result}")
    lines = result.stdout.splitlines()
    if lines[0].startswith("No hay copias"):
        return []
    check(lines[0] == f"Copias de las tablas en {copies_folder(data_home)} (1 es la última):", result.stdout)
    entries = []
    for first, second, third in zip(lines[1::3], lines[2::3], lines[3::3]):
        number, time, document = first.split("  ", 2)
        check(document.startswith("documento: "), first)
        check(second.startswith("   carpeta de intercambio: "), second)
        check(third.startswith("   tablas: "), third)
        entries.append((int(number), time, document[len("documento: "):],
                        second[len("   carpeta de intercambio: "):], third[len("   tablas: "):].split()))
    check(len(lines) == 1 + 3 * len(entries), result.stdout)
    return entries


def export(data_home, document, exchange):
    result = cli(data_home, "exportar", document, "--exchange", exchange)
    check(result.returncode == 0, f"exportar {document}: {result}")


def round_trip(work):
    data_home = os.path.join(work, "datos")
    exchange = os.path.join(work, "ATEMP")
    os.mkdir(exchange)
    export(data_home, EDGE, exchange)
    check(listing(data_home) == [], "una exportación a una carpeta sin tablas hizo una copia")
    os.remove(os.path.join(exchange, "AULAT.DBF"))
    os.rename(os.path.join(exchange, "PROFT.DBF"), os.path.join(exchange, "proft.dbf"))
    before = snapshot(exchange)

    export(data_home, SAMPLE, exchange)
    after = snapshot(exchange)
    check(after != before, "la segunda exportación no cambió las tablas")
    entries = listing(data_home)
    check(len(entries) == 1, f"copias tras la segunda exportación: {entries}")
    number, time, document, folder, tables = entries[0]
    check((number, document, folder) == (1, SAMPLE, exchange), f"copia 1: {entries[0]}")
    check(tables == [t for t in TABLES if t != "AULAT"], f"tablas de la copia: {tables}")
    made = os.listdir(copies_folder(data_home))
    check(len(made) == 1 and made[0].startswith(time.replace("-", "").replace(":", "").replace(" ", "-"))
          and made[0].endswith("-ies_fuente_nueva"), f"carpeta de la copia: {made}")

    result = cli(data_home, "restaurar")
    check(result.returncode == 0, f"restaurar: {result}")
    check(result.stdout.splitlines() == [
        f"Copia 1 ({time}, {SAMPLE}) restaurada en {exchange}",
        "Tablas restauradas: " + ", ".join(t for t in TABLES if t != "AULAT"),
        "No estaban en la copia y se dejan como están: AULAT",
        "Las tablas sustituidas quedan en la copia 1: enlazio-cli restaurar 1 deshace esta restauración",
    ], result.stdout)
    restored = snapshot(exchange)
    # proft.dbf went back where PROFT.DBF is now: the same table for the timetable program.
    expected = dict(before, **{"AULAT.DBF": after["AULAT.DBF"], "PROFT.DBF": before["proft.dbf"]})
    del expected["proft.dbf"]
    check(restored == expected, f"tablas restauradas: {sorted(restored)} frente a {sorted(expected)}")

    # Into another folder, with --exchange: the copy restored above is now the second.
    other = os.path.join(work, "otra")
    os.mkdir(other)
    result = cli(data_home, "restaurar", "2", "--exchange", other)
    check(result.returncode == 0, f"restaurar --exchange: {result}")
    check(snapshot(other) == {name: before[name] for name in before}, "restaurar en otra carpeta")

    # The restore undone: the tables it replaced come back from the copy it made of them.
    result = cli(data_home, "restaurar", "1")
    check(result.returncode == 0, f"deshacer la restauración: {result}")
    check(snapshot(exchange) == after, "deshacer la restauración no devolvió las tablas de antes")


def cannot_copy(work):
    exchange = os.path.join(work, "ATEMP")
    os.mkdir(exchange)
    export(os.path.join(work, "datos"), EDGE, exchange)
    before = snapshot(exchange)
    # A file where the data folder should be: a folder that cannot be made, also for root.
    blocked = os.path.join(work, "bloqueado")
    os.mkdir(blocked)
    with open(os.path.join(blocked, "enlazio"), "w") as f:
        f.write("no es una carpeta")
    result = cli(blocked, "exportar", SAMPLE, "--exchange", exchange)
    check(result.returncode == 1, f"exportar sin poder copiar: {result}")
    check(result.stderr.startswith(f"No se puede hacer la copia de las tablas de {exchange} en {blocked}/enlazio/copias:")
          and "no se ha cambiado ninguna tabla" in result.stderr, result.stderr)
    check(snapshot(exchange) == before, "la exportación cambió tablas sin copia")


def keeps_ten(work):
    data_home = os.path.join(work, "datos")
    exchange = os.path.join(work, "ATEMP")
    os.mkdir(exchange)
    documents = []
    for i in range(13):
        document = os.path.join(work, f"centro{i}.xml")
        with open(EDGE, "rb") as f, open(document, "wb") as out:
            out.write(f.read())
        documents.append(document)
        export(data_home, document, exchange)
    entries = listing(data_home)
    # The first export found no tables; each later one copied its predecessor's.
    check([e[0] for e in entries] == list(range(1, 11)), f"números: {entries}")
    check([e[2] for e in entries] == documents[:2:-1], f"documentos, de la última a la primera: {entries}")
    check(len(os.listdir(copies_folder(data_home))) == 10, f"{os.listdir(copies_folder(data_home))}")


def held_tables(work):
    data_home = os.path.join(work, "datos")
    exchange = os.path.join(work, "ATEMP")
    os.mkdir(exchange)
    export(data_home, EDGE, exchange)
    export(data_home, SAMPLE, exchange)
    before = snapshot(exchange)
    # The lock the tool's own table handles take; a second process holds it.
    holder = subprocess.Popen([sys.executable, "-c", (
        "import fcntl, sys\n"
        "f = open(sys.argv[1], 'rb')\n"
        "fcntl.flock(f, fcntl.LOCK_EX)\n"
        "print('retenido', flush=True)\n"
        "sys.stdin.read()\n"), os.path.join(exchange, "GRUPOST.DBF")],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        check(holder.stdout.readline().strip() == "retenido", "no se retuvo GRUPOST.DBF")
        result = cli(data_home, "restaurar")
        check(result.returncode == 1 and "GRUPOST.DBF está abierta en otro programa" in result.stderr
              and "no se ha cambiado ninguna tabla" in result.stderr, f"restaurar con una tabla retenida: {result}")
        check(snapshot(exchange) == before, "restaurar rechazado cambió tablas")
        result = cli(data_home, "exportar", EDGE, "--exchange", exchange)
        check(result.returncode == 1 and "No se puede hacer la copia" in result.stderr
              and "GRUPOST.DBF está abierta en otro programa" in result.stderr, f"exportar: {result}")
        check(snapshot(exchange) == before, "una exportación sin copia cambió tablas")
        check(len(listing(data_home)) == 1, "una copia a medias quedó en la lista")
    finally:
        holder.stdin.close()
        holder.wait(timeout=30)

    # The run lock of the folder keeps restaurar out as it keeps the runs out.
    lock = subprocess.Popen([os.environ["ENLAZIO_HOLD_LOCK"], exchange], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True)
    try:
        check(lock.stdout.readline().strip() == "retenido", "hold_run_lock no retuvo la carpeta")
        held = snapshot(exchange)  # with the lock file
        result = cli(data_home, "restaurar")
        check(result.returncode == 1 and "está ocupada por otra exportación o importación" in result.stderr,
              f"restaurar con otra ejecución en curso: {result}")
        check(snapshot(exchange) == held, "restaurar rechazado cambió la carpeta")
    finally:
        lock.stdin.close()
        lock.wait(timeout=30)
    check(cli(data_home, "restaurar").returncode == 0, "restaurar tras soltar las tablas")


def usage(work):
    data_home = os.path.join(work, "datos")
    result = cli(data_home, "restaurar", "--lista")
    check(result.returncode == 0 and result.stdout == f"No hay copias de las tablas en {copies_folder(data_home)}\n",
          f"--lista sin copias: {result}")
    result = cli(data_home, "restaurar")
    check(result.returncode == 3 and result.stderr.startswith("No existe la copia 1: hay 0"), f"sin copias: {result}")
    exchange = os.path.join(work, "ATEMP")
    os.mkdir(exchange)
    export(data_home, EDGE, exchange)
    export(data_home, EDGE, exchange)
    for args, status in [
        (["2"], 3),
        (["0"], 2),
        (["-1"], 2),
        (["uno"], 2),
        (["1x"], 2),
        (["1", "2"], 2),
        (["--lista", "1"], 2),
        (["--exchange"], 2),
        (["--nada"], 2),
    ]:
        result = cli(data_home, "restaurar", *args)
        check(result.returncode == status, f"restaurar {args}: {result}")
        if status == 2:
            check("uso: enlazio-cli restaurar" in result.stderr, f"restaurar {args} sin uso: {result.stderr}")
    result = cli(data_home, "restaurar", "--help")
    check(result.returncode == 0 and result.stdout.startswith("uso: enlazio-cli restaurar --lista"), f"{result}")
    result = cli(data_home, "--help")
    check("restaurar [N] [--exchange DIR]" in result.stdout, "la ayuda general no nombra restaurar")


CASES = {f.__name__: f for f in (round_trip, cannot_copy, keeps_ten, held_tables, usage)}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="enlazio-copias-") as work:
        CASES[sys.argv[1]](work)
