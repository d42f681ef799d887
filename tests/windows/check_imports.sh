#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: fail when a Windows program imports a DLL that Windows itself does not ship (a runtime left dynamic).
#
# tests/windows/check_imports.sh EXE...   (OBJDUMP may name another objdump for PE files)
set -euo pipefail

objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
if (($# == 0)); then
  echo "uso: check_imports.sh EXE..." >&2
  exit 2
fi

# DLLs that every Windows installation has; the project may link any of these.
allowed=" kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
  comdlg32.dll comctl32.dll shlwapi.dll shcore.dll version.dll ws2_32.dll mswsock.dll
  msvcrt.dll ucrtbase.dll ntdll.dll bcrypt.dll crypt32.dll secur32.dll userenv.dll rpcrt4.dll
  winmm.dll imm32.dll uxtheme.dll dwmapi.dll setupapi.dll iphlpapi.dll psapi.dll dbghelp.dll
  winspool.drv netapi32.dll mpr.dll wtsapi32.dll powrprof.dll oleacc.dll "

status=0
for exe in "$@"; do
  if ! dump=$("$objdump" -p "$exe" 2>&1); then
    echo "$exe: $objdump no puede leerlo: $dump" >&2
    status=1
    continue
  fi
  if ! grep -q 'file format pei-x86-64' <<<"$dump"; then
    echo "$exe: no es un programa de Windows x64" >&2
    status=1
    continue
  fi
  mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
  # Every Windows program imports at least KERNEL32: finding nothing means the dump was misread.
  if ((${#dlls[@]} == 0)); then
    echo "$exe: no se encontró ninguna DLL importada" >&2
    status=1
    continue
  fi
  bad=()
  for dll in "${dlls[@]}"; do
    case $dll in
      api-ms-win-*.dll) continue ;; # Universal CRT and API sets, part of Windows 10 and later
    esac
    [[ $allowed == *[[:space:]]"$dll"[[:space:]]* ]] || bad+=("$dll")
  done
  if ((${#bad[@]})); then
    echo "$exe: importa DLL ajenas a Windows: ${bad[*]}" >&2
    status=1
  fi
done
exit "$status"
