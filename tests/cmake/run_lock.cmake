# SPDX-License-Identifier: MIT
# Purpose: one run at a time per exchange folder: two exports at once, and runs meeting a run in progress.
if(TARGET enlazio-cli)
  add_test(NAME cli.una_ejecucion_a_la_vez COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/run_lock_cli.py)
  set_tests_properties(cli.una_ejecucion_a_la_vez PROPERTIES
    LABELS cli
    TIMEOUT 300
    ENVIRONMENT "ENLAZIO_CLI=$<TARGET_FILE:enlazio-cli>;ENLAZIO_HOLD_LOCK=$<TARGET_FILE:hold_run_lock>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
