# SPDX-License-Identifier: MIT
# Purpose: sourced: point Wine at the project's prefix, quietly, and create that prefix once.
#
# . scripts/wine-env.sh; "$ENLAZIO_WINE" build-windows/cli/enlazio-cli.exe --version
# A WINEPREFIX already set (a test's own prefix, say) is kept; it is created here when missing.

_enlazio_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$_enlazio_root/build-windows/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompt to download Mono or Gecko: the project's programs need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Debian's `wine` runs a 64-bit program through /usr/lib/wine/wine64, which is not on PATH.
ENLAZIO_WINE="${ENLAZIO_WINE:-wine}"

# system.reg is written when wineboot finishes, so a prefix without it is unfinished.
# The lock keeps parallel tests from booting the same prefix twice; Wine's processes outlive this
# one, so they must not inherit the lock's descriptor (9>&-) and hold the lock with it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 9>&- || true
      wineserver -w 9>&-
      if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-env.sh: no se pudo crear el prefijo de Wine $WINEPREFIX" >&2
        exit 1
      fi
    fi
  ) 9>"$WINEPREFIX.lock" || return 1 2>/dev/null || exit 1
fi
unset _enlazio_root
