#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Purpose: the window tests under Wine on the Xvfb display with_xvfb.sh started: their own prefix, made on that display.
set -euo pipefail
: "${WINEPREFIX:?}" "${DISPLAY:?}"
# A wineserver left from an earlier run talks to a display that is gone.
wineserver -k 2>/dev/null || true
# The prefix is created here, inside the display its windows use, the first time.
. "$(dirname "$0")/../../scripts/wine-env.sh"
status=0
# The form's frames against the scripted desktop first: they need no window.
bash "$(dirname "$0")/../../scripts/wine-run.sh" "${ENLAZIO_FORM_TEST_EXE:?}" --gtest_brief=1 || status=$?
python3 "$(dirname "$0")/windows_window.py" || status=$?
wineserver -k 2>/dev/null || true
exit "$status"
