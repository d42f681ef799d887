# SPDX-License-Identifier: MIT
# Purpose: the run report pages and the help page in real browsers: Debian's Chromium and Firefox ESR, driven by puppeteer-core.
# The pages come from the real enlazio-cli (browser_reports); each browser is launched once for all of them.
# One more, with clashes, each teacher's week and the changes since an earlier result, comes from
# a run outcome built by hand (report_fixture) and the report's own writer.
if(TARGET enlazio-cli)
  add_executable(report_fixture ${CMAKE_CURRENT_SOURCE_DIR}/browser/report_fixture.cpp)
  target_link_libraries(report_fixture PRIVATE enlazio_core enlazio_help)
  enlazio_warnings(report_fixture)
  set(ENLAZIO_BROWSER_DIR ${CMAKE_CURRENT_BINARY_DIR}/browser)
  add_test(NAME browser_reports
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/browser/make_reports.sh ${ENLAZIO_BROWSER_DIR}/reports)
  set_tests_properties(browser_reports PROPERTIES
    LABELS browser
    FIXTURES_SETUP browser_reports
    TIMEOUT 120
    ENVIRONMENT "CLI=$<TARGET_FILE:enlazio-cli>;FIXTURE=$<TARGET_FILE:report_fixture>;SOURCE_DIR=${PROJECT_SOURCE_DIR};PYTHON=/usr/bin/python3")
  # Screenshots and the printed PDF stay in ${ENLAZIO_BROWSER_DIR}/chromium for a person to look at.
  foreach(browser chromium firefox)
    add_test(NAME browser_${browser}
             COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/browser/report_test.mjs ${browser}
                     ${ENLAZIO_BROWSER_DIR}/reports ${ENLAZIO_BROWSER_DIR}/${browser} ${PROJECT_SOURCE_DIR}/help/ayuda.html)
    set_tests_properties(browser_${browser} PROPERTIES
      LABELS browser
      FIXTURES_REQUIRED browser_reports
      TIMEOUT 180)
  endforeach()
endif()
