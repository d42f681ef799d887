#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: the fault sweep: each file operation of a command failed in turn, and the process ended at each, with what every stop must leave checked.
"""Usage: sweep_cli.py COMMAND [--solo-errores] [--seguir] [--cortes=K [--semilla=S] [--antes-de-sincronizar]]

COMMAND: exportar, importar, restaurar, ini (the window's Aularis.ini write), revisar (revisar
and both --simular). ENLAZIO_FALLOS is the enlazio-fallos program, ENLAZIO_SOURCE_DIR the
project; with ENLAZIO_WINE_RUN the program is a Windows one, run under Wine.

For N = 1, 2, 3 ... the command runs once with its Nth file operation failing ("error:N") and
once ended at it ("caida:N"), in a fresh copy of its world, until a run ends without reaching
N (--solo-errores: only failing; --seguir: every point that breaks a promise told, not only
the first). After each stop: the run failed naming the reason (or, where the failure was recovered,
finished as a complete run does); every table is byte for byte the one before the run or the
one a complete run writes; the result and Aularis.ini are the old or the complete new one;
nothing else changed; the copies folder lists only complete copies of the tables before the
run, and restaurar of the newest gives them back; nothing is left beside them (after a crash a
hidden work file may stay); and a run right after finishes, leaving the complete result and
nothing of the stopped run behind. The reading commands must only read, and change nothing.

--cortes=K cuts the power instead ("corte:N:SEMILLA"): at each N the process ends and the disk
is left as a real one could be after the power comes back, what was not synced lost, torn or
kept. Up to K states per point: the first loses all that was not synced (seed 0), the others
draw their choices from seed S*1000000 + N*100 + k (S is printed; --semilla=S replays it); a
point where nothing was left unsynced has the one state, a crash's. The same checks follow.
--antes-de-sincronizar cuts only just before each operation that makes something durable (sync,
replace, sync-folder) and at the last one, where the most is unsynced (the Windows build under
Wine, where a program start costs much).
"""
import os
import re
import shutil
import sys
import tempfile
import time

import wine_start

PROGRAM = os.environ["ENLAZIO_FALLOS"]
SOURCE = os.environ["ENLAZIO_SOURCE_DIR"]
WINE_RUN = os.environ.get("ENLAZIO_WINE_RUN", "")
DATA = os.path.join(SOURCE, "tests", "data", "export")
TABLES = ["ASIGNOMT", "PROFT", "AULAT", "GRUPOST", "ASIGT", "DIASHORAST"]
CRASH_STATUS = 86
RUNS = 0  # programs started, for the summary
UNSTARTED = 0  # of them, those Wine did not start
# What the failing file system fails with: a full disk, an I/O error, access denied.
REASONS = ("No space left on device", "Input/output error", "Permission denied")
READ_KINDS = {"open-read", "read-stream", "read", "size", "close", "status", "read-link", "identity",
              "file-identity", "list", "lock"}
