# SPDX-License-Identifier: MIT
# Purpose: the window's export and the copy of the tables it keeps, against the scripted desktop.
if(NOT TARGET enlazio_gui_fake)
  return()
endif()
add_executable(form_backup_test ${CMAKE_CURRENT_LIST_DIR}/../gui/form_backup_test.cpp)
target_link_libraries(form_backup_test PRIVATE enlazio_gui_fake GTest::gtest GTest::gtest_main)
target_compile_definitions(form_backup_test PRIVATE ENLAZIO_GUI_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/../gui/data")
enlazio_warnings(form_backup_test)
add_test(NAME gui.form_backup_test COMMAND form_backup_test)
set_tests_properties(gui.form_backup_test PROPERTIES
  LABELS gui
  TIMEOUT 60
  ENVIRONMENT "ENLAZIO_DRIVE_C=${CMAKE_CURRENT_BINARY_DIR}/form-backup-drive-c")
