# SPDX-License-Identifier: MIT
# Purpose: end-to-end tests of what an export changes in an exchange folder that holds earlier tables and a timetable.
if(TARGET enlazio-cli)
  foreach(case IN ITEMS cada_deriva sin_deriva texto exportacion_real tabla_ilegible)
    add_test(NAME cli.cambios.${case}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/drift_cli.py ${case})
    set_tests_properties(cli.cambios.${case} PROPERTIES
      LABELS cli
      TIMEOUT 120
      ENVIRONMENT "ENLAZIO_CLI=$<TARGET_FILE:enlazio-cli>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
