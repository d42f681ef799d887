# SPDX-License-Identifier: MIT
# Purpose: the power-cut sweep: the power cut at the file operations of each command, the disk left in a few of the states a real one could hold.
# At every point two states: all that was not synced lost, and one drawn from the seed the test
# prints. restaurar, whose world holds the kept number of copies (some 450 points), is cut just
# before each operation that makes something durable, where the most is unsynced and every
# state a cut between two of them leaves is still reachable, in four states.
# scripts/power-sweep.sh cuts at every point in more states. Not under the sanitizers: what
# this looks for is on the disk.
if(TARGET enlazio-fallos)
  foreach(command IN ITEMS exportar importar restaurar ini)
    set(states --cortes=2)
    if(command STREQUAL "restaurar")
      set(states --cortes=4 --antes-de-sincronizar)
    endif()
    add_test(NAME cortes.${command} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sweep_cli.py ${command} ${states})
    set_tests_properties(cortes.${command} PROPERTIES
      LABELS cortes
      TIMEOUT 600
      ENVIRONMENT "ENLAZIO_FALLOS=$<TARGET_FILE:enlazio-fallos>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
