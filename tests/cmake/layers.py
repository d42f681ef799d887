#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Purpose: the folders' includes run one way only: each folder includes itself and the rooms below it, never one above.
import pathlib
import re
import sys

# What each folder may include besides itself, lowest floor first (docs/arquitectura.md).
CORE = {"platform", "outcome", "text", "dbase", "tables", "xml", "exchange", "export", "import", "report"}
ALLOWED = {
    "platform": set(),
    "outcome": set(),
    "text": {"platform", "outcome"},
    "dbase": {"platform", "outcome", "text"},
    # The exchange's tables as one model: what each is, its layout among it.
    "tables": {"platform", "outcome", "text", "dbase"},
    # The service document's sections are kept per table of the model.
    "xml": {"platform", "outcome", "text", "tables"},
    "exchange": {"platform", "outcome", "text", "dbase", "tables"},
    "export": {"platform", "outcome", "text", "dbase", "tables", "xml", "exchange"},
    # The import checks its result against the tables an export of the chosen document would
    # write, so it reads the export's image of them; the export never reads the import.
    "import": {"platform", "outcome", "text", "dbase", "tables", "xml", "exchange", "export"},
    # The report draws what a run tells; it reads no document and no table itself.
    "report": {"platform", "outcome", "text", "tables"},
    "app/form": CORE,
    "app/qt": CORE | {"app/form"},
    "app/win32": CORE | {"app/form"},
    "cli": CORE,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(path):
    # The folder a project path belongs to: app/<view> for the window, else its first folder.
    parts = pathlib.PurePosixPath(path).parts
    if parts[0] == "app" and len(parts) > 2:
        return "app/" + parts[1]
    return parts[0]


def main():
    root = pathlib.Path(sys.argv[1])
    wrong = []
    checked = 0
    for folder in ALLOWED:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            checked += 1
            own = room_of(source.relative_to(root).as_posix())
            for target in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if "/" not in target:
                    continue
                other = room_of(target)
                if other != own and other not in ALLOWED[own]:
                    wrong.append(f"{source.relative_to(root)}: {target} ({own} must not include {other})")
    if checked == 0:
        print("no source found under", root)
        return 1
    for line in wrong:
        print(line)
    print(f"{checked} files checked, {len(wrong)} upward includes")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
