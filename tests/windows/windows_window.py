#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: enlazio.exe under Wine, embedded in a host window of ours as the timetable program does it, and stand-alone.
"""Usage: windows_window.py   (on an X display: run it through tests/gui/with_xvfb.sh)

Environment: ENLAZIO_EXE (enlazio.exe), ENLAZIO_CONTRAST_EXE (its test copy that finds high contrast on),
ENLAZIO_WINDOW_HOST_EXE (window_host.exe), ENLAZIO_SOURCE_DIR,
ENLAZIO_WINE_RUN (scripts/wine-run.sh), ENLAZIO_ACCESSIBILITY_READER_EXE (accessibility_reader.exe), WINEPREFIX (the window tests' own prefix), and optionally
ENLAZIO_LINUX_BUILD (its window grabber takes the screenshot) and ENLAZIO_TEST_OUT.
The cases share drive C: of that prefix, so they run one after another in one test.
"""
import os
import shutil
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
import wine_start  # noqa: E402

EXE = os.environ["ENLAZIO_EXE"]
CONTRAST_EXE = os.environ["ENLAZIO_CONTRAST_EXE"]
HOST_EXE = os.environ["ENLAZIO_WINDOW_HOST_EXE"]
READER_EXE = os.environ["ENLAZIO_ACCESSIBILITY_READER_EXE"]
SOURCE = os.environ["ENLAZIO_SOURCE_DIR"]
WINE_RUN = os.environ["ENLAZIO_WINE_RUN"]
PREFIX = os.environ["WINEPREFIX"]
LINUX_BUILD = os.environ.get("ENLAZIO_LINUX_BUILD", "")
OUT = os.environ.get("ENLAZIO_TEST_OUT", "")
# The Linux build's window grabber takes the screenshots.
GRAB = os.path.join(LINUX_BUILD, "tests", "enlazio_test_grab_window") if LINUX_BUILD else ""
DRIVE_C = os.path.join(PREFIX, "drive_c")
ATEMP = os.path.join(DRIVE_C, "ATEMP")
SAMPLE = os.path.join(SOURCE, "tests", "gui", "data", "servicio.xml")
HELP_PAGE = os.path.join(SOURCE, "help", "ayuda.html")
REPORT_LINE = "Informe de la ejecución: "
CAPTION = "Exportar e importar datos entre Aularis y Delphos "
# The records each table gets from the sample.
TABLES = {"ASIGNOMT": 2, "PROFT": 2, "AULAT": 1, "GRUPOST": 1, "ASIGT": 2, "DIASHORAST": 2}
INI = ('; Ajustes de Aularis\r\n[General]\r\nRuta=C:\\AULARIS\\\r\n\r\n[TRANSFORMADORES]\r\nOtro = "a;b"\r\n'
       'Transformado={}\r\n\r\n[Final]\r\nA=1\r\n')


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def fresh_drive():
    shutil.rmtree(ATEMP, ignore_errors=True)
    os.makedirs(os.path.join(ATEMP, "DELPHOS"))
    shutil.copyfile(SAMPLE, os.path.join(ATEMP, "DELPHOS", "servicio.xml"))
    # The sample with two teachers whose ABREV are one once cut to four characters.
    with open(SAMPLE, encoding="utf-8") as sample:
        text = sample.read()
    for old, new in ((">APG<", ">GARCIA<"), (">INR<", ">GARCES<")):
        check(old in text, f"la muestra ya no tiene {old}")
        text = text.replace(old, new, 1)
    with open(os.path.join(ATEMP, "DELPHOS", "avisos.xml"), "w", encoding="utf-8") as findings:
        findings.write(text)
    with open(os.path.join(ATEMP, "DELPHOS", "roto.xml"), "w", encoding="ascii") as broken:
        broken.write('<SERVICIO><SALIDAS><listasal seq="MATERIAS">')


def install(case, program=EXE):
    """A copy of enlazio.exe in a folder of its own on drive C:, with an Aularis.ini of Aularis's and the help."""
    folder = os.path.join(DRIVE_C, "enlazio-prueba", case)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "ayuda"))
    shutil.copyfile(program, os.path.join(folder, "enlazio.exe"))
    shutil.copyfile(HELP_PAGE, os.path.join(folder, "ayuda", "ayuda.html"))
    with open(os.path.join(folder, "Aularis.ini"), "wb") as ini:
        ini.write(INI.format(7).encode("ascii"))
    return folder, "C:\\enlazio-prueba\\" + case + "\\enlazio.exe"


