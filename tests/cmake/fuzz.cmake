# SPDX-License-Identifier: MIT
# Purpose: libFuzzer targets for the table reader, the document read and the result, their replay and their bounded `fuzz` tests.
#
# Off by default; a build of its own with clang, only the targets:
#   CXX=clang++-14 cmake -S . -B build-fuzz -DENLAZIO_FUZZ=ON -DENLAZIO_SANITIZE=ON -DBUILD_GUI=OFF
#   cmake --build build-fuzz -j2 --target fuzz_targets
#   ctest --test-dir build-fuzz -L fuzz-replay   # each target once over its seeds and kept corpus (scripts/test.sh)
#   ctest --test-dir build-fuzz -L '^fuzz$'      # each target for ENLAZIO_FUZZ_SECONDS
# A target's seeds are tests/data/fuzz/<seeds> (the findings among them), its kept corpus
# tests/data/fuzz/corpus/<target> (what earlier long runs grew), when there is one.
option(ENLAZIO_FUZZ "Build the libFuzzer targets and the fuzz tests (clang only)" OFF)
set(ENLAZIO_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz test runs its target")
if(NOT ENLAZIO_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ENLAZIO_FUZZ needs clang (CXX=clang++-14), not ${CMAKE_CXX_COMPILER_ID}")
endif()
if(NOT ENLAZIO_SANITIZE)
  message(FATAL_ERROR "ENLAZIO_FUZZ needs ENLAZIO_SANITIZE=ON: a finding is a sanitizer report as often as a crash")
endif()

# Coverage feedback from the core as well as from the targets. Optimised a little, as libFuzzer
# advises (three times the inputs a second of -O0; the asserts stay), with the source lines the
# sanitizers' stack traces name.
set(_fuzz_code_options -O1 -gline-tables-only)
target_compile_options(enlazio_core PRIVATE -fsanitize=fuzzer-no-link ${_fuzz_code_options})
# Every target and nothing else of the build: what CI builds.
add_custom_target(fuzz_targets)

# tests/fuzz/fuzz_<name>.cpp, seeded from tests/data/fuzz/<seeds>, mutated with tests/fuzz/<dictionary>.dict.
function(enlazio_fuzz_target name seeds dictionary)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE enlazio_core)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${_fuzz_code_options})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  enlazio_warnings(fuzz_${name})
  add_dependencies(fuzz_targets fuzz_${name})

  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${work}/corpus ${work}/replay ${work}/artifacts)
  set(inputs ${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/${seeds})
  # libFuzzer refuses a folder that does not exist: a new target has no kept corpus yet.
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/corpus/${name})
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/data/fuzz/corpus/${name})
  endif()
  set(common -timeout=20 -rss_limit_mb=2560 -dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${dictionary}.dict
             -artifact_prefix=${work}/artifacts/)

  # Every input once and no mutation: a crash, a sanitizer report or a broken invariant fails it.
  # libFuzzer would write new inputs to the first folder, so that is one of the build's, never
  # the source tree; no -max_len, so that every input is run whole.
  add_test(NAME fuzz.replay.${name} COMMAND fuzz_${name} -runs=0 ${common} ${work}/replay ${inputs})
  set_tests_properties(fuzz.replay.${name} PROPERTIES LABELS fuzz-replay TIMEOUT 300)

  # New inputs go to the first folder; the seeds in the source tree are only read.
  add_test(NAME fuzz.${name}
           COMMAND fuzz_${name} -max_total_time=${ENLAZIO_FUZZ_SECONDS} -max_len=65536 -print_final_stats=1
                   ${common} ${work}/corpus ${inputs})
  math(EXPR timeout "${ENLAZIO_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${timeout})
endfunction()

enlazio_fuzz_target(dbf_reader tables dbf)
enlazio_fuzz_target(service_sections documents xml)
enlazio_fuzz_target(result_document documents xml)
enlazio_fuzz_target(earlier_result results xml)
