#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: enlazio-cli.exe under Wine against the Linux build: the same bytes from the same input,
# tables held open by another program, non-ASCII paths, one run at a time, and the usual failures.
"""Usage: windows_cli.py CASE

Environment: ENLAZIO_CLI_EXE, ENLAZIO_HOLD_OPEN_EXE, ENLAZIO_HOLD_LOCK_EXE (Windows programs),
ENLAZIO_LINUX_BUILD (the Linux build tree), ENLAZIO_SOURCE_DIR, ENLAZIO_WINE_RUN (scripts/wine-run.sh).
Cases: same_bytes, same_report, held_tables, non_ascii_paths, one_run_at_a_time, failures, copies, cambios, long_paths.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
from folder_snapshot import snapshot  # noqa: E402
import wine_start  # noqa: E402

CLI_EXE = os.environ["ENLAZIO_CLI_EXE"]
HOLD_OPEN_EXE = os.environ["ENLAZIO_HOLD_OPEN_EXE"]
HOLD_LOCK_EXE = os.environ["ENLAZIO_HOLD_LOCK_EXE"]
WINE_RUN = os.environ["ENLAZIO_WINE_RUN"]
SOURCE = os.environ["ENLAZIO_SOURCE_DIR"]
LINUX_BUILD = os.environ.get("ENLAZIO_LINUX_BUILD", "")
SAMPLE = os.path.join(SOURCE, "samples", "ies_fuente_nueva.xml")
SAMPLE_SOLUC = os.path.join(SOURCE, "samples", "SOLUC.DBF")
EDGE = os.path.join(SOURCE, "tests", "data", "export", "edge_cases.xml")
TABLES = ["ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST"]


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def linux_program(name):
    path = os.path.join(LINUX_BUILD, *name.split("/"))
    check(LINUX_BUILD and os.access(path, os.X_OK),
          f"falta el programa de Linux {path}: configure la compilación de Windows con -DENLAZIO_LINUX_BUILD")
    return path


def windows_path(path):
    """The Unix path as a Windows program under Wine names it (drive Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_windows(*args, program=None):
    return wine_start.run([WINE_RUN, program or CLI_EXE, *args], True, timeout=300)[0]


def run_linux(*args):
    return subprocess.run([linux_program("cli/enlazio-cli"), *args], capture_output=True, timeout=300)


def text(output):
    return output.decode("utf-8")



def copy(source, target):
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(data)


def expect_finished(result, what):
    check(result.returncode == 0,
          f"{what}: estado {result.returncode}\n{text(result.stdout)}\n{text(result.stderr)}")
    check(text(result.stdout).startswith("Proceso finalizado"), f"{what}: {text(result.stdout)!r}")


def utf16_copy(source, target):
    """The document in UTF-16 with a byte-order mark: its characters are all within windows-1252."""
    with open(source, "rb") as f:
        document = f.read().decode("iso-8859-1")
    document = document.replace('encoding="ISO-8859-1"', 'encoding="UTF-16"', 1)
    with open(target, "wb") as f:
        f.write(document.encode("utf-16"))


def both_builds(work, name, document, soluc):
    """Exports (and with a SOLUC, imports) the document with each build in folders of its own;
    returns {build: (tables and result bytes, mostrar --csv output of every table)}."""
    outcome = {}
    for build in ("linux", "windows"):
        folder = os.path.join(work, f"{name}-{build}")
        exchange = os.path.join(folder, "ATEMP")
        os.makedirs(exchange)
        chosen = os.path.join(folder, os.path.basename(document))
        copy(document, chosen)
        if build == "linux":
            run, path = run_linux, (lambda p: p)
        else:
            run, path = run_windows, windows_path
        expect_finished(run("exportar", path(chosen), "--exchange", path(exchange)), f"{build}: exportar {name}")
        simulated = None
        if soluc:
            copy(soluc, os.path.join(exchange, "SOLUC.DBF"))
            # The dry run first: it writes nothing, and tells what the real one will.
            tables, beside = snapshot(exchange), sorted(os.listdir(folder))
            dry = run("importar", path(chosen), "--exchange", path(exchange), "--simular", "--json")
            check(dry.returncode == 4, f"{build}: importar --simular {name}: {dry.returncode} {text(dry.stderr)}")
            check(snapshot(exchange) == tables and sorted(os.listdir(folder)) == beside,
                  f"{build}: importar --simular {name} ha escrito algo")
            simulated = json.loads(text(dry.stdout))
            del simulated["documento"]
            expect_finished(run("importar", path(chosen), "--exchange", path(exchange)), f"{build}: importar {name}")
        files = snapshot(exchange)
        if soluc:
            with open(os.path.join(folder, "ResultadoAulix" + os.path.basename(document)), "rb") as f:
                files["resultado"] = f.read()
        listings = {}
        for table in TABLES:
            shown = run("mostrar", table, "--exchange", path(exchange), "--csv")
            check(shown.returncode == 0, f"{build}: mostrar {table}: {text(shown.stderr)}")
            listings[table] = shown.stdout
        outcome[build] = (files, listings)
        outcome[build + "-simulado"] = simulated
    return outcome


def case_same_bytes(work):
    utf16 = os.path.join(work, "utf16.xml")
    utf16_copy(SAMPLE, utf16)
    for name, document, soluc in (("muestra", SAMPLE, SAMPLE_SOLUC), ("bordes", EDGE, None),
                                  ("utf16", utf16, SAMPLE_SOLUC)):
        outcome = both_builds(work, name, document, soluc)
        linux_files, linux_listings = outcome["linux"]
        windows_files, windows_listings = outcome["windows"]
        check(sorted(linux_files) == sorted(windows_files),
              f"{name}: archivos distintos: {sorted(linux_files)} / {sorted(windows_files)}")
        expected = set(TABLES) | ({"SOLUC", "resultado"} if soluc else set())
        check({n.split(".")[0] for n in linux_files} == expected, f"{name}: {sorted(linux_files)}")
        for file in linux_files:
            check(linux_files[file] == windows_files[file], f"{name}: {file} no es igual byte a byte en las dos compilaciones")
        for table in TABLES:
            check(linux_listings[table] == windows_listings[table], f"{name}: mostrar {table} --csv difiere")
        check(outcome["linux-simulado"] == outcome["windows-simulado"],
              f"{name}: importar --simular difiere: {outcome['linux-simulado']} / {outcome['windows-simulado']}")
        # Accents came through, so the equality above says something about the code page.
        check(name == "bordes" or "á".encode() in b"".join(linux_listings.values()),
              f"{name}: ningún carácter acentuado en las tablas")
    # The findings too: the same texts, positions and counts from both builds.
    for document in (SAMPLE, EDGE, utf16):
        reports = []
        for result in (run_linux("revisar", document, "--exchange", work, "--json"),
                       run_windows("revisar", windows_path(document), "--exchange", windows_path(work), "--json")):
            check(result.returncode == 4, f"revisar {document}: estado {result.returncode} {text(result.stderr)}")
            report = json.loads(text(result.stdout))
            del report["documento"]  # the path, spelt each system's way
            reports.append(report)
        check(reports[0] == reports[1], f"revisar {document}: los avisos difieren:\n{reports[0]}\n{reports[1]}")
    # An import whose document drifted from the tables: the same check from both builds.
    exchange = os.path.join(work, "muestra-linux", "ATEMP")
    with open(SAMPLE, "rb") as f:
        drifted = f.read().replace(b'<salida dato="X_EMPLEADO">4815203</salida>',
                                   b'<salida dato="X_EMPLEADO">9990001</salida>', 1)
    now = os.path.join(work, "ahora.xml")
    with open(now, "wb") as f:
        f.write(drifted)
    for args in (["importar", "--simular"], ["revisar", "--importacion"]):
        reports = []
        for result in (run_linux(args[0], now, "--exchange", exchange, *args[1:], "--json"),
                       run_windows(args[0], windows_path(now), "--exchange", windows_path(exchange), *args[1:],
                                   "--json")):
            check(result.returncode == 4, f"{' '.join(args)}: estado {result.returncode} {text(result.stderr)}")
            report = json.loads(text(result.stdout))
            del report["documento"]
            reports.append(report)
        check(reports[0]["avisos"][0]["tipo"] == "profesor_cambiado", f"{' '.join(args)}: {reports[0]['avisos'][:1]}")
        check(reports[0] == reports[1], f"{' '.join(args)}: los avisos difieren:\n{reports[0]}\n{reports[1]}")
    return "tablas, resultado, mostrar, revisar y la deriva de la importación iguales en Linux y Windows"


def case_same_report(work):
    """The report pages of both builds, for the same inputs named the same way, byte for byte."""
    env = dict(os.environ, ENLAZIO_REPORT_TIME="14/12/2026 10:00:00", ENLAZIO_HELP_URL="ayuda.html")
    with open(SAMPLE, "rb") as f:
        drifted = f.read().replace(b'<salida dato="X_EMPLEADO">4815203</salida>',
                                   b'<salida dato="X_EMPLEADO">9990001</salida>', 1)
    runs = [("exportar.html", ["exportar", "centro.xml"], 0),
            ("revisar.html", ["revisar", "centro.xml"], 4),
            ("importar.html", ["importar", "centro.xml"], 0),
            ("simular.html", ["importar", "ahora.xml", "--simular"], 4),
            ("revisar-importacion.html", ["revisar", "ahora.xml", "--importacion"], 4)]
    pages = {}
    for build in ("linux", "windows"):
        folder = os.path.join(work, build)
        os.makedirs(os.path.join(folder, "ATEMP"))
        copy(SAMPLE, os.path.join(folder, "centro.xml"))
        with open(os.path.join(folder, "ahora.xml"), "wb") as f:
            f.write(drifted)
        for page, args, status in runs:
            command = [linux_program("cli/enlazio-cli")] if build == "linux" else [WINE_RUN, CLI_EXE]
            result = wine_start.run([*command, *args, "--exchange", "ATEMP", "--informe", page], build == "windows",
                                    cwd=folder, env=env, timeout=300)[0]
            check(result.returncode == status, f"{build} {page}: estado {result.returncode} {text(result.stderr)}")
            if page == "exportar.html":
                copy(SAMPLE_SOLUC, os.path.join(folder, "ATEMP", "SOLUC.DBF"))
        for page, _, _ in runs:
            with open(os.path.join(folder, page), "rb") as f:
                pages[(build, page)] = f.read()
    for page, _, _ in runs:
        check(pages[("linux", page)] == pages[("windows", page)], f"{page}: el informe difiere entre Linux y Windows")
    check(b'data-vista="grupo"' in pages[("linux", "importar.html")] and b"profesor_cambiado" in pages[("linux", "simular.html")],
          "los informes de la importación no llevan el horario o los avisos")
    return "los informes de exportar, revisar, importar y sus simulaciones iguales byte a byte en Linux y Windows"


def start_holder(args):
    holder = subprocess.Popen([WINE_RUN, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
    line = holder.stdout.readline().decode().strip()
    if line not in ("abierto", "retenido"):
        holder.kill()
        raise CheckFailed(f"{args[0]} no empezó: {line!r} {holder.communicate()[1]!r}")
    return holder


def stop_holder(holder):
    holder.stdin.close()
    holder.wait(timeout=60)


def case_held_tables(work):
    exchange = os.path.join(work, "ATEMP")
    os.makedirs(exchange)
    chosen = os.path.join(work, "centro.xml")
    copy(SAMPLE, chosen)
    expect_finished(run_windows("exportar", windows_path(chosen), "--exchange", windows_path(exchange)),
                    "exportar inicial")
    copy(SAMPLE_SOLUC, os.path.join(exchange, "SOLUC.DBF"))
    for verb, table in (("exportar", "PROFT"), ("exportar", "DIASHORAST"), ("importar", "SOLUC"),
                        ("importar", "AULAT")):
        before = snapshot(exchange)
        holder = start_holder([HOLD_OPEN_EXE, windows_path(os.path.join(exchange, table + ".DBF"))])
        try:
            result = run_windows(verb, windows_path(chosen), "--exchange", windows_path(exchange))
        finally:
            stop_holder(holder)
        message = text(result.stderr)
        check(result.returncode == 1, f"{verb} con {table} abierta: estado {result.returncode} {message}")
        check(table + ".DBF" in message and "está abierta en otro programa" in message,
              f"{verb} con {table} abierta: {message!r}")
        if verb == "importar":
            check(snapshot(exchange) == before, f"{verb}: la carpeta cambió")
            check(not os.path.exists(os.path.join(work, "ResultadoAulixcentro.xml")), f"{verb}: dejó un resultado")
        else:
            # The tables before the held one are rebuilt, as in any failed export; the held one
            # and those after it are as they were.
            after = snapshot(exchange)
            for later in TABLES[TABLES.index(table):]:
                check(after[later + ".DBF"] == before[later + ".DBF"], f"{verb}: {later} cambió")
            check(sorted(after) == sorted(before), f"{verb}: {sorted(after)}")
    return "una tabla abierta en otro programa detiene exportar e importar con su nombre"


def case_non_ascii_paths(work):
    # "Ω" is in no Western code page, so only the UTF-16 file names reach it.
    folder = os.path.join(work, "Documentos ñ € Ω")
    exchange = os.path.join(work, "intercambio ñ€Ω")
    os.makedirs(folder)
    os.makedirs(exchange)
    chosen = os.path.join(folder, "centro ñ€Ω.xml")
    copy(SAMPLE, chosen)
    result = run_windows("exportar", windows_path(chosen), "--exchange", windows_path(exchange))
    expect_finished(result, "exportar con ruta no ASCII")
    check(sorted(os.listdir(exchange)) == sorted(t + ".DBF" for t in TABLES), f"{sorted(os.listdir(exchange))}")
    copy(SAMPLE_SOLUC, os.path.join(exchange, "SOLUC.DBF"))
    result = run_windows("importar", windows_path(chosen), "--exchange", windows_path(exchange))
    expect_finished(result, "importar con ruta no ASCII")
    produced = os.path.join(folder, "ResultadoAulixcentro ñ€Ω.xml")
    check(os.path.isfile(produced), f"falta {produced}: {os.listdir(folder)}")
    check(windows_path(produced) in text(result.stdout), f"la salida no nombra el resultado: {text(result.stdout)!r}")
    shown = run_windows("mostrar", windows_path(os.path.join(exchange, "PROFT.DBF")))
    check(shown.returncode == 0 and "intercambio ñ€Ω" in text(shown.stdout), text(shown.stdout)[:200])
    missing = run_windows("exportar", windows_path(os.path.join(folder, "no está ñ€Ω.xml")))
    check(missing.returncode == 3 and text(missing.stderr) == "No existe archivo\n", text(missing.stderr))
    return "documento, carpeta de intercambio y resultado con ñ, € y Ω"


def big_copy(target, repeats):
    """The sample with its output part repeated: a run long enough to be caught in progress."""
    with open(SAMPLE, "rb") as f:
        document = f.read()
    start = document.index(b"<SALIDAS>") + len(b"<SALIDAS>")
    end = document.index(b"</SALIDAS>")
    with open(target, "wb") as f:
        f.write(document[:start] + document[start:end] * repeats + document[end:])


def case_one_run_at_a_time(work):
    first, second = os.path.join(work, "primero.xml"), os.path.join(work, "segundo.xml")
    big_copy(first, 400)
    big_copy(second, 401)
    reference = {}
    for document in (first, second):
        folder = os.path.join(work, "ref-" + os.path.basename(document))
        os.makedirs(folder)
        expect_finished(run_linux("exportar", document, "--exchange", folder), "referencia")
        reference[document] = snapshot(folder)
    check(reference[first]["PROFT.DBF"] != reference[second]["PROFT.DBF"], "los dos documentos dan las mismas tablas")

    # Two Windows runs started together: one finishes, the other is refused and touches nothing.
    exchange = os.path.join(work, "ATEMP")
    os.makedirs(exchange)
    runs = [subprocess.Popen([WINE_RUN, CLI_EXE, "exportar", windows_path(d), "--exchange", windows_path(exchange)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE) for d in (first, second)]
    # Read while they run: a run that tells many findings fills a pipe nobody empties.
    outputs = [r.communicate(timeout=300) for r in runs]
    outcomes = [(r.returncode, text(out), text(err)) for r, (out, err) in zip(runs, outputs)]
    finished = [i for i, o in enumerate(outcomes) if o[0] == 0]
    refused = [i for i, o in enumerate(outcomes) if o[0] == 1 and "está ocupada por otra exportación" in o[2]]
    check(len(finished) == 1 and len(refused) == 1, f"dos ejecuciones a la vez: {outcomes}")
    winner = (first, second)[finished[0]]
    check(snapshot(exchange) == reference[winner], "las seis tablas no son todas del documento que terminó")

    # Across the builds: a run of either build in progress keeps the other's out.
    for holder_args, refused_run in (
            ([HOLD_LOCK_EXE, windows_path(exchange)],
             lambda: run_linux("exportar", second, "--exchange", exchange)),
            (None, lambda: run_windows("importar", windows_path(first), "--exchange", windows_path(exchange)))):
        before = snapshot(exchange)
        if holder_args:
            holder = start_holder(holder_args)
        else:
            holder = subprocess.Popen([linux_program("tests/hold_run_lock"), exchange], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE)
            check(holder.stdout.readline().decode().strip() == "retenido", "hold_run_lock de Linux no empezó")
        try:
            result = refused_run()
        finally:
            stop_holder(holder)
        check(result.returncode == 1 and "está ocupada por otra exportación" in text(result.stderr),
              f"con la carpeta retenida por la otra compilación: {result.returncode} {text(result.stderr)!r}")
        after = snapshot(exchange)
        after.pop("ENLAZIO.LCK", None)
        before.pop("ENLAZIO.LCK", None)
        check(after == before, "la ejecución rechazada cambió la carpeta")
    check("ENLAZIO.LCK" not in os.listdir(exchange), "quedó el archivo de bloqueo")
    return "una ejecución a la vez por carpeta, entre procesos de Windows y entre las dos compilaciones"


def case_failures(work):
    exchange = os.path.join(work, "ATEMP")
    os.makedirs(exchange)
    chosen = os.path.join(work, "centro.xml")
    copy(SAMPLE, chosen)
    broken = os.path.join(work, "roto.xml")
    with open(broken, "wb") as f:
        f.write(b"<SERVICIO><SALIDAS><listasal seq='MATERIAS'>")
    expect_finished(run_windows("exportar", windows_path(chosen), "--exchange", windows_path(exchange)), "exportar")
    tables = snapshot(exchange)
    cases = [
        ("sin argumentos", [], 2, "uso: enlazio-cli"),
        ("orden desconocida", ["borrar"], 2, "orden desconocida 'borrar'"),
        ("opción desconocida", ["exportar", windows_path(chosen), "--nada"], 2, "opción desconocida '--nada'"),
        ("no existe el documento", ["exportar", windows_path(chosen + ".no")], 3, "No existe archivo"),
        ("documento roto", ["exportar", windows_path(broken), "--exchange", windows_path(exchange)], 1,
         "no es un XML bien formado"),
        ("sin carpeta de intercambio", ["exportar", windows_path(chosen), "--exchange",
                                        windows_path(os.path.join(work, "no-hay"))], 1, "no existe la carpeta"),
        ("importar sin SOLUC", ["importar", windows_path(chosen), "--exchange", windows_path(exchange)], 1, "SOLUC"),
        ("mostrar tabla que falta", ["mostrar", "NADA", "--exchange", windows_path(exchange)], 1,
         "No existe la tabla NADA.DBF"),
    ]
    for what, args, status, message in cases:
        result = run_windows(*args)
        check(result.returncode == status, f"{what}: estado {result.returncode}, se esperaba {status}: {text(result.stderr)!r}")
        check(message in text(result.stderr), f"{what}: {text(result.stderr)!r}")
        check(snapshot(exchange) == tables, f"{what}: la carpeta cambió")
    check(not os.path.exists(os.path.join(work, "ResultadoAulixcentro.xml")), "importar sin SOLUC dejó un resultado")

    # A table made read-only (Wine shows a file without write permission as read-only) stays.
    os.chmod(os.path.join(exchange, "AULAT.DBF"), 0o444)
    try:
        result = run_windows("exportar", windows_path(chosen), "--exchange", windows_path(exchange))
    finally:
        os.chmod(os.path.join(exchange, "AULAT.DBF"), 0o644)
    check(result.returncode == 1 and "es de solo lectura" in text(result.stderr), text(result.stderr))
    check(snapshot(exchange)["AULAT.DBF"] == tables["AULAT.DBF"], "la tabla de solo lectura cambió")

    version = run_windows("--version")
    check(version.returncode == 0 and text(version.stdout).startswith("enlazio-cli "), text(version.stdout))
    return f"{len(cases) + 2} fallos con su estado y su mensaje, la carpeta intacta"


def run_windows_with_local_app_data(local_app_data, *args):
    """enlazio-cli.exe with LOCALAPPDATA set. Wine sets that variable from its registry in the
    first Windows process, whatever the Unix one says; a child of cmd inherits it."""
    command = [WINE_RUN, "cmd", "/c", "set", f"LOCALAPPDATA={windows_path(local_app_data)}&&",
               windows_path(CLI_EXE), *args]
    return wine_start.run(command, True, timeout=300)[0]


def case_copies(work):
    exchange = os.path.join(work, "ATEMP")
    os.makedirs(exchange)
    local_app_data = os.path.join(work, "AppData", "Local")
    copies = os.path.join(local_app_data, "Enlazio", "copias")
    expect_finished(run_windows_with_local_app_data(local_app_data, "exportar", windows_path(EDGE), "--exchange",
                                                    windows_path(exchange)), "exportar a una carpeta vacía")
    check(not os.path.exists(copies), "una carpeta sin tablas dio una copia")
    os.remove(os.path.join(exchange, "AULAT.DBF"))
    before = snapshot(exchange)

    expect_finished(run_windows_with_local_app_data(local_app_data, "exportar", windows_path(SAMPLE), "--exchange",
                                                    windows_path(exchange)), "exportar con copia")
    after = snapshot(exchange)
    made = os.listdir(copies)
    check(len(made) == 1 and made[0].endswith("-ies_fuente_nueva"), f"copias en LOCALAPPDATA: {made}")
    held = snapshot(os.path.join(copies, made[0]))
    check({name: held[name] for name in held if name != "ORIGEN.TXT"} == before, f"la copia: {sorted(held)}")
    check(f"carpeta={windows_path(exchange)}\n".encode() in held["ORIGEN.TXT"], held["ORIGEN.TXT"])

    listing = run_windows_with_local_app_data(local_app_data, "restaurar", "--lista")
    lines = text(listing.stdout).splitlines()
    check(listing.returncode == 0 and len(lines) == 4 and lines[1].startswith("1  ")
          and lines[2] == f"   carpeta de intercambio: {windows_path(exchange)}"
          and lines[3] == "   tablas: ASIGNOMT PROFT GRUPOST ASIGT DIASHORAST", f"restaurar --lista: {lines}")

    holder = start_holder([HOLD_OPEN_EXE, windows_path(os.path.join(exchange, "GRUPOST.DBF"))])
    try:
        refused = run_windows_with_local_app_data(local_app_data, "restaurar")
    finally:
        stop_holder(holder)
    check(refused.returncode == 1 and "GRUPOST.DBF está abierta en otro programa" in text(refused.stderr),
          f"restaurar con GRUPOST abierta: {refused.returncode} {text(refused.stderr)}")
    check(snapshot(exchange) == after, "restaurar rechazado cambió tablas")

    restored = run_windows_with_local_app_data(local_app_data, "restaurar", "1")
    check(restored.returncode == 0 and "No estaban en la copia y se dejan como están: AULAT"
          in text(restored.stdout), f"restaurar: {restored.returncode} {text(restored.stdout)} {text(restored.stderr)}")
    check(snapshot(exchange) == dict(before, **{"AULAT.DBF": after["AULAT.DBF"]}),
          "las tablas restauradas no son las de antes")
    return "la copia antes de exportar va a LOCALAPPDATA y vuelve byte a byte; restaurar respeta una tabla abierta"


def deep_folder(parent):
    """A folder under parent whose Windows path passes MAX_PATH (260) by far. No spaces: the
    copies folder's goes through cmd's set (see run_windows_with_local_app_data)."""
    path = parent
    while len(windows_path(path)) <= 300:
        path = os.path.join(path, f"carpeta_con_un_nombre_largo_ñ_y_€_para_pasar_del_límite_{len(path)}")
    return path


def case_long_paths(work):
    # The document (and its result beside it), the exchange folder and the copies folder (in
    # LOCALAPPDATA), each deeper than 260 characters.
    documents = deep_folder(os.path.join(work, "documentos"))
    exchange = deep_folder(os.path.join(work, "intercambio"))
    local_app_data = deep_folder(os.path.join(work, "datos"))
    for folder in (documents, exchange, local_app_data):
        os.makedirs(folder)
    chosen = os.path.join(documents, "centro.xml")
    copy(SAMPLE, chosen)
    outputs = []

    def run(*args):
        result = run_windows_with_local_app_data(local_app_data, *args)
        outputs.append(text(result.stdout) + text(result.stderr))
        return result

    # What the Linux build writes from the same input, in short paths.
    reference = os.path.join(work, "referencia")
    os.makedirs(reference)
    copy(SAMPLE, os.path.join(reference, "centro.xml"))
    expect_finished(run_linux("exportar", os.path.join(reference, "centro.xml"), "--exchange", reference),
                    "exportar en Linux")
    copy(SAMPLE_SOLUC, os.path.join(reference, "SOLUC.DBF"))
    expect_finished(run_linux("importar", os.path.join(reference, "centro.xml"), "--exchange", reference),
                    "importar en Linux")

    # An earlier export's tables, which the export copies before it replaces them.
    expect_finished(run("exportar", windows_path(EDGE), "--exchange", windows_path(exchange)), "exportar anterior")
    earlier = snapshot(exchange)
    expect_finished(run("exportar", windows_path(chosen), "--exchange", windows_path(exchange)), "exportar")
    exported = snapshot(exchange)
    for table in TABLES:
        check(exported[table + ".DBF"] == snapshot(reference)[table + ".DBF"], f"{table}.DBF no es la de Linux")
    copies = os.path.join(local_app_data, "Enlazio", "copias")
    made = os.listdir(copies)
    check(len(made) == 1, f"copias: {made}")
    held = snapshot(os.path.join(copies, made[0]))
    check({name: held[name] for name in held if name != "ORIGEN.TXT"} == earlier, f"la copia: {sorted(held)}")
    check(f"carpeta={windows_path(exchange)}\n".encode() in held["ORIGEN.TXT"], held["ORIGEN.TXT"])

    copy(SAMPLE_SOLUC, os.path.join(exchange, "SOLUC.DBF"))
    imported = run("importar", windows_path(chosen), "--exchange", windows_path(exchange))
    expect_finished(imported, "importar")
    produced = os.path.join(documents, "ResultadoAulixcentro.xml")
    with open(produced, "rb") as f, open(os.path.join(reference, "ResultadoAulixcentro.xml"), "rb") as g:
        check(f.read() == g.read(), "el resultado no es el de Linux")
    check(windows_path(produced) in text(imported.stdout), f"la salida no nombra el resultado: {text(imported.stdout)!r}")

    listing = run("restaurar", "--lista")
    check(listing.returncode == 0 and f"   carpeta de intercambio: {windows_path(exchange)}"
          in text(listing.stdout).splitlines(), f"restaurar --lista: {text(listing.stdout)!r}")
    restored = run("restaurar", "1")
    check(restored.returncode == 0, f"restaurar: {restored.returncode} {text(restored.stderr)}")
    after = snapshot(exchange)
    check(after == dict(earlier, **{"SOLUC.DBF": after["SOLUC.DBF"]}), "las tablas restauradas no son las de antes")

    # A failure names the user's path too.
    missing = run("mostrar", "NADA", "--exchange", windows_path(exchange))
    check(missing.returncode == 1 and f"No existe la tabla NADA.DBF en la carpeta {windows_path(exchange)}\n"
          in text(missing.stderr), text(missing.stderr))
    # The prefix that lets the system take long paths is the program's own business.
    check(not any("\\\\?\\" in said for said in outputs), "una salida muestra una ruta con \\\\?\\")
    return "documento, resultado, carpeta de intercambio y copias a más de 260 caracteres"


def case_cambios(work):
    # What an export changes over an earlier export's tables and their timetable: the same
    # counts and findings from both builds, in revisar, exportar --simular and the real run.
    earlier = os.path.join(work, "anterior")
    os.makedirs(earlier)
    expect_finished(run_linux("exportar", SAMPLE, "--exchange", earlier), "exportación anterior")
    copy(SAMPLE_SOLUC, os.path.join(earlier, "SOLUC.DBF"))
    reports = {}
    for build, run, path in (("linux", run_linux, lambda p: p), ("windows", run_windows, windows_path)):
        real = os.path.join(work, "real-" + build)
        os.makedirs(real)
        for name in os.listdir(earlier):
            copy(os.path.join(earlier, name), os.path.join(real, name))
        for what, args, status in (("revisar", ["revisar", path(EDGE), "--exchange", path(earlier)], 4),
                                   ("simular", ["exportar", path(EDGE), "--exchange", path(earlier), "--simular"], 4),
                                   ("real", ["exportar", path(EDGE), "--exchange", path(real)], 0)):
            result = run(*args, "--json")
            check(result.returncode == status, f"{build} {what}: estado {result.returncode} {text(result.stderr)}")
            report = json.loads(text(result.stdout))
            del report["documento"]  # the path, spelt each system's way
            kinds = {a["tipo"] for a in report["avisos"]}
            check("cambios" in report and {"alta", "baja", "cambio", "fila_huerfana"} <= kinds,
                  f"{build} {what}: sin cambios: {report}")
            reports[(build, what)] = report
    for what in ("revisar", "simular", "real"):
        check(reports[("linux", what)] == reports[("windows", what)],
              f"{what}: los cambios difieren:\n{reports[('linux', what)]}\n{reports[('windows', what)]}")
    return "los cambios de una exportación (revisar, --simular y la real) iguales en Linux y Windows"


def main():
    if len(sys.argv) != 2 or f"case_{sys.argv[1]}" not in globals():
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="enlazio-windows-") as work:
        try:
            said = globals()[f"case_{sys.argv[1]}"](work)
        except CheckFailed as failure:
            sys.exit(f"FALLO: {failure}")
    print(f"bien: {said}")


if __name__ == "__main__":
    main()
