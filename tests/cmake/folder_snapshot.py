# SPDX-License-Identifier: MIT
# Purpose: what the command-line test scripts compare a folder by: every file's name and bytes.
import os


def snapshot(folder):
    """Names and bytes of every file in folder (not its subfolders)."""
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result
