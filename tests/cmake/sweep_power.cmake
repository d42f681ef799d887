# SPDX-License-Identifier: MIT
# Purpose: the power-cut sweep: the power cut at every file operation of each command, the disk left in a few of the states a real one could hold.
# Two states a point: all that was not synced lost, and one drawn from the seed the test prints.
# scripts/power-sweep.sh tries more. Not under the sanitizers: what it looks for is on the disk.
if(TARGET enlazio-fallos)
  foreach(command IN ITEMS exportar importar restaurar ini)
    add_test(NAME cortes.${command}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sweep_cli.py ${command} --cortes=2)
    set_tests_properties(cortes.${command} PROPERTIES
      LABELS cortes
      TIMEOUT 600
      ENVIRONMENT "ENLAZIO_FALLOS=$<TARGET_FILE:enlazio-fallos>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
