#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: the window read through the desktop's accessibility bus (AT-SPI) from another process, as a screen reader does.
"""Usage: screen_reader.py   (on an X display with a session bus: with_xvfb.sh dbus-run-session -- ...)

Environment: ENLAZIO_EXE (the window program). Starts it stand-alone, reads its accessibility tree
(names, roles, reading order), walks the keyboard's focus with Tab, and presses Salir through the
bus. Prints what a screen reader would read, one line per object.
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Reading order: role and name of each named object, depth first.
EXPECTED = [
    ("application", "enlazio"),
    ("dialog", "Exportar e importar datos entre Aularis y Delphos"),
    ("panel", "Exportación"),
    ("label", "Transformar datos desde Delphos hacia Aularis"),
    ("push button", "Aceptar: transformar datos desde Delphos hacia Aularis"),
    ("panel", "Importación"),
    ("label", "Transformar datos desde Aularis hacia Delphos"),
    ("push button", "Aceptar: transformar datos desde Aularis hacia Delphos"),
    ("panel", "Versión, salida y ayuda"),
    ("label", "Enlazia, versión 2.5"),
    ("push button", "Salir"),
    ("push button", "F1 Ayuda"),
]
FOCUS = ["Salir", "F1 Ayuda", "Aceptar: transformar datos desde Delphos hacia Aularis",
         "Aceptar: transformar datos desde Aularis hacia Delphos", "Salir"]


def fail(message):
    print("FALLO:", message, file=sys.stderr)
    sys.exit(1)


def find_application(pid, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                    return app
            except gi.repository.GLib.Error:
                pass
        time.sleep(0.2)
    fail("la ventana no aparece en el bus de accesibilidad")


def walk(node, out):
    name = node.get_name() or ""
    if name:
        out.append((node.get_role_name(), name, node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, out)
    return out


def focused(app):
    for _, name, node in walk(app, []):
        if node.get_state_set().contains(Atspi.StateType.FOCUSED):
            return name
    return None


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    tool = subprocess.Popen([os.environ["ENLAZIO_EXE"]], env=env)
    try:
        app = find_application(tool.pid)
        read = walk(app, [])
        for role, name, _ in read:
            print(f"{role}: {name}")
        if [(role, name) for role, name, _ in read] != EXPECTED:
            fail("el lector de pantalla no lee lo esperado")
        descriptions = [node.get_description() for role, _, node in read if role == "push button"]
        if not all(descriptions) or len(set(descriptions)) != len(descriptions):
            fail(f"descripciones de los botones: {descriptions}")

        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(tool.pid)],
                                capture_output=True, text=True, timeout=20).stdout.split()
        if not window:
            fail("no aparece la ventana en X")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True, timeout=20)
        walked = []
        for step in FOCUS:
            deadline = time.monotonic() + 5
            now = focused(app)
            while now != step and time.monotonic() < deadline:
                time.sleep(0.1)
                now = focused(app)
            walked.append(now)
            subprocess.run(["xdotool", "key", "Tab"], check=True, timeout=20)
        print("foco:", " → ".join(str(name) for name in walked))
        if walked != FOCUS:
            fail(f"orden del foco {walked}")

        # Salir pressed through the bus, as a screen reader's user does it, closes the window.
        salir = next(node for role, name, node in read if name == "Salir")
        if salir.get_n_actions() < 1 or not salir.do_action(0):
            fail("Salir no se deja pulsar por el bus de accesibilidad")
        try:
            tool.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("Salir pulsado por el bus no ha cerrado la ventana")
        if tool.returncode != 0:
            fail(f"enlazio terminó con {tool.returncode}")
    finally:
        if tool.poll() is None:
            tool.kill()
            tool.wait()
    print("lector de pantalla: correcto")


if __name__ == "__main__":
    main()