def host(case, verb, answer, *extra):
    folder, exe = install(case)
    run, _ = wine_start.run([WINE_RUN, HOST_EXE, exe, verb, answer, *extra], True, timeout=200)
    out = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    check(run.returncode == 0, f"{case}: window_host terminó con {run.returncode}\n{out}{run.stderr.decode(errors='replace')}")
    report = {"message": [], "buttons": [], "details": []}
    for line in out.splitlines():
        name, _, value = line.partition("=")
        if name in ("message", "buttons", "details"):
            report[name].append(value)
        elif name:
            report[name] = value
    print(f"--- {case}\n{out}", end="")
    check("timeout" not in report, f"{case}: enlazio.exe no terminó por sí solo")
    with open(os.path.join(folder, "Aularis.ini"), "rb") as ini:
        report["ini"] = ini.read().decode("ascii")
    return report


def table_counts():
    counts = {}
    for name in os.listdir(ATEMP) if os.path.isdir(ATEMP) else []:
        stem, ext = os.path.splitext(name)
        if ext.upper() == ".DBF" and stem.upper() in TABLES:
            with open(os.path.join(ATEMP, name), "rb") as table:
                counts[stem.upper()] = int.from_bytes(table.read(8)[4:8], "little")
    return counts


def expect(report, case, *, messages, code, ini_code, child=True, dialogs=1):
    check(report.get("exit") == "0", f"{case}: estado de salida {report.get('exit')}")
    if child:
        check(report.get("child") == "1", f"{case}: la ventana no ha sido hija sin marco de la anfitriona")
    check(report.get("dialogs") == str(dialogs), f"{case}: {report.get('dialogs')} diálogos Archivo XML")
    check(report["message"] == messages, f"{case}: mensajes {report['message']}, se esperaban {messages}")
    check(report.get("transformado") == str(code), f"{case}: Transformado leído {report.get('transformado')}")
    check(report["ini"] == INI.format(ini_code), f"{case}: Aularis.ini es\n{report['ini']!r}")


def unix_path(windows):
    """A path on drive C: as this system sees it."""
    check(windows[:3].upper() == "C:\\", f"{windows} no está en la unidad C:")
    return os.path.join(DRIVE_C, *windows[3:].split("\\"))


def run_report(report, case):
    """The first line of a finished run's details names its report, which exists; the other lines."""
    details = report["details"]
    check(details and details[0].startswith(REPORT_LINE), f"{case}: la primera línea no nombra el informe: {details}")
    page = details[0][len(REPORT_LINE):]
    check(os.path.isfile(unix_path(page)), f"{case}: no existe el informe {page}")
    with open(unix_path(page), "rb") as written:
        check(written.read(15) == b"<!DOCTYPE html>", f"{case}: {page} no es una página")
    return page, details[1:]


def case_export():
    fresh_drive()
    # A typed name without extension: the dialog adds .xml.
    report = host("export", "EXPORTAR", "C:\\ATEMP\\DELPHOS\\servicio")
    expect(report, "export", messages=["Proceso finalizado"], code=1, ini_code=1)
    check(table_counts() == TABLES, f"export: tablas {table_counts()}")
    # Without findings, one button (embedded, no offer) and only the report behind the details:
    # in the user's data folder, never in the exchange folder.
    check(len(report["buttons"]) == 1 and "|" not in report["buttons"][0] and report["buttons"][0],
          f"export: botones {report['buttons']}")
    page, rest = run_report(report, "export")
    check("\\AppData\\Local\\Enlazio\\informes\\exportacion-" in page and page.endswith("-servicio.html"),
          f"export: informe en {page}")
    check(not rest, f"export: el cuadro trae más detalles: {rest}")


def case_export_findings():
    fresh_drive()
    report = host("export-findings", "EXPORTAR", "C:\\ATEMP\\DELPHOS\\avisos.xml")
    # The same end as without findings: the message, one button, the window closed, 1 written.
    expect(report, "export-findings", messages=["Proceso finalizado"], code=1, ini_code=1)
    check(table_counts() == TABLES, f"export-findings: tablas {table_counts()}")
    check(len(report["buttons"]) == 1 and "|" not in report["buttons"][0] and report["buttons"][0],
          f"export-findings: botones {report['buttons']}")
    # The findings wait folded under the expander, and unfold when it is clicked.
    check(report.get("expander") == "Ver detalles", f"export-findings: expansor {report.get('expander')!r}")
    check(report.get("folded") == "1", "export-findings: los detalles no estaban plegados al principio")
    check(report.get("unfolded") == "Ocultar detalles", f"export-findings: expansor abierto {report.get('unfolded')!r}")
    _, details = run_report(report, "export-findings")
    check(len(details) == 1 and details[0].startswith("PROFT: entrada 2: ")
          and "'GARCES'" in details[0] and "'GARC'" in details[0], f"export-findings: detalles {details}")


