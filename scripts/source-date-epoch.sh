# SPDX-License-Identifier: MIT
# Purpose: sourced by the packaging scripts: SOURCE_DATE_EPOCH, the one time every package carries (the commit's, unless given).
#
# . scripts/source-date-epoch.sh
# Two builds of one commit make byte-identical packages: each file's time in the archives, the
# programs' own time stamps (strip, the linker) and the installer's files all take this time.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")/.." log -1 --format=%ct 2>/dev/null) || {
    echo "$(basename "$0"): fuera de un repositorio git: dé la fecha de los paquetes en SOURCE_DATE_EPOCH" >&2
    exit 1
  }
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || {
  echo "$(basename "$0"): SOURCE_DATE_EPOCH no es un número de segundos: $SOURCE_DATE_EPOCH" >&2
  exit 1
}
export SOURCE_DATE_EPOCH
