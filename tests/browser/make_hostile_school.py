#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: write a tiny service document whose names and codes are hostile to a web page (markup, quotes, controls).
"""Usage: make_hostile_school.py OUT.xml

Two teachers, two rooms, two groups and their subjects, two days of two slots: small
enough that every grid of its report is quick to check, with names that try every way
out of an HTML text or attribute (a script that would set window.__enlazioMarca, quotes,
'&', a cell's end tag, control characters, a right-to-left override, characters outside
Windows-1252); of the controls, those XML can carry (tab, line feed, DEL, the C1 block).
Names fill at most the 40 characters the tables keep, codes their 4.
The document is UTF-8, so the characters outside the code page reach the export.
Prints as JSON the texts the import's page must show as they stand: every run of three or
more characters of a name or code that the tables keep (Windows-1252, no control).
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from make_sample_document import section  # noqa: E402  (the sample's own writing of a section)

MARKER_SCRIPT = "<script>window.__enlazioMarca=1</script>"  # 40 characters: a whole name
MARKER_IMG = "<img src=x onerror=__enlazioMarca=1>"

TEACHERS = [  # (employee id, taking of office, name, code)
    ("9000001", "01/09/2020", MARKER_SCRIPT, "<b>&"),
    ("9000002", "01/09/2021", "O'Brien \"Ana\" & </td></tr> \u202eZUR\u202c", "'\"<"),
]
ROOMS = [  # (room id, code, name, building)
    ("RH00001", "</td", "Aula \x7f\t\x85\x9b" + MARKER_IMG[:30], "A"),
    ("RH00002", "&lt;", "Sala Łódź Ωμέγα 中文 😀 \u202e", "A"),
]
GROUPS = [  # (unit id, code, shift, level, course, group)
    ("U900001", "1<A>", "M", "ESO", "1º", "A"),
    ("U900002", "\u202e1B", "M", "ESO", "1º", "B"),
]
SUBJECTS = [  # (catalogue id, code, long code, name)
    ("G90001", "MAT", "MAT1", MARKER_IMG),
    ("G90002", "L&L", "LEN1", "Lengua </td><td>\n\x7f ‘x’ – €"),
]
# (subject, group, room, minutes): two sessions of 55 minutes each.
ASSIGNMENTS = [
    ("MAT", "1<A>", "</td", "110"),
    ("L&L", "1<A>", "&lt;", "110"),
    ("MAT", "\u202e1B", "&lt;", "110"),
    ("L&L", "\u202e1B", "</td", "110"),
]
SLOTS = [("L1", "08:30", "09:25"), ("L2", "09:25", "10:20"), ("M1", "08:30", "09:25"), ("M2", "09:25", "10:20")]


def kept(char):
    if ord(char) < 0x20 or 0x7F <= ord(char) <= 0x9F:
        return False
    try:
        char.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def texts_kept(text):
    runs = "".join(c if kept(c) else "\0" for c in text).split("\0")
    return [run.strip() for run in runs if len(run.strip()) >= 3]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    by_code = {s[1]: s for s in SUBJECTS}
    groups = {g[1]: g for g in GROUPS}
    asignaturas = [(subject, group, room, "M", "ESO", groups[group][4], groups[group][5], minutes, by_code[subject][0])
                   for subject, group, room, minutes in ASSIGNMENTS]
    tramos = [(str(3000 + n), name, start, end, "55") for n, (name, start, end) in enumerate(SLOTS)]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<SERVICIO modulo="HORARIOS" version="2.5">',
             '  <ENTRADAS>',
             '    <entrada dato="D_CENTRO">IES &lt;script&gt;window.__enlazioMarca=1&lt;/script&gt;</entrada>',
             '  </ENTRADAS>',
             '  <SALIDAS>']
    lines += section("MATERIAS", ["X_MATERIAOMC", "C_CODMATERIA", "C_CODLARGO", "D_MATERIA"], SUBJECTS)
    lines += section("PROFESORES", ["X_EMPLEADO", "F_TOMAPOS", "D_NOMBRE", "C_ABREV"], TEACHERS)
    lines += section("AULAS", ["X_DEPENDENCIA", "C_ABREV", "D_DEPENDENCIA", "C_EDIFICIO"], ROOMS)
    lines += section("GRUPOS", ["X_UNIDAD", "C_ABREV", "C_TURNO", "C_NIVEL", "C_CURSO", "C_GRUPO"], GROUPS)
    lines += section("ASIGNATURAS", ["C_MATERIA", "C_UNIDAD", "C_DEPENDENCIA", "C_TURNO", "C_NIVEL", "C_CURSO",
                                     "C_GRUPO", "N_MINUTOS", "X_MATERIAOMC"], asignaturas)
    lines += section("TRAMOS", ["CODIGO_DELPHOS", "NOMBRE", "INICIO", "FIN", "NINUTOS"], tramos)
    lines += ['  </SALIDAS>', '</SERVICIO>', '']
    with open(argv[1], "wb") as out:
        out.write("\n".join(lines).encode("utf-8"))
    shown = ([t[2] for t in TEACHERS] + [r[2] for r in ROOMS] + [s[3] for s in SUBJECTS]
             + [t[3] for t in TEACHERS] + [r[1] for r in ROOMS] + [g[1] for g in GROUPS] + [s[1] for s in SUBJECTS])
    json.dump({"textos": [run for text in shown for run in texts_kept(text)]}, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