def case_import():
    fresh_drive()
    expect(host("import-tables", "exportar", "C:\\ATEMP\\DELPHOS\\servicio.xml"), "import-tables",
           messages=["Proceso finalizado"], code=1, ini_code=1)
    subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "make_sample_soluc.py"), ATEMP], check=True,
                   capture_output=True)
    report = host("import", "IMPORTAR", "C:\\ATEMP\\DELPHOS\\servicio.xml")
    expect(report, "import", messages=["Proceso finalizado"], code=1, ini_code=1)
    # The sample timetable leaves rows unplaced (DIA 0): the import's findings unfold the same way.
    page, details = run_report(report, "import")
    check(page == "C:\\ATEMP\\DELPHOS\\ResultadoAulixservicio-informe.html", f"import: informe en {page}")
    check(report.get("expander") == "Ver detalles" and details
          and all(line.startswith(("SOLUC: ", "PROFT: ")) for line in details),
          f"import: detalles {report.get('expander')!r} {details}")
    result = os.path.join(ATEMP, "DELPHOS", "ResultadoAulixservicio.xml")
    check(os.path.isfile(result), "import: falta ResultadoAulixservicio.xml")
    with open(result, "rb") as document:
        content = document.read()
    check(b"EMPLEADO" in content and b"ACTIVIDAD" in content, "import: el resultado no trae el horario")


def case_missing():
    for case, verb, code in (("export-missing", "exportar", -1), ("import-missing", "importar", 0)):
        fresh_drive()
        report = host(case, verb, "-")
        expect(report, case, messages=["No existe archivo"], code=code, ini_code=code)
        check(table_counts() == {}, f"{case}: se han escrito tablas")


def case_failure():
    fresh_drive()
    # Once the message is answered, Return from the keyboard: it presses the button with the focus.
    report = host("failure", "EXPORTAR", "C:\\ATEMP\\DELPHOS\\roto.xml", "tecla")
    check(len(report["message"]) == 1 and report["message"][0].startswith("!"),
          f"failure: se esperaba un aviso de error con su icono, no {report['message']}")
    check(report.get("stayed_open") == "1", "failure: la ventana no se ha quedado abierta")
    check(report.get("ini_while_open") == "7", f"failure: Aularis.ini cambió durante la ejecución fallida")
    # Shown inside the host, the window has taken the keyboard focus, on Salir.
    check(report.get("focus_while_open") == "&Salir", f"failure: foco en {report.get('focus_while_open')!r}")
    # Salir, pressed from the keyboard, then hands back the code the failed run left: 0, as at the start.
    expect(report, "failure", messages=report["message"], code=0, ini_code=0)


def case_standalone_cancel():
    fresh_drive()
    report = host("standalone", "-", "-", "salir")
    check(report.get("stayed_open") == "1", "stand-alone: la ventana no se ha quedado abierta")
    expect(report, "standalone", messages=["No existe archivo"], code=7, ini_code=7, child=False)
    check(table_counts() == {}, "stand-alone: se han escrito tablas")


def case_screenshot():
    grab = GRAB
    if not (grab and os.access(grab, os.X_OK) and OUT):
        print("--- screenshot: sin ENLAZIO_LINUX_BUILD, sin captura")
        return
    fresh_drive()
    tool, window = start_standalone("screenshot")
    try:
        subprocess.run(["sleep", "1"])
        os.makedirs(OUT, exist_ok=True)
        shot = os.path.join(OUT, "window-windows.png")
        samples = subprocess.run([grab, format(int(window), "x"), shot, "3,0", "3,84", "3,168", "3,264"],
                                 capture_output=True, text=True).stdout.split()
        # The client area: the panels' colours at the edges and half height of the gradients.
        check(samples[:5] == ["632x266", "#ffeedd", "#ffffff", "#ccd8e6", "#c2cdfe"], f"screenshot: {samples}")
        print(f"--- screenshot: {shot}")
    finally:
        tool.kill()
        tool.wait()


