# SPDX-License-Identifier: MIT
# Purpose: the fault sweep: every file operation of each command failed in turn, and the process ended at each.
if(TARGET enlazio-fallos)
  foreach(command IN ITEMS exportar importar restaurar ini revisar)
    add_test(NAME cli.barrido.${command} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sweep_cli.py ${command})
    set_tests_properties(cli.barrido.${command} PROPERTIES
      LABELS cli
      TIMEOUT 600
      ENVIRONMENT "ENLAZIO_FALLOS=$<TARGET_FILE:enlazio-fallos>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
