#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Purpose: the Windows build's export under Wine beside the Linux build's, on one generated 100 MB document.
"""Exports the same generated document with the Linux enlazio-cli (LINUX_BUILD) and with
enlazio-cli.exe under Wine (WINDOWS_BUILD), in turn, and prints the medians and their ratio.
Whole processes are timed from the outside; Wine's own start is part of the Windows figure.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path


def timed(command):
    start = time.monotonic()
    result = subprocess.run([str(c) for c in command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - start
    if result.returncode != 0:
        sys.exit("falló: %s\n%s" % (" ".join(map(str, command)), result.stderr.decode(errors="replace")[-2000:]))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    # Both RelWithDebInfo, as scripts/setup.sh and scripts/build-windows.sh build them.
    parser.add_argument("--linux-build", default="build")
    parser.add_argument("--bench-build", default="build-bench", help="where enlazio-bench-gen is")
    parser.add_argument("--windows-build", default="build-windows")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--mb", type=int, default=100)
    args = parser.parse_args()

    root = Path(__file__).resolve().parent.parent
    linux_cli = Path(args.linux_build).resolve() / "cli" / "enlazio-cli"
    gen = Path(args.bench_build).resolve() / "bench" / "enlazio-bench-gen"
    windows_cli = Path(args.windows_build).resolve() / "cli" / "enlazio-cli.exe"
    wine_run = root / "scripts" / "wine-run.sh"
    for tool in (linux_cli, gen, windows_cli):
        if not tool.exists():
            sys.exit("no está %s: ejecute scripts/bench.sh y scripts/build-windows.sh" % tool)

    data = Path(args.windows_build).resolve() / "bench-data"
    data.mkdir(parents=True, exist_ok=True)
    subprocess.run([gen, "--out", data, "--mb", str(args.mb)], check=True, stdout=subprocess.DEVNULL)
    document = data / "documento.xml"
    win_document = "Z:" + str(document).replace("/", "\\")
    win_exchange = "Z:" + str(data).replace("/", "\\")
    timed([wine_run, windows_cli, "--version"])  # Wine's server and prefix up before the first measure

    linux, windows = [], []
    for _ in range(max(1, args.runs)):
        linux.append(timed([linux_cli, "exportar", document, "--exchange", data]))
        windows.append(timed([wine_run, windows_cli, "exportar", win_document, "--exchange", win_exchange]))
    ratio = statistics.median(w / l for l, w in zip(linux, windows))
    mb = document.stat().st_size / 1e6
    print("| documento | Linux | Windows bajo Wine | proporción |")
    print("|---|---|---|---|")
    print("| %.0f MB, UTF-8 | %.2f s | %.2f s | %.2f |" % (mb, statistics.median(linux), statistics.median(windows), ratio))
    print()
    print("Objetivo: la compilación de Windows en 1,5 veces la de Linux o menos: %s."
          % ("cumplido" if ratio <= 1.5 else "NO cumplido"))
    document.unlink()


if __name__ == "__main__":
    main()