def set_browser():
    """A stand-in for the desktop's browser, which winebrowser starts with the address; returns its log."""
    script = os.path.join(os.path.dirname(PREFIX), "navegador-prueba")
    log = script + ".log"
    with open(script, "w", encoding="utf-8") as stand_in:
        stand_in.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >>"{log}"\n')
    os.chmod(script, 0o755)
    if os.path.exists(log):
        os.remove(log)
    subprocess.run([WINE_RUN, "reg", "add", "HKCU\\Software\\Wine\\WineBrowser", "/v", "Browsers", "/t", "REG_SZ",
                    "/d", script, "/f"], capture_output=True, timeout=120, check=True)
    return log


def opened(log, count):
    """The addresses the browser was given, once there are count of them (or after 20 s)."""
    lines = []
    for _ in range(200):
        if os.path.exists(log):
            with open(log, encoding="utf-8") as written:
                lines = written.read().splitlines()
            if len(lines) >= count:
                break
        subprocess.run(["sleep", "0.1"])
    return lines


def names_file(url, path):
    """A file:// address, as winebrowser hands it to the Unix browser, naming that file."""
    local = urllib.parse.unquote(url[len("file://"):]) if url.startswith("file://") else ""
    return bool(local) and os.path.exists(local) and os.path.samefile(local, path)


def winhelp_processes():
    """Wine's help engine running in this prefix: their process ids."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if b"winhlp32.exe" not in cmdline.read().lower():
                    continue
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if f"WINEPREFIX={PREFIX}".encode() in environ.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            continue
    return found


def case_help():
    """Without \\BRUNM7\\DELPHOS.HLP, F1 and F1 AYUDA open the tool's help in the browser; with it, WinHelp."""
    fresh_drive()
    log = set_browser()
    shutil.rmtree(os.path.join(DRIVE_C, "BRUNM7"), ignore_errors=True)
    # Started from C:\, so that \BRUNM7 is on drive C:.
    tool, window = start_standalone("ayuda", cwd=DRIVE_C)
    page = os.path.join(DRIVE_C, "enlazio-prueba", "ayuda", "ayuda", "ayuda.html")
    engines = []
    try:
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=20)
        subprocess.run(["xdotool", "key", "F1"], timeout=20)
        lines = opened(log, 1)
        # winebrowser opens a file address at the page's start: it has no place for the "#ventana".
        check(len(lines) == 1 and names_file(lines[0], page), f"ayuda: F1 abrió {lines}, no {page}")
        # Tab from Salir to F1 AYUDA, and Return.
        subprocess.run(["xdotool", "key", "Tab", "Return"], timeout=20)
        lines = opened(log, 2)
        check(len(lines) == 2 and names_file(lines[1], page), f"ayuda: F1 AYUDA abrió {lines}")
        check(not winhelp_processes(), "ayuda: WinHelp se abrió sin DELPHOS.HLP")
        # With the host's file, Wine's engine (a working one) shows it, and no browser opens.
        os.makedirs(os.path.join(DRIVE_C, "BRUNM7"))
        with open(os.path.join(DRIVE_C, "BRUNM7", "DELPHOS.HLP"), "wb") as help_file:
            help_file.write(b"?_\x03\x00")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=20)
        subprocess.run(["xdotool", "key", "F1"], timeout=20)
        for _ in range(200):
            engines = winhelp_processes()
            if engines:
                break
            subprocess.run(["sleep", "0.1"])
        check(engines, "ayuda: F1 con DELPHOS.HLP no abrió WinHelp")
        check(len(opened(log, 3)) == 2, f"ayuda: con DELPHOS.HLP se abrió el navegador: {opened(log, 3)}")
    finally:
        for pid in engines:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        shutil.rmtree(os.path.join(DRIVE_C, "BRUNM7"), ignore_errors=True)
        tool.kill()
        tool.wait()


def case_report_offer():
    """Stand-alone, "Proceso finalizado" offers the report: Alt+A opens it in the browser."""
    fresh_drive()
    log = set_browser()
    report = host("informe", "-", "C:\\ATEMP\\DELPHOS\\servicio.xml", "abrir")
    expect(report, "informe", messages=["Proceso finalizado"], code=7, ini_code=7, child=False)
    check("&Abrir el informe" in report["buttons"][0].split("|"), f"informe: botones {report['buttons']}")
    page, _ = run_report(report, "informe")
    lines = opened(log, 1)
    check(len(lines) == 1 and names_file(lines[0], unix_path(page)), f"informe: el navegador abrió {lines}, no {page}")
    check(report.get("stayed_open") == "1", "informe: la ventana independiente no se ha quedado abierta")


