#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: the embedded window takes the keyboard focus from its host when it shows and after its dialogs; keys alone work it.
source "$(dirname "$0")/xvfb_lib.sh"

make_sandbox
# F1 AYUDA's file, and a viewer that notes what it was asked to open.
mkdir -p "$ENLAZIO_DRIVE_C/BRUNM7"
: >"$ENLAZIO_DRIVE_C/BRUNM7/DELPHOS.HLP"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >"%s/ayuda"\n' "$sandbox" >"$sandbox/visor"
chmod +x "$sandbox/visor"
export ENLAZIO_HELP_VIEWER="$sandbox/visor"

start_host
# The host has the focus before the tool starts.
xdotool windowfocus --sync "$(( 16#$host ))"
start_enlazio ninguno "$host"
form=$(find_window --onlyvisible --name "^$kCaption\$")
[ $(( $(parent_of "$form") )) -eq $(( 16#$host )) ] || fail "la ventana no es hija de la anfitriona"

# The pointer rests on the host, off the tool's window: keys reach the tool only through the focus.
xdotool mousemove --sync 5 5
# Waits until the X keyboard focus is on the given window.
focus_on() {
  local focus="" _
  for _ in $(seq 1 100); do
    focus=$(xdotool getwindowfocus -f)
    [ "$focus" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: el foco del teclado está en $focus, no en $1"
}
focus_on "$form" "al mostrarse"

# The focus starts on Salir; Tab takes it to F1 AYUDA, and Return presses that.
xdotool key Tab Return
for _ in $(seq 1 100); do
  [ -s "$sandbox/ayuda" ] && break
  sleep 0.1
done
[ -s "$sandbox/ayuda" ] || fail "Tab y Retorno no han abierto la ayuda"
grep -q '/BRUNM7/DELPHOS.HLP$' "$sandbox/ayuda" || fail "ayuda abierta: $(cat "$sandbox/ayuda")"

# The left Aceptar, next in the order, starts an export of a broken document; once its message
# is answered, the keys come back to the window, not to whatever lies under the pointer.
printf '<SERVICIO><SALIDAS><listasal seq="MATERIAS">' >"$ENLAZIO_DRIVE_C/ATEMP/DELPHOS/roto.xml"
xdotool key Tab Return
dialog=$(find_window --onlyvisible --name '^Archivo XML$')
focus_on "$dialog" "diálogo abierto"
xdotool type --delay 5 "$ENLAZIO_DRIVE_C/ATEMP/DELPHOS/roto.xml"
xdotool key Return
box=$(find_window --onlyvisible --name '^Enlazio$')
focus_on "$box" "mensaje de error"
xdotool key Return
focus_on "$form" "tras el mensaje"

# On round the ring, past the right Aceptar, to Salir, pressed from the keyboard: the window
# closes, handing back the failed run's 0.
xdotool key Tab Tab Return
expect_exit
expected=$(printf '; Ajustes de Aularis\r\n[General]\r\nRuta=C:\\AULARIS\\\r\n\r\n[TRANSFORMADORES]\r\nOtro = "a;b"\r\nTransformado=0\r\n\r\n[Final]\r\nA=1\r\n' | od -c)
[ "$(od -c <"$sandbox/bin/Aularis.ini")" = "$expected" ] || fail "Aularis.ini no es el esperado"
[ -z "$(find "$ENLAZIO_DRIVE_C/ATEMP" -maxdepth 1 -iname '*.dbf')" ] || fail "no debía escribirse ninguna tabla"
echo "teclado en la ventana incrustada: correcto"
