# SPDX-License-Identifier: MIT
# Purpose: end-to-end tests of the copy of the tables kept before each export and of enlazio-cli restaurar.
if(TARGET enlazio-cli)
  foreach(case IN ITEMS round_trip cannot_copy keeps_ten held_tables usage)
    add_test(NAME cli.restaurar.${case}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/backup_cli.py ${case})
    set_tests_properties(cli.restaurar.${case} PROPERTIES
      LABELS cli
      TIMEOUT 120
      ENVIRONMENT "ENLAZIO_CLI=$<TARGET_FILE:enlazio-cli>;ENLAZIO_HOLD_LOCK=$<TARGET_FILE:hold_run_lock>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