# What a screen reader reads, in order: role (ROLE_SYSTEM_DIALOG, _STATICTEXT, _PUSHBUTTON) and name.
READING = [
    (18, "Exportar e importar datos entre Aularis y Delphos"),
    (41, "Transformar datos desde Delphos hacia Aularis"),
    (43, "Aceptar: transformar datos desde Delphos hacia Aularis"),
    (41, "Transformar datos desde Aularis hacia Delphos"),
    (43, "Aceptar: transformar datos desde Aularis hacia Delphos"),
    (41, "Enlazia, versión 2.5"),
    (43, "Salir"),
    (43, "F1 Ayuda"),
]
FOCUS = ["Salir", "F1 Ayuda", READING[2][1], READING[4][1], "Salir"]


def set_dpi(dpi):
    """The screen's dpi of the prefix, as the display settings write it; read by programs started after."""
    subprocess.run([WINE_RUN, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], capture_output=True, timeout=120, check=True)


def read_window(mode):
    run, _ = wine_start.run([WINE_RUN, READER_EXE, mode], True, timeout=120)
    out = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    check(run.returncode == 0, f"accessibility_reader {mode}: {run.returncode} {out}{run.stderr.decode(errors='replace')}")
    return out.splitlines()


def start_standalone(case, program=EXE, cwd=None):
    _, exe = install(case, program)
    tool = subprocess.Popen([WINE_RUN, os.path.join(DRIVE_C, "enlazio-prueba", case, "enlazio.exe")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd)
    found = subprocess.run(["timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                            f"^{CAPTION}$"], capture_output=True, text=True)
    window = found.stdout.split()[0] if found.stdout.split() else ""
    if not window:
        tool.kill()
        tool.wait()
    check(window, f"{case}: no aparece la ventana")
    return tool, window


def check_reading(case, lines, size):
    """The reader's lines: reading order, descriptions, the client's size, no text clipped or overlapping."""
    objects = [line.split("|") for line in lines if "|" in line]
    for role, name, description in objects:
        print(f"{case}: {role} {name} — {description}")
    check([(int(role), name) for role, name, _ in objects] == READING, f"{case}: se lee {objects}")
    buttons = [description for role, _, description in objects if role == "43"]
    check(all(buttons) and len(set(buttons)) == len(buttons), f"{case}: descripciones {buttons}")
    check(f"size={size[0]}x{size[1]}" in lines, f"{case}: tamaño {lines}")
    faults = [line for line in lines if line.startswith(("clipped=", "overlap="))]
    check(not faults, f"{case}: {faults}")


def case_screen_reader():
    fresh_drive()
    tool, window = start_standalone("lector")
    try:
        check_reading("lector", read_window("tree"), (632, 266))
        # Tab walks the focus round the present order.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], timeout=20)
        walked = []
        for step in range(len(FOCUS)):
            if step:
                subprocess.run(["xdotool", "key", "Tab"], timeout=20)
            walked.append(read_window("focus")[0])
        check(walked == FOCUS, f"lector: orden del foco {walked}")
        # Alt+F4 closes the stand-alone window as its close box does.
        subprocess.run(["xdotool", "key", "alt+F4"], timeout=20)
        try:
            tool.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise CheckFailed("lector: Alt+F4 no ha cerrado la ventana")
    finally:
        if tool.poll() is None:
            tool.kill()
            tool.wait()


def case_scaled():
    grab = GRAB
    try:
        for dpi in (144, 192):
            set_dpi(dpi)
            fresh_drive()
            tool, window = start_standalone(f"dpi{dpi}")
            try:
                size = (632 * dpi // 96, 266 * dpi // 96)
                check_reading(f"dpi{dpi}", read_window("tree"), size)
                if grab and os.access(grab, os.X_OK) and OUT:
                    shot = os.path.join(OUT, f"window-windows-{dpi}dpi.png")
                    at = lambda x, y: f"{x * dpi // 96},{y * dpi // 96}"
                    samples = subprocess.run([grab, format(int(window), "x"), shot, at(3, 0), at(3, 168)],
                                             capture_output=True, text=True).stdout.split()
                    check(samples[:3] == [f"{size[0]}x{size[1]}", "#ffeedd", "#ccd8e6"], f"dpi{dpi}: {samples}")
                    print(f"--- dpi{dpi}: {shot}")
            finally:
                tool.kill()
                tool.wait()
    finally:
        set_dpi(96)


# The system's colours of the high-contrast case, none of them a colour the window paints itself.
SYSTEM_COLOURS = {"Window": (0x10, 0x20, 0x30), "WindowText": (0xF0, 0xE0, 0x40),
                  "ButtonFace": (0x30, 0x00, 0x40), "ButtonText": (0x40, 0xF0, 0xF0)}


def hex_colour(rgb):
    return "#" + "".join(f"{part:02x}" for part in rgb)


def set_system_colours(values):
    """Writes the prefix's system colours ("r g b", or None to remove one) in one registry import."""
    lines = ["REGEDIT4", "", "[HKEY_CURRENT_USER\\Control Panel\\Colors]"]
    lines += [f'"{name}"=' + ("-" if value is None else f'"{value}"') for name, value in values.items()]
    with open(os.path.join(DRIVE_C, "colores.reg"), "w", encoding="ascii") as script:
        script.write("\r\n".join(lines) + "\r\n")
    subprocess.run([WINE_RUN, "regedit", "/S", "C:\\colores.reg"], capture_output=True, timeout=120, check=True)


def system_colours():
    """The prefix's present values of the colours the case sets."""
    run = subprocess.run([WINE_RUN, "reg", "query", "HKCU\\Control Panel\\Colors"], capture_output=True, timeout=120)
    found = {}
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] in SYSTEM_COLOURS and parts[1] == "REG_SZ":
            found[parts[0]] = parts[2].strip()
    return {name: found.get(name) for name in SYSTEM_COLOURS}


def grab_standalone(case, program, points):
    tool, window = start_standalone(case, program)
    try:
        subprocess.run(["sleep", "1"])
        shot = os.path.join(OUT, f"window-windows-{case}.png")
        samples = subprocess.run([GRAB, format(int(window), "x"), shot, *points], capture_output=True,
                                 text=True).stdout.split()
        print(f"--- {case}: {shot} {samples}")
        return samples
    finally:
        tool.kill()
        tool.wait()


def case_high_contrast():
    """The test copy finds high contrast on: panels and labels in the system's colours; enlazio.exe keeps its own."""
    if not (GRAB and os.access(GRAB, os.X_OK) and OUT):
        print("--- high contrast: sin ENLAZIO_LINUX_BUILD, sin captura")
        return
    os.makedirs(OUT, exist_ok=True)
    window, text = (hex_colour(SYSTEM_COLOURS[name]) for name in ("Window", "WindowText"))
    # Four panel edges, then the two titles and the version as rectangles. The buttons are the
    # system's own, which Wine's visual style paints in colours of its own.
    points = ["3,0", "3,84", "3,168", "3,264", "25,24,265,57", "324,24,305,57", "8,240,165,13"]
    before = system_colours()
    set_system_colours({name: " ".join(map(str, rgb)) for name, rgb in SYSTEM_COLOURS.items()})
    try:
        fresh_drive()
        high = grab_standalone("contraste", CONTRAST_EXE, points)
        plain = grab_standalone("sin-contraste", EXE, points)
    finally:
        set_system_colours(before)
    check(len(high) == 8 and len(plain) == 8, f"high contrast: capturas {high} {plain}")
    titles = [colours.split(",") for colours in high[5:8]]
    check(high[:5] == ["632x266", window, window, window, window], f"high contrast: paneles {high[:5]}")
    # Each label: its text in the window-text colour on the window colour, the version no longer red.
    check(all(colours[0] == window and text in colours for colours in titles), f"high contrast: rótulos {titles}")
    check("#ff0000" not in titles[2], f"high contrast: la versión sigue en rojo {titles[2]}")
    # The program that ships, with the same system colours and contrast off: its gradients, its red version.
    check(plain[:5] == ["632x266", "#ffeedd", "#ffffff", "#ccd8e6", "#c2cdfe"], f"sin contraste: paneles {plain[:5]}")
    check("#ff0000" in plain[7].split(","), f"sin contraste: la versión no es roja {plain[7]}")


CASES = [case_export, case_export_findings, case_import, case_missing, case_failure, case_standalone_cancel, case_help,
         case_report_offer, case_screenshot,
         case_high_contrast, case_screen_reader, case_scaled]


def main():
    failures = []
    for case in CASES:
        try:
            case()
        except (CheckFailed, subprocess.TimeoutExpired) as failure:
            failures.append(f"{case.__name__}: {failure}")
    for failure in failures:
        print("FALLO:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
