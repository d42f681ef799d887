# SPDX-License-Identifier: MIT
# Purpose: end-to-end tests of enlazio-cli's --informe: every command's page, and a report that cannot be written.
if(TARGET enlazio-cli)
  foreach(case IN ITEMS cada_orden sin_escribir uso)
    add_test(NAME cli.informe.${case}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/report_cli.py ${case})
    set_tests_properties(cli.informe.${case} PROPERTIES
      LABELS cli
      TIMEOUT 120
      ENVIRONMENT "ENLAZIO_CLI=$<TARGET_FILE:enlazio-cli>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
if(TARGET enlazio-fallos)
  add_test(NAME cli.informe.disco COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/report_cli.py disco)
  set_tests_properties(cli.informe.disco PROPERTIES
    LABELS cli
    TIMEOUT 300
    ENVIRONMENT "ENLAZIO_FALLOS=$<TARGET_FILE:enlazio-fallos>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ENLAZIO_CLI=$<TARGET_FILE:enlazio-cli>")
endif()
