#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: "enlazio-cli mostrar --csv" shows the real-world tables' texts as an independent dBase reader
# (Debian's python3-dbfread) decodes them, in the code page each table's language driver names.
"""Usage: codepages_cli.py

Environment: ENLAZIO_CLI (the enlazio-cli executable) and ENLAZIO_SHARED_TESTDATA (the shared
test data folder). For the Windows build: ENLAZIO_CLI_EXE and ENLAZIO_WINE_RUN (scripts/wine-run.sh)
instead of ENLAZIO_CLI; the tables are then named by their Z: paths.

Every table whose language-driver byte dbfread knows (0 and the drivers without a code page it
has left out) is compared: its fields' names and the text of its character fields, record by
record, deleted ones left out as both readers do. Without the folder the test is skipped (77). A table that dbfread cannot read in its code
page, or a folder without such tables, fails the test, since then nothing is compared.
"""
import codecs
import csv
import glob
import io
import os
import sys

import wine_start

try:
    import dbfread
    from dbfread.codepages import codepages as DBFREAD_CODEPAGES
except ImportError:
    sys.exit("FALLO: falta python3-dbfread; instálelo con apt-get install python3-dbfread")

DATA = os.path.join(os.environ["ENLAZIO_SHARED_TESTDATA"], "dbf")
# The code page each driver's table must be shown in (the header's line names it), for the drivers
# these tables carry; the rest take dbfread's word only.
NAMES = {0x03: "Windows-1252", 0x57: "Windows-1252", 0x59: "Windows-1252", 0x1B: "IBM 437",
         0x4D: "GBK 936", 0x7A: "GBK 936", 0x7C: "Windows-874", 0xC8: "Windows-1250", 0xC9: "Windows-1251"}
# dbfread reads field descriptors up to the 0x0D that these tables lack.
DBFREAD_CANNOT_READ = {"albfernandez-javadbf/continents-null-header-record-terminator.dbf",
                       "albfernandez-javadbf/continents_no_header_record_terminator.dbf"}
# Text that only our code pages give: these tables' own characters beyond ASCII.
EXPECTED_TEXT = {"infused-dbf/cp1251.dbf": "амбулаторно-поликлиническое", "tmontaigu-dbase-rs/cp936.dbf": "测试中文"}


CURRENT_ENCODING = [""]  # the table being read's, as dbfread chose it (its error names only "charmap")


def windows_undefined(error):
    """Python's cp1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; Windows reads each as the
    control character of the same number, and so do we. Other code pages keep strict decoding."""
    if CURRENT_ENCODING[0] != "cp1252":
        raise error
    return chr(error.object[error.start]), error.start + 1


codecs.register_error("windows_undefined", windows_undefined)


class TextOnly(dbfread.FieldParser):
    """Character fields only: the other types are no matter of code pages, and dbfread refuses
    some of these tables' dates."""

    def parse(self, field, data):
        return super().parse(field, data) if field.type == "C" else None


def nullable_fields(path):
    """Visual FoxPro's nullable fields (descriptor flag 0x02), which we read as empty when their
    _NullFlags bit is set and dbfread, which does not read _NullFlags, as what the bytes hold."""
    with open(path, "rb") as f:
        head = f.read(65536)
    if head[0] not in (0x30, 0x31, 0x32):
        return set()
    nullable = set()
    for pos in range(32, len(head) - 32, 32):
        if head[pos] == 0x0D:
            break
        if head[pos + 18] & 0x02:
            nullable.add(head[pos:pos + 11].split(b"\0")[0].decode("ascii", "replace"))
    return nullable


def mostrar(path, *options):
    if "ENLAZIO_CLI_EXE" in os.environ:
        command = ["bash", os.environ["ENLAZIO_WINE_RUN"], os.environ["ENLAZIO_CLI_EXE"], "mostrar",
                   "Z:" + os.path.abspath(path).replace("/", "\\"), *options]
    else:
        command = [os.environ["ENLAZIO_CLI"], "mostrar", path, *options]
    done, _ = wine_start.run(command, "ENLAZIO_CLI_EXE" in os.environ)
    if done.returncode != 0:
        raise AssertionError("%s: exit status %d: %s" % (path, done.returncode, done.stderr.decode(errors="replace")))
    return done.stdout.decode("utf-8")


def compare(relative, failures):
    path = os.path.join(DATA, relative)
    with open(path, "rb") as f:
        ldid = f.read(30)[29]
    CURRENT_ENCODING[0] = DBFREAD_CODEPAGES[ldid][0]
    theirs = dbfread.DBF(path, char_decode_errors="windows_undefined", ignore_missing_memofile=True,
                         parserclass=TextOnly, load=True)
    nullable = nullable_fields(path)
    rows = list(csv.reader(io.StringIO(mostrar(path, "--csv"), newline="")))
    names = [field.name for field in theirs.fields]
    if rows[0] != names:
        failures.append("%s: fields %r, dbfread %r" % (relative, rows[0], names))
    records = rows[1:]
    if len(records) != len(theirs.records):
        failures.append("%s: %d records, dbfread %d" % (relative, len(records), len(theirs.records)))
    for r, (ours, record) in enumerate(zip(records, theirs.records)):
        for f, field in enumerate(theirs.fields):
            if field.type == "C" and ours[f] != record[field.name] and not (ours[f] == "" and field.name in nullable):
                failures.append("%s: record %d, %s: %r, dbfread %r" % (relative, r, field.name, ours[f], record[field.name]))
    header = mostrar(path).splitlines()[2]
    if ldid in NAMES and header != "Página de códigos: %s (controlador de idioma 0x%02X)" % (NAMES[ldid], ldid):
        failures.append("%s: header line %r" % (relative, header))
    if relative in EXPECTED_TEXT and not any(EXPECTED_TEXT[relative] in field for row in records for field in row):
        failures.append("%s: %s is not among its texts" % (relative, EXPECTED_TEXT[relative]))


def main():
    if not os.path.isdir(DATA):
        print("sin datos de prueba reales: falta la carpeta %s" % DATA)
        sys.exit(77)  # skipped, as the unit tests on the same tables are
    tables = []
    for path in sorted(glob.glob(os.path.join(DATA, "*", "*"))):
        if not path.lower().endswith(".dbf"):
            continue
        with open(path, "rb") as f:
            head = f.read(30)
        # dbfread reads neither dBase II nor level 7 (0x04, 0x8C), and takes 0 for ASCII.
        relative = os.path.relpath(path, DATA)
        if (head[0] in (0x02, 0x04, 0x8C) or head[29] == 0 or head[29] not in DBFREAD_CODEPAGES
                or relative in DBFREAD_CANNOT_READ):
            continue
        tables.append(relative)
    if not tables:
        sys.exit("FALLO: no hay tablas con controlador de idioma en %s" % DATA)
    failures = []
    for relative in tables:
        try:
            compare(relative, failures)
        except Exception as e:  # dbfread raises whatever it meets
            failures.append("%s: %s" % (relative, e))
    for table in EXPECTED_TEXT:
        if table not in tables:
            failures.append("%s: not compared" % table)
    if failures:
        sys.exit("FALLO:\n" + "\n".join(failures))
    print("%d tablas: %s" % (len(tables), ", ".join(tables)))


if __name__ == "__main__":
    main()
