# SPDX-License-Identifier: MIT
# Purpose: the window's tests: Qt Test programs under the offscreen platform, end to end under Xvfb.
if(NOT TARGET enlazio_app)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)

set(ENLAZIO_GUI_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/gui)

add_library(enlazio_gui_fake STATIC ${ENLAZIO_GUI_TEST_DIR}/fake_desktop.cpp ${ENLAZIO_GUI_TEST_DIR}/fake_desktop.h)
target_link_libraries(enlazio_gui_fake PUBLIC enlazio_form)
enlazio_warnings(enlazio_gui_fake)

# The form's behaviour without a toolkit; the Windows build runs the same program under Wine.
add_executable(form_test ${ENLAZIO_GUI_TEST_DIR}/form_test.cpp)
target_link_libraries(form_test PRIVATE enlazio_gui_fake GTest::gtest GTest::gtest_main)
target_compile_definitions(form_test PRIVATE ENLAZIO_GUI_DATA_DIR="${ENLAZIO_GUI_TEST_DIR}/data")
enlazio_warnings(form_test)
add_test(NAME gui.form_test COMMAND form_test)
set_tests_properties(gui.form_test PROPERTIES
  LABELS gui
  TIMEOUT 60
  ENVIRONMENT "ENLAZIO_DRIVE_C=${CMAKE_CURRENT_BINARY_DIR}/form-test-drive-c")

foreach(name ini_file_test main_form_test qt_desktop_test window_test)
  add_executable(${name} ${ENLAZIO_GUI_TEST_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE enlazio_gui_fake enlazio_app Qt6::Test)
  target_compile_definitions(${name} PRIVATE ENLAZIO_GUI_DATA_DIR="${ENLAZIO_GUI_TEST_DIR}/data")
  enlazio_warnings(${name})
  add_test(NAME gui.${name} COMMAND ${name})
  set_tests_properties(gui.${name} PROPERTIES
    LABELS gui
    TIMEOUT 60
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endforeach()

# The real window and message box on an X server: what a run's end shows, details unfolded as
# the user does it (offscreen draws no real window, and the box's layout is the point here).
add_executable(message_details_test ${ENLAZIO_GUI_TEST_DIR}/message_details_test.cpp)
set_target_properties(message_details_test PROPERTIES AUTOMOC ON)
target_link_libraries(message_details_test PRIVATE enlazio_app Qt6::Test)
target_compile_definitions(message_details_test PRIVATE ENLAZIO_GUI_DATA_DIR="${ENLAZIO_GUI_TEST_DIR}/data")
enlazio_warnings(message_details_test)
add_test(NAME gui.xvfb.message_details
  COMMAND bash ${ENLAZIO_GUI_TEST_DIR}/with_xvfb.sh $<TARGET_FILE:message_details_test>)
set_tests_properties(gui.xvfb.message_details PROPERTIES
  LABELS gui
  TIMEOUT 90
  ENVIRONMENT "ENLAZIO_TEST_OUT=${CMAKE_CURRENT_BINARY_DIR}/gui-out;LC_ALL=C.UTF-8")

# The window as its aids meet it, on an X server: the accessibility tree, the keyboard, high
# contrast, and text that fits at 100 %, and again at 150 % and 200 % (text and screenshot only).
add_executable(accessibility_test ${ENLAZIO_GUI_TEST_DIR}/accessibility_test.cpp)
set_target_properties(accessibility_test PROPERTIES AUTOMOC ON)
target_link_libraries(accessibility_test PRIVATE enlazio_gui_fake enlazio_app Qt6::Test)
enlazio_warnings(accessibility_test)
add_test(NAME gui.xvfb.accessibility
  COMMAND bash ${ENLAZIO_GUI_TEST_DIR}/with_xvfb.sh $<TARGET_FILE:accessibility_test>)
foreach(scale 1.5 2)
  add_test(NAME gui.xvfb.accessibility_scale_${scale}
    COMMAND bash ${ENLAZIO_GUI_TEST_DIR}/with_xvfb.sh $<TARGET_FILE:accessibility_test> textFits screenshot)
  set_tests_properties(gui.xvfb.accessibility_scale_${scale} PROPERTIES ENVIRONMENT "QT_SCALE_FACTOR=${scale}")
endforeach()
set_tests_properties(gui.xvfb.accessibility gui.xvfb.accessibility_scale_1.5 gui.xvfb.accessibility_scale_2
  PROPERTIES LABELS gui TIMEOUT 90)
set_property(TEST gui.xvfb.accessibility gui.xvfb.accessibility_scale_1.5 gui.xvfb.accessibility_scale_2
  APPEND PROPERTY ENVIRONMENT "ENLAZIO_TEST_OUT=${CMAKE_CURRENT_BINARY_DIR}/gui-out;LC_ALL=C.UTF-8")

# The same window read from another process through the desktop's accessibility bus (AT-SPI),
# on a session bus of its own, as a screen reader reads it.
add_test(NAME gui.xvfb.screen_reader
  COMMAND bash ${ENLAZIO_GUI_TEST_DIR}/with_xvfb.sh dbus-run-session -- /usr/bin/python3 ${ENLAZIO_GUI_TEST_DIR}/screen_reader.py)
set_tests_properties(gui.xvfb.screen_reader PROPERTIES
  LABELS gui
  TIMEOUT 90
  ENVIRONMENT "ENLAZIO_EXE=$<TARGET_FILE:enlazio>;LC_ALL=C.UTF-8")

# Helpers of the Xvfb runs: a stand-in for the host program's window, and a window grabber.
foreach(tool host_window grab_window)
  add_executable(enlazio_test_${tool} ${ENLAZIO_GUI_TEST_DIR}/${tool}.cpp)
  target_link_libraries(enlazio_test_${tool} PRIVATE Qt6::Widgets)
  target_compile_definitions(enlazio_test_${tool} PRIVATE QT_NO_CONTEXTLESS_CONNECT)
  enlazio_warnings(enlazio_test_${tool})
endforeach()

foreach(scenario embedded_export embedded_keyboard embedded_unknown_verb help_browser host_gone standalone_cancel typed_arguments screenshot)
  add_test(NAME gui.xvfb.${scenario}
    COMMAND bash ${ENLAZIO_GUI_TEST_DIR}/with_xvfb.sh bash ${ENLAZIO_GUI_TEST_DIR}/${scenario}.sh)
  set_tests_properties(gui.xvfb.${scenario} PROPERTIES
    LABELS gui
    TIMEOUT 90
    ENVIRONMENT "ENLAZIO_EXE=$<TARGET_FILE:enlazio>;ENLAZIO_TEST_HOST=$<TARGET_FILE:enlazio_test_host_window>;ENLAZIO_TEST_GRAB=$<TARGET_FILE:enlazio_test_grab_window>;ENLAZIO_GUI_DATA=${ENLAZIO_GUI_TEST_DIR}/data;ENLAZIO_HELP_PAGE=${PROJECT_SOURCE_DIR}/help/ayuda.html;ENLAZIO_TEST_OUT=${CMAKE_CURRENT_BINARY_DIR}/gui-out;LC_ALL=C.UTF-8")
endforeach()
