# SPDX-License-Identifier: MIT
# Purpose: command-line tests of an import whose chosen document has drifted from the tables.
if(TARGET enlazio-cli)
  foreach(case IN ITEMS importar estricto simular revisar)
    add_test(NAME cli.deriva.${case}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/import_drift_cli.py ${case})
    set_tests_properties(cli.deriva.${case} PROPERTIES
      LABELS cli
      TIMEOUT 120
      ENVIRONMENT "ENLAZIO_CLI=$<TARGET_FILE:enlazio-cli>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
