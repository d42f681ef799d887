#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: without the host's help file, or with nothing to show it, F1 and F1 AYUDA open the tool's own help in the desktop's browser.
source "$(dirname "$0")/xvfb_lib.sh"
: "${ENLAZIO_HELP_PAGE:?}"

make_sandbox
# The page where the package puts it, under the prefix of the program's folder.
mkdir -p "$sandbox/share/enlazio/ayuda"
cp "$ENLAZIO_HELP_PAGE" "$sandbox/share/enlazio/ayuda/ayuda.html"
page="file://$sandbox/share/enlazio/ayuda/ayuda.html"
# A stand-in for the desktop's opener, first on PATH; Qt finds no desktop of its own here and uses it.
mkdir -p "$sandbox/path"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/navegador"\n' "$sandbox" >"$sandbox/path/xdg-open"
chmod +x "$sandbox/path/xdg-open"
export PATH="$sandbox/path:$PATH"
unset BROWSER DEFAULT_BROWSER XDG_CURRENT_DESKTOP KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID DESKTOP_SESSION ENLAZIO_HELP_VIEWER

# The n-th address the browser was asked to open, once it has been.
opened() {
  local _
  for _ in $(seq 1 100); do
    [ "$(wc -l <"$sandbox/navegador" 2>/dev/null || echo 0)" -ge "$1" ] && break
    sleep 0.1
  done
  sed -n "${1}p" "$sandbox/navegador" 2>/dev/null
}

start_enlazio
form=$(find_window --onlyvisible --name "^$kCaption\$")
# No \BRUNM7\DELPHOS.HLP: F1 opens the page at the window's topic.
keys_to "$form" key F1
[ "$(opened 1)" = "$page#ventana" ] || fail "F1 abrió «$(opened 1)», no $page#ventana"
# The file, but no viewer to show it: F1 AYUDA (Tab from Salir, then Return) opens the page's start.
mkdir -p "$ENLAZIO_DRIVE_C/BRUNM7"
: >"$ENLAZIO_DRIVE_C/BRUNM7/DELPHOS.HLP"
keys_to "$form" key Tab Return
[ "$(opened 2)" = "$page" ] || fail "F1 AYUDA abrió «$(opened 2)», no $page"
# Nothing else came up: no message that the help is missing.
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name '^Enlazio$' 2>/dev/null)" ] || fail "ha aparecido un mensaje"

keys_to "$form" key alt+s
expect_exit
echo "ayuda propia en el navegador: correcto"
