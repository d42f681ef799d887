# SPDX-License-Identifier: MIT
# Purpose: the layout's one rule checked on every run: no include runs upward between the folders.
add_test(NAME unit.layers COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/layers.py ${PROJECT_SOURCE_DIR})
set_tests_properties(unit.layers PROPERTIES LABELS unit TIMEOUT 60)
