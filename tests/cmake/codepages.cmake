# SPDX-License-Identifier: MIT
# Purpose: enlazio-cli mostrar --csv on the real-world tables against dbfread, in each table's own code page.
if(TARGET enlazio-cli)
  add_test(NAME cli.mostrar.paginas_de_codigos
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/codepages_cli.py)
  set_tests_properties(cli.mostrar.paginas_de_codigos PROPERTIES
    LABELS cli
    TIMEOUT 120
    SKIP_RETURN_CODE 77
    ENVIRONMENT "ENLAZIO_CLI=$<TARGET_FILE:enlazio-cli>;ENLAZIO_SHARED_TESTDATA=${PROJECT_SOURCE_DIR}/../shared/testdata")
endif()
