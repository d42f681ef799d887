#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: one run at a time per exchange folder: two exports started together end as one finished
# run and one refusal, with six tables from one document; a run in progress keeps exportar and importar out.
import os
import subprocess
import sys
import tempfile

from folder_snapshot import snapshot

CLI = os.environ["ENLAZIO_CLI"]
HOLD_LOCK = os.environ["ENLAZIO_HOLD_LOCK"]
SAMPLE = os.path.join(os.environ["ENLAZIO_SOURCE_DIR"], "samples", "ies_fuente_nueva.xml")
SAMPLE_SOLUC = os.path.join(os.environ["ENLAZIO_SOURCE_DIR"], "samples", "SOLUC.DBF")
BUSY = "está ocupada por otra exportación o importación de Enlazio"


def check(condition, message):
    if not condition:
        sys.exit(f"FALLO: {message}")



def big_copy(target, repeats):
    """The sample with its output part repeated (30 MB): a run that lasts a while."""
    with open(SAMPLE, "rb") as f:
        document = f.read()
    start = document.index(b"<SALIDAS>") + len(b"<SALIDAS>")
    end = document.index(b"</SALIDAS>")
    with open(target, "wb") as f:
        f.write(document[:start] + document[start:end] * repeats + document[end:])


def export(document, exchange):
    return subprocess.run([CLI, "exportar", document, "--exchange", exchange], capture_output=True, text=True)


with tempfile.TemporaryDirectory(prefix="enlazio-bloqueo-") as work:
    documents = [os.path.join(work, "primero.xml"), os.path.join(work, "segundo.xml")]
    big_copy(documents[0], 300)
    big_copy(documents[1], 301)
    reference = {}
    for document in documents:
        folder = os.path.join(work, "ref-" + os.path.basename(document))
        os.mkdir(folder)
        check(export(document, folder).returncode == 0, "la exportación de referencia falló")
        reference[document] = snapshot(folder)
    check(reference[documents[0]]["PROFT.DBF"] != reference[documents[1]]["PROFT.DBF"], "referencias iguales")

    exchange = os.path.join(work, "ATEMP")
    os.mkdir(exchange)
    runs = [subprocess.Popen([CLI, "exportar", d, "--exchange", exchange], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True) for d in documents]
    # Read while they run: a run that tells many findings fills a pipe nobody empties.
    outputs = [r.communicate(timeout=120) for r in runs]
    outcomes = [(r.returncode, out, err) for r, (out, err) in zip(runs, outputs)]
    finished = [i for i, o in enumerate(outcomes) if o[0] == 0 and o[1].startswith("Proceso finalizado")]
    refused = [i for i, o in enumerate(outcomes) if o[0] == 1 and BUSY in o[2]]
    check(len(finished) == 1 and len(refused) == 1, f"dos exportaciones a la vez: {outcomes}")
    check(snapshot(exchange) == reference[documents[finished[0]]],
          "las seis tablas no son todas del documento que terminó")

    with open(SAMPLE_SOLUC, "rb") as f, open(os.path.join(exchange, "SOLUC.DBF"), "wb") as out:
        out.write(f.read())
    chosen = documents[finished[0]]
    for verb in ("exportar", "importar"):
        before = snapshot(exchange)
        holder = subprocess.Popen([HOLD_LOCK, exchange], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        check(holder.stdout.readline().strip() == "retenido", "hold_run_lock no retuvo la carpeta")
        result = subprocess.run([CLI, verb, chosen, "--exchange", exchange], capture_output=True, text=True)
        holder.stdin.close()
        holder.wait(timeout=30)
        check(result.returncode == 1 and BUSY in result.stderr, f"{verb} con otra ejecución en curso: {result}")
        check(snapshot(exchange) == before, f"{verb} rechazado cambió la carpeta")
        check(not os.path.exists(os.path.join(work, "ResultadoAulix" + os.path.basename(chosen))),
              f"{verb} rechazado dejó un resultado")
    check("ENLAZIO.LCK" not in os.listdir(exchange), "quedó el archivo de bloqueo")
print("bien: una ejecución a la vez por carpeta de intercambio")
