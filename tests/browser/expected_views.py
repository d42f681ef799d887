#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: what the report's timetable must show, worked out apart from the tool: each activity's place in each view.
"""Usage: expected_views.py RESULT.xml EXCHANGE_DIR

Prints JSON: for every ACTIVIDAD of the result document, in document order (its position
is the page's data-actividad), its day, slot and identifiers (its section's X_EMPLEADO too)
as the result gives them, and the codes of its teacher, group and room as SOLUC gives them;
the counts of EMPLEADO and ACTIVIDAD; how many SOLUC rows do not reach the result; how many
days and hours DIASHORAST has; the school. The codes come from a walk of the tables read
with dbfread, the way the result is built: teachers in PROFT order, each with its SOLUC rows
in file order, rows with DIA 0 left out; the walk must give as many rows as the result has
activities, or the two disagree and this says so.
"""

import json
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "import"))
from check_result import as_integer, as_text, table  # noqa: E402  (the tests' own reading of the tables)


def values(entry):
    return {s.get("dato"): (s.text or "").strip() for s in entry if s.tag == "salida"}


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    result, folder = argv[1:]
    root = ET.parse(result).getroot()
    school = root.find("ENTRADAS/entrada[@dato='D_CENTRO']")
    school = (school.text or "").strip() if school is not None else ""
    outputs = root.find("SALIDAS")
    sections = [s for s in outputs if s.tag == "listasal" and s.get("seq", "").startswith("EMPLEADO_")]
    placed = []
    for section in sections:
        employee = values(section).get("X_EMPLEADO", "")
        for entry in section:
            if entry.tag == "listasal" and entry.get("seq", "").startswith("ACTIVIDAD_"):
                v = values(entry)
                placed.append({"dia": v.get("N_DIASEMANA", ""), "tramo": v.get("X_TRAMO", ""),
                               "ids": dict(v, X_EMPLEADO=employee)})

    soluc = table(folder, "SOLUC")
    walk = []
    for teacher in table(folder, "PROFT"):
        code = as_text(teacher["ABREV"])
        walk += [row for row in soluc if as_text(row["PROF"]) == code and as_integer(row["DIA"]) != 0]
    if len(walk) != len(placed):
        sys.exit("expected_views: the result has %d activities, the tables give %d" % (len(placed), len(walk)))
    for activity, row in zip(placed, walk):
        activity.update(profesor=as_text(row["PROF"]), grupo=as_text(row["CODGRUPO"]), aula=as_text(row["AULA"]))
    slots = table(folder, "DIASHORAST")
    json.dump({"actividades": placed, "EMPLEADO": len(sections), "ACTIVIDAD": len(placed),
               "fuera": len(soluc) - len(walk), "centro": school,
               "dias": len({as_text(s["DIA"]) for s in slots}), "horas": len({as_text(s["HORA"]) for s in slots})},
              sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
