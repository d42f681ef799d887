# SPDX-License-Identifier: MIT
# Purpose: the Windows build's own tests under Wine: its programs import only system DLLs, and the
# command line against the Linux build (the same bytes), held tables, non-ASCII paths, one run at a time.
set(ENLAZIO_LINUX_BUILD "" CACHE PATH "Linux build tree whose enlazio-cli and hold_run_lock the Windows tests compare with")

add_executable(hold_open ${CMAKE_CURRENT_LIST_DIR}/hold_open.cpp)
target_link_options(hold_open PRIVATE -municode)
enlazio_warnings(hold_open)

add_test(NAME windows.imports
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_imports.sh
    $<TARGET_FILE:enlazio-cli> $<TARGET_FILE:enlazio_unit_tests> $<TARGET_FILE:hold_run_lock>)
set_tests_properties(windows.imports PROPERTIES LABELS windows)

foreach(case IN ITEMS same_bytes same_report held_tables non_ascii_paths one_run_at_a_time failures copies cambios long_paths)
  add_test(NAME windows.cli.${case}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/windows_cli.py ${case})
  set_tests_properties(windows.cli.${case} PROPERTIES
    LABELS "windows;cli"
    TIMEOUT 600
    ENVIRONMENT "ENLAZIO_CLI_EXE=$<TARGET_FILE:enlazio-cli>;ENLAZIO_HOLD_OPEN_EXE=$<TARGET_FILE:hold_open>;ENLAZIO_HOLD_LOCK_EXE=$<TARGET_FILE:hold_run_lock>;ENLAZIO_LINUX_BUILD=${ENLAZIO_LINUX_BUILD};ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ENLAZIO_WINE_RUN=${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
endforeach()

# The window enlazio.exe: a host window of ours starts it as the timetable program does, under Wine
# on a private Xvfb display, in a prefix of its own (made on that display) beside the console tests'.
if(TARGET enlazio)
  # The form's behaviour against the scripted desktop, the program the Linux build runs too; it
  # works in drive C:'s exchange folder, so it runs in the window tests' prefix.
  add_executable(form_test ${PROJECT_SOURCE_DIR}/tests/gui/form_test.cpp ${PROJECT_SOURCE_DIR}/tests/gui/fake_desktop.cpp)
  target_link_libraries(form_test PRIVATE enlazio_form GTest::gtest GTest::gtest_main)
  target_compile_definitions(form_test PRIVATE ENLAZIO_GUI_DATA_DIR="Z:${PROJECT_SOURCE_DIR}/tests/gui/data")
  enlazio_warnings(form_test)
  add_executable(window_host ${CMAKE_CURRENT_LIST_DIR}/window_host.cpp)
  target_link_options(window_host PRIVATE -municode)
  enlazio_warnings(window_host)
  # Reads the window through the system's accessibility API from another process.
  add_executable(accessibility_reader ${CMAKE_CURRENT_LIST_DIR}/accessibility_reader.cpp)
  target_link_options(accessibility_reader PRIVATE -municode)
  target_link_libraries(accessibility_reader PRIVATE oleacc oleaut32 ole32 gdi32 user32)
  enlazio_warnings(accessibility_reader)
  # The window as a system in high contrast shows it: Wine never turns the setting on. For the
  # tests only, never installed.
  enlazio_win32_window(enlazio-contraste ${PROJECT_SOURCE_DIR}/tests/support/high_contrast_on.cpp)
  add_test(NAME windows.window
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/gui/with_xvfb.sh bash ${CMAKE_CURRENT_LIST_DIR}/window_tests.sh)
  set_tests_properties(windows.window PROPERTIES
    LABELS "windows;gui"
    TIMEOUT 600
    ENVIRONMENT "ENLAZIO_EXE=$<TARGET_FILE:enlazio>;ENLAZIO_CONTRAST_EXE=$<TARGET_FILE:enlazio-contraste>;ENLAZIO_FORM_TEST_EXE=$<TARGET_FILE:form_test>;ENLAZIO_WINDOW_HOST_EXE=$<TARGET_FILE:window_host>;ENLAZIO_ACCESSIBILITY_READER_EXE=$<TARGET_FILE:accessibility_reader>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ENLAZIO_WINE_RUN=${PROJECT_SOURCE_DIR}/scripts/wine-run.sh;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-gui;ENLAZIO_LINUX_BUILD=${ENLAZIO_LINUX_BUILD};ENLAZIO_TEST_OUT=${CMAKE_CURRENT_BINARY_DIR}/gui-out")
endif()
if(TARGET enlazio)
  add_test(NAME windows.window_imports COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_imports.sh $<TARGET_FILE:enlazio>)
  set_tests_properties(windows.window_imports PROPERTIES LABELS windows)
endif()

# The real-world tables through enlazio-cli.exe, as dbfread decodes them (skipped without the folder).
add_test(NAME windows.cli.paginas_de_codigos COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/cmake/codepages_cli.py)
set_tests_properties(windows.cli.paginas_de_codigos PROPERTIES
  LABELS "windows;cli"
  TIMEOUT 600
  SKIP_RETURN_CODE 77
  ENVIRONMENT "ENLAZIO_CLI_EXE=$<TARGET_FILE:enlazio-cli>;ENLAZIO_WINE_RUN=${PROJECT_SOURCE_DIR}/scripts/wine-run.sh;ENLAZIO_SHARED_TESTDATA=${PROJECT_SOURCE_DIR}/../shared/testdata")

# The fault sweep of the export, the import and the Aularis.ini write, the Windows programs under Wine.
if(TARGET enlazio-fallos)
  foreach(command IN ITEMS exportar importar ini)
    add_test(NAME windows.barrido.${command}
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/cmake/sweep_cli.py ${command})
    set_tests_properties(windows.barrido.${command} PROPERTIES
      LABELS "windows;cli"
      TIMEOUT 600
      ENVIRONMENT "ENLAZIO_FALLOS=$<TARGET_FILE:enlazio-fallos>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ENLAZIO_WINE_RUN=${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
  endforeach()
  # The power cut, under Wine just before each operation that makes something durable, where
  # the most is unsynced, with all of it lost: a program start costs much there (every point,
  # and more states, are scripts/power-sweep.sh's).
  foreach(command IN ITEMS exportar importar)
    add_test(NAME windows.cortes.${command}
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/cmake/sweep_cli.py ${command} --cortes=1 --antes-de-sincronizar)
    set_tests_properties(windows.cortes.${command} PROPERTIES
      LABELS "windows;cortes"
      TIMEOUT 600
      ENVIRONMENT "ENLAZIO_FALLOS=$<TARGET_FILE:enlazio-fallos>;ENLAZIO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ENLAZIO_WINE_RUN=${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
  endforeach()
endif()