# Hidden files a run writes before naming them (a table rebuilt, a file replaced whole, a copy
# being made), all named ".<target>.<process>[-<serial>].tmp" (platform/work_file.h).
WORK_FILE = re.compile(r"^\..+\.\d+(_\d+)?(-[^.]*)?\.tmp$")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def native(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\") if WINE_RUN else path


def tree(folder):
    """relative path -> bytes of every file under folder (folders as None)."""
    out = {}
    if not os.path.isdir(folder):
        return out
    for base, folders, files in os.walk(folder):
        for name in folders:
            out[os.path.relpath(os.path.join(base, name), folder)] = None
        for name in files:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = f.read()
    return out


class Run:
    def __init__(self, result):
        self.status = result.returncode
        self.out = result.stdout.decode("utf-8", "replace")
        self.err = result.stderr.decode("utf-8", "replace")
        struck = re.search(r"fallo provocado en la operación (\d+): (\S+) (.*)", self.err)
        self.struck = struck.group(2) + " " + struck.group(3) if struck else None
        count = re.search(r"operaciones de archivo: (\d+)", self.err)
        self.operations = int(count.group(1)) if count else None
        unsynced = re.search(r"corte de luz con la semilla \d+: (\d+) cambios sin sincronizar", self.err)
        self.unsynced = int(unsynced.group(1)) if unsynced else 0
        self.message = "\n".join(line for line in self.err.splitlines()
                                 if not line.startswith(("fallo provocado", "operaciones de archivo", "corte de luz")))

    def __str__(self):
        return f"estado {self.status}\n{self.out}\n{self.err}"


class World:
    """The folders a command works in, made once and copied afresh for every run."""

    def __init__(self, root):
        self.root = root
        self.exchange = os.path.join(root, "ATEMP")
        self.documents = os.path.join(root, "delphos")
        self.data = os.path.join(root, "datos")
        self.copies = os.path.join(self.data, "Enlazio" if WINE_RUN else "enlazio", "copias")
        self.settings = os.path.join(root, "aularis")
        for folder in (self.exchange, self.documents, self.data, self.settings):
            os.makedirs(folder)
        self.document = os.path.join(self.documents, "horario.xml")
        self.result = os.path.join(self.documents, "ResultadoAulixhorario.xml")
        self.ini = os.path.join(self.settings, "Aularis.ini")

    def run(self, *args, fault=None, record=None):
        env = dict(os.environ, ENLAZIO_FALLOS_DATOS=native(self.data))
        env.pop("ENLAZIO_FALLO", None)
        env.pop("ENLAZIO_FALLO_REGISTRO", None)
        if fault:
            env["ENLAZIO_FALLO"] = fault
        if record:
            env["ENLAZIO_FALLO_REGISTRO"] = native(record)
        global RUNS, UNSTARTED
        command = ([WINE_RUN] if WINE_RUN else []) + [PROGRAM, *args]
        result, repeated = wine_start.run(command, bool(WINE_RUN), env=env, timeout=300)
        RUNS += 1 + repeated
        UNSTARTED += repeated
        return Run(result)

    def export(self, sample, what):
        shutil.copy(os.path.join(DATA, sample), self.document)
        expect_done(self.run("exportar", native(self.document), "--exchange", native(self.exchange)), what)

    def folders(self):
        return {"intercambio": self.exchange, "documentos": self.documents, "copias": self.copies,
                "aularis": self.settings}

    def state(self):
        return {name: tree(folder) for name, folder in self.folders().items()}


def copy_world(template, target):
    shutil.copytree(template.root, target.root, symlinks=True, dirs_exist_ok=True)


def expect_done(run, what):
    check(run.status == 0 and run.struck is None, f"{what}: {run}")


class Command:
    """One command's world, its run, and what a stop must leave."""

    def __init__(self, name, work):
        self.name = name
        self.work = work
        self.pending = []  # (world, check, point) awaiting the run after the stop
        self.template = World(os.path.join(work, "plantilla"))
        self.prepare(self.template)
        self.before = self.template.state()
        scratch = World(os.path.join(work, "completa"))
        copy_world(self.template, scratch)
        record = os.path.join(work, "registro-completa.txt")
        run = self.start(scratch, None, record)
        expect_done(run, f"{name} sin fallos")
        self.operations = run.operations
        with open(record, encoding="utf-8") as f:
            self.kinds = [line.split("\t", 1)[0] for line in f if line.strip()]
        self.complete = scratch.state()
        # Every table a stop may leave is one of these two: our reader reads both.
        for world in (self.template, scratch):
            for table in TABLES if f"{TABLES[0]}.DBF" in self.before["intercambio"] else []:
                shown = world.run("mostrar", table, "--exchange", native(world.exchange), "--csv")
                expect_done(shown, f"mostrar {table}")
        shutil.rmtree(scratch.root)

    # What each command is.
    def prepare(self, world):
        raise NotImplementedError

    def args(self, world):
        raise NotImplementedError

    def start(self, world, fault, record=None):
        return world.run(*self.args(world), fault=fault, record=record)

    def check_stop(self, world, run, crashed):
        raise NotImplementedError

    # What every stop must leave.
    def expect_reason(self, world, run):
        """The message names a file or folder of the run's and the system's reason."""
        # A lock refused is a table another program holds, as far as the system tells.
        reasons = REASONS + (("está abierta en otro programa",) if run.struck.startswith("lock ") else ())
        check(any(reason in run.message for reason in reasons), f"el mensaje no dice la razón: {run}")
        check(native(world.root) in run.message, f"el mensaje no nombra el archivo: {run}")

    def expect_folder(self, world, name, allowed, crashed, others_kept=True):
        """Every file of the folder is one allowed (name -> accepted contents) or, where others_kept,
        as it was; files may be missing only where allowed says None is accepted; after a crash
        hidden work files may stay."""
        now = world.state()[name]
        was = self.before[name]
        for path, content in now.items():
            if path in allowed:
                check(content in allowed[path], f"{name}/{path} no es ni el de antes ni el completo")
            elif crashed and WORK_FILE.match(os.path.basename(path)):
                continue
            elif crashed and name == "intercambio" and path == "ENLAZIO.LCK":
                continue
            else:
                check(others_kept and path in was and was[path] == content, f"{name}/{path} ha cambiado o sobra")
        for path in was:
            if path not in now:
                check(path in allowed and None in allowed[path], f"{name}/{path} ha desaparecido")

    def expect_tables(self, world, run, crashed):
        """The run's reason told; each table the one before or the complete one (only that once the
        run finished); the exchange folder's other files as they were. Returns the tables before,
        the complete ones, and whether the run finished."""
        if not crashed and run.status != 0:
            self.expect_reason(world, run)
        old, new = table_files(self.before["intercambio"]), table_files(self.complete["intercambio"])
        done = run.status == 0
        allowed = {name: {new[name]} if done else {old[name], new[name]} for name in new}
        self.expect_folder(world, "intercambio", allowed, crashed)
        return old, new, done

    def expect_clean(self, world):
        """Nothing hidden left anywhere: no work file, no run lock."""
        for name, files in world.state().items():
            for path in files:
                check(not WORK_FILE.match(os.path.basename(path)) and os.path.basename(path) != "ENLAZIO.LCK",
                      f"queda {name}/{path}")

    def follow_up(self, world, then=lambda: None):
        """The next run finishes and leaves nothing hidden, then `then` checks what it left. A stop
        that left the world as it was needs none: from there the run is the complete one already
        made. The runs after the stops of one sweep go in one program (see run_follow_ups)."""
        if world.state() != self.before:
            self.pending.append((world, then, self.point))

    def run_follow_ups(self):
        """One program runs the command again in every world a stop left changed, one after
        another: they are other processes than the ones that stopped, and a program start costs
        much under Wine."""
        pending, self.pending = self.pending, []
        if not pending:
            return
        listing = os.path.join(self.work, "lote.txt")
        with open(listing, "w", encoding="utf-8") as f:
            for world, _, _ in pending:
                f.write("\t".join([native(world.data), *self.args(world)]) + "\n")
        batch = self.template.run("lote", native(listing))
        statuses = re.findall(r"fin de la orden: estado (\d+)", batch.err)
        check(batch.status == 0 and len(statuses) == len(pending), f"el lote de ejecuciones siguientes: {batch}")
        for (world, then, point), status in zip(pending, statuses):
            try:
                check(int(status) == 0, f"la ejecución siguiente terminó con estado {status}")
                self.expect_clean(world)
                then()
            except Failure as failure:
                self.failed(f"{point} (ejecución siguiente): {failure}")
            shutil.rmtree(world.root)

    def failed(self, text):
        failure = Failure(f"{self.name} {text}")
        if not self.keep_going:
            raise failure from None
        print(f"FALLO: {failure}".splitlines()[0])
        self.failures += 1

    keep_going = False  # every point that breaks a promise told, instead of the first
    failures = 0
    point = ""

    cutting = False  # the power is cut (--cortes=K)
    states = 1  # per point, for a power cut
    seed = 0  # of the power cuts' choices (--semilla=S)
    cut_states = 0  # power-cut states tried

    def cut_points(self):
        """With --antes-de-sincronizar, the points where the most is left unsynced: just before each
        operation that makes something durable, and at the last one."""
        if not self.before_syncs:
            return None
        durable = ("sync", "replace", "sync-folder")
        return [n for n, kind in enumerate(self.kinds, 1) if kind in durable or n == len(self.kinds)]

    before_syncs = False

    def sweep(self, modes=("error", "caida")):
        points = {}
        for mode in modes:
            chosen = self.cut_points() if mode == "corte" else None
            if chosen is not None:
                for n in chosen:
                    world = World(os.path.join(self.work, f"{mode}-{n}"))
                    copy_world(self.template, world)
                    run = self.start(world, f"corte:{n}:0")
                    check(run.struck is not None, f"corte:{n}:0 no alcanzó la operación: {run}")
                    self.check_point(world, run, f"corte:{n}:0", True)
                    self.more_states(n, run)
                points[mode] = f"{len(chosen)} de {len(self.kinds)}"
                self.run_follow_ups()
                continue
            n = 1
            while True:
                fault = f"{mode}:{n}:0" if mode == "corte" else f"{mode}:{n}"
                world = World(os.path.join(self.work, f"{mode}-{n}"))
                copy_world(self.template, world)
                run = self.start(world, fault)
                if run.struck is None:
                    expect_done(run, f"{fault} sin alcanzar la operación")
                    check(run.operations == n - 1, f"{fault}: {run.operations} operaciones")
                    points[mode] = n - 1
                    shutil.rmtree(world.root)
                    break
                self.check_point(world, run, fault, mode != "error")
                if mode == "corte":
                    self.more_states(n, run)
                n += 1
            self.run_follow_ups()
        return points

    def more_states(self, n, run):
        """Other states of the disk where the cut at n found something not yet synced."""
        for k in range(1, self.states if run.unsynced else 1):
            fault = f"corte:{n}:{self.seed * 1000000 + n * 100 + k}"
            world = World(os.path.join(self.work, f"corte-{n}-{k}"))
            copy_world(self.template, world)
            self.check_point(world, self.start(world, fault), fault, True)

    def check_point(self, world, run, fault, crashed):
        """What a stop at one point must leave; the world kept while its next run waits."""
        self.point = f"{fault} ({run.struck})"
        self.cut_states += fault.startswith("corte")
        waiting = len(self.pending)
        try:
            if crashed:
                check(run.status == CRASH_STATUS, f"la caída no terminó el proceso: {run}")
            self.check_stop(world, run, crashed)
        except Failure as failure:
            self.failed(f"{self.point}: {failure}")
        if len(self.pending) == waiting:
            shutil.rmtree(world.root)


def table_files(tables):
    return {f"{t}.DBF": tables[f"{t}.DBF"] for t in TABLES}


class Exportar(Command):
    """exportar over an earlier export's tables (of another document), so that a copy is made."""

    restored = set()

    def prepare(self, world):
        world.export("edge_cases.xml", "la exportación anterior")
        shutil.copy(os.path.join(DATA, "mitad_correcto.xml"), world.document)

    def args(self, world):
        return ["exportar", native(world.document), "--exchange", native(world.exchange)]

    def check_stop(self, world, run, crashed):
        old, new, done = self.expect_tables(world, run, crashed)
        self.expect_folder(world, "documentos", {}, crashed)
        self.expect_copies(world, crashed, done)
        if done:
            self.expect_clean(world)
        self.follow_up(world, lambda: self.expect_folder(world, "intercambio", {name: {new[name]} for name in new},
                                                         False))

    def expect_copies(self, world, crashed, finished):
        """Every copy listed holds the tables from before the run; restaurar of the newest gives them back."""
        copies = world.state()["copias"]
        old = table_files(self.before["intercambio"])
        made = sorted({path.split(os.sep)[0] for path in copies if not path.startswith(".")})
        for folder in made:
            held = {path.split(os.sep, 1)[1]: content for path, content in copies.items()
                    if path.startswith(folder + os.sep) and content is not None}
            check(held.keys() == set(old) | {"ORIGEN.TXT"}, f"la copia {folder} tiene {sorted(held)}")
            check(all(held[name] == old[name] for name in old), f"la copia {folder} no es la de antes")
        for path in copies:
            check(crashed or not path.startswith("."), f"queda en las copias {path}")
        # No table is replaced before its copy is complete, and a finished export made one.
        tables = world.state()["intercambio"]
        replaced = any(tables.get(name) != content for name, content in old.items())
        check(made or not (replaced or finished), "tablas cambiadas sin copia de las de antes")
        # restaurar of copies already restored once, the same bytes in the same places, is not
        # run again: it reads nothing else.
        restored = tuple(sorted((path.split(os.sep, 1)[-1], content) for path, content in copies.items()
                                if not path.startswith(".") and not path.endswith("ORIGEN.TXT")))
        if not made or restored in self.restored:
            return
        self.restored.add(restored)
        scratch = os.path.join(world.root, "restaurada")
        os.makedirs(scratch)
        restored = world.run("restaurar", "1", "--exchange", native(scratch))
        expect_done(restored, "restaurar la copia más nueva")
        check(table_files(tree(scratch)) == old, "restaurar no devuelve las tablas de antes")
        shutil.rmtree(scratch)
        # The copy restaurar keeps of the folder it fills is no copy of this run's.
        for folder in os.listdir(world.copies):
            if folder not in made and not folder.startswith("."):
                shutil.rmtree(os.path.join(world.copies, folder))


class Importar(Command):
    """importar over an older result."""

    def prepare(self, world):
        world.export("mitad_correcto.xml", "la exportación")
        shutil.copy(os.path.join(SOURCE, "samples", "SOLUC.DBF"), os.path.join(world.exchange, "SOLUC.DBF"))
        with open(world.result, "wb") as f:
            f.write(b"el resultado anterior")
        shutil.rmtree(world.copies, ignore_errors=True)

    def args(self, world):
        return ["importar", native(world.document), "--exchange", native(world.exchange)]

    def check_stop(self, world, run, crashed):
        if not crashed and run.status != 0:
            self.expect_reason(world, run)
        name = os.path.basename(world.result)
        old, new = self.before["documentos"][name], self.complete["documentos"][name]
        done = run.status == 0
        self.expect_folder(world, "documentos", {name: {new} if done else {old, new}}, crashed)
        self.expect_folder(world, "intercambio", {}, crashed)
        self.expect_folder(world, "copias", {}, crashed)
        if done:
            self.expect_clean(world)
        self.follow_up(world, lambda: self.expect_folder(world, "documentos", {name: {new}}, False))


class Restaurar(Command):
    """restaurar of the newest copy over tables exported since."""

    KEPT = 10  # the copies kept (exchange_backup.h): the oldest go once a newer one is complete

    def prepare(self, world):
        world.export("edge_cases.xml", "la primera exportación")
        world.export("mitad_correcto.xml", "la segunda exportación")
        # For the power cuts, older copies up to the number kept, so that the new one makes the
        # oldest go (a run that stops then leaves it whole or hidden, never listed half removed).
        if not self.cutting:
            return
        (newest,) = os.listdir(world.copies)
        for i in range(1, self.KEPT):
            old = os.path.join(world.copies, f"20200101-00000{i}-viejo")
            shutil.copytree(os.path.join(world.copies, newest), old)
            with open(os.path.join(old, "ORIGEN.TXT"), encoding="utf-8") as f:
                origin = re.sub(r"marca=\d+", f"marca={i}", f.read())
            with open(os.path.join(old, "ORIGEN.TXT"), "w", encoding="utf-8") as f:
                f.write(origin)

    def args(self, world):
        return ["restaurar", "1", "--exchange", native(world.exchange)]

    def check_stop(self, world, run, crashed):
        old, new, done = self.expect_tables(world, run, crashed)
        # The copies before stay, but for the oldest, which go whole once a newer one is complete;
        # a new one holds the tables restaurar replaces.
        copies = world.state()["copias"]
        for path, content in self.before["copias"].items():
            folder = path.split(os.sep)[0]
            gone = folder.endswith("-000001-viejo") and not any(p.startswith(folder + os.sep) for p in copies)
            check(copies.get(path) == content or gone, f"la copia {path} ha cambiado")
        for path, content in copies.items():
            if path in self.before["copias"]:
                continue
            # The oldest copy hidden before it goes, where it could not go: a later run removes it.
            pruned = path.startswith(".20200101-000001-viejo.")
            check(crashed or pruned or not path.startswith("."), f"queda en las copias {path}")
            if path.startswith(".") or content is None or path.endswith("ORIGEN.TXT"):
                continue
            check(content == old.get(os.path.basename(path)), f"la copia nueva {path} no es la de antes")
        # No table is replaced before the copy of the ones it replaces is complete and listed.
        tables = world.state()["intercambio"]
        made = {path.split(os.sep)[0] for path in copies if path not in self.before["copias"]
                and not path.startswith(".") and os.sep in path}
        replaced = any(tables.get(name) != content for name, content in old.items())
        check(not replaced or any(all(copies.get(os.path.join(folder, name)) == content for name, content in old.items())
                                  for folder in made), "tablas cambiadas sin copia de las de antes")
        if done:
            self.expect_clean(world)
        self.follow_up(world)


class Ini(Command):
    """The window's write of its key into Aularis.ini."""

    OLD = b"[Opciones]\r\nCarpeta=C:\\ATEMP\r\n[Transformadores]\r\nTransformado=0\r\n"

    def prepare(self, world):
        with open(world.ini, "wb") as f:
            f.write(self.OLD)

    def args(self, world):
        return ["ini", native(world.ini), "Transformadores", "Transformado", "1"]

    def check_stop(self, world, run, crashed):
        if not crashed and run.status != 0:
            check(f"Unable to write to {native(world.ini)}" in run.message, f"el mensaje: {run}")
        new = self.complete["aularis"]["Aularis.ini"]
        done = run.status == 0
        self.expect_folder(world, "aularis", {"Aularis.ini": {new} if done else {self.OLD, new}}, crashed)
        if done:
            self.expect_clean(world)
        self.follow_up(world, lambda: self.expect_folder(world, "aularis", {"Aularis.ini": {new}}, False))


class Reading(Command):
    """A command that only reads: every operation is a read, and no stop changes anything."""

    def __init__(self, name, work, args):
        self.arguments = args
        super().__init__(name, work)

    def prepare(self, world):
        Importar.prepare(self, world)

    def args(self, world):
        return [self.arguments[0], native(world.document), "--exchange", native(world.exchange), *self.arguments[1:]]

    def start(self, world, fault, record=None):
        run = super().start(world, fault, record)
        if run.status == 4:  # findings: the run ended as it should
            run.status = 0
        return run

    def check_stop(self, world, run, crashed):
        check(world.state() == self.before, "ha cambiado algo")

    def expect_only_reads(self):
        world = World(os.path.join(self.work, "registro"))
        copy_world(self.template, world)
        record = os.path.join(self.work, "registro.txt")
        expect_done(self.start(world, None, record), f"{self.name} con registro")
        with open(record, encoding="utf-8") as f:
            kinds = {line.split("\t", 1)[0] for line in f if line.strip()}
        check(kinds and kinds <= READ_KINDS, f"{self.name} hace más que leer: {sorted(kinds - READ_KINDS)}")
        check(world.state() == self.before, f"{self.name} ha cambiado algo")
        shutil.rmtree(world.root)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    modes = ("error",) if "--solo-errores" in sys.argv else ("error", "caida")
    Command.keep_going = "--seguir" in sys.argv
    for option in sys.argv[1:]:
        if option.startswith("--cortes="):
            modes = ("corte",)
            Command.cutting = True
            Command.states = int(option.split("=", 1)[1])
            Command.seed = int(time.time()) % 100000
    Command.before_syncs = "--antes-de-sincronizar" in sys.argv
    for option in sys.argv[1:]:
        if option.startswith("--semilla="):
            Command.seed = int(option.split("=", 1)[1])
    if modes == ("corte",):
        print(f"cortes de luz: hasta {Command.states} estados por punto, semilla {Command.seed}"
              f" (--semilla={Command.seed} los repite)")
    if len(args) != 1:
        print(__doc__)
        return 2
    what = args[0]
    # In memory where the system has it: the runs sync every file they write, and the sweep
    # runs them some thousand times.
    memory = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix=f"enlazio-barrido-{what}-", dir=memory)
    try:
        if what == "revisar":
            commands = [Reading("revisar", work + "/r", ["revisar"]),
                        Reading("exportar --simular", work + "/e", ["exportar", "--simular"]),
                        Reading("importar --simular", work + "/i", ["importar", "--simular"])]
            for command in commands:
                command.expect_only_reads()
        else:
            kinds = {"exportar": Exportar, "importar": Importar, "restaurar": Restaurar, "ini": Ini}
            commands = [kinds[what](what, work)]
        for command in commands:
            began, started = time.monotonic(), RUNS
            points = command.sweep(modes)
            print(f"{command.name}: {command.operations} puntos de fallo ("
                  + ", ".join(f"{mode} en {count}" if isinstance(count, str) else f"{mode} en 1..{count}"
                              for mode, count in points.items())
                  + (f", {command.cut_states} estados tras el corte" if command.cut_states else "")
                  + f"), {RUNS - started} programas, {time.monotonic() - began:.0f} s"
                  + (f"; Wine no arrancó {UNSTARTED} y se repitieron" if UNSTARTED else ""))
            if command.failures:
                return 1
    except Failure as failure:
        print(f"FALLO: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
