# kq_add_gtest(NAME SOURCES... [LIBS libs...] [RESOURCE_LOCK name]): one GoogleTest
# program whose tests are registered with CTest one by one. Tests sharing a
# RESOURCE_LOCK (a folder outside the build, a device) never run at the same time,
# in one run (CTest) or in two runs side by side (kq_machine_lock).
# A GTEST_SKIP is reported by CTest as a skip, not a pass (scripts/test.sh refuses
# skips). Names carry no parameter values: a value without a printer shows as
# bytes and addresses, which change from build to build.
function(kq_add_gtest name)
  if(NOT KQ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(props TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(ARG_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    kq_machine_lock(${name} ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()

# kq_gtest_entry_checks(TEST...): for CTest entries that run a GoogleTest program
# themselves (under kiosk-sim, with a --gtest_filter): a filter that matches no test
# fails the entry instead of passing it, and a GTEST_SKIP shows as a skip.
function(kq_gtest_entry_checks)
  set_tests_properties(${ARGN} PROPERTIES
    FAIL_REGULAR_EXPRESSION "Running 0 tests from"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# kq_machine_lock(TARGET NAME...): the GoogleTest program TARGET holds a lock of the
# machine for each NAME while it runs, so another checkout's test run that needs
# the same shared thing (the root log folder, a fixed port) waits for it.
function(kq_machine_lock target)
  list(JOIN ARGN "," names)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/MachineLock.cpp)
  target_compile_definitions(${target} PRIVATE KQ_MACHINE_LOCKS="${names}")
endfunction()

# kq_add_test_program(NAME SOURCES... [LIBS libs...] [GTEST]): a program that a test
# starts (under kiosk-sim, or from a test of its own), built into the tests folder.
# GTEST links GoogleTest with its main, for a program of GoogleTest cases.
function(kq_add_test_program name)
  cmake_parse_arguments(ARG "GTEST" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# kq_sim_probe_test(NAME PROGRAM target SCRATCH dir [TIMEOUT s] SIM options... [ARGS args...]):
# a CTest entry that runs the GoogleTest program target (with args) under kiosk-sim,
# its control socket and TMPDIR in the scratch folder dir. The USB open also tries
# the serial lines below /dev: one such entry at a time.
function(kq_sim_probe_test name)
  cmake_parse_arguments(ARG "" "PROGRAM;SCRATCH;TIMEOUT" "SIM;ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(MAKE_DIRECTORY ${ARG_SCRATCH})
  add_test(NAME ${name}
           COMMAND $<TARGET_FILE:kiosk-sim> --control ${ARG_SCRATCH}/${name}.sock ${ARG_SIM}
                   -- $<TARGET_FILE:${ARG_PROGRAM}> ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT} RESOURCE_LOCK dev_com ENVIRONMENT "TMPDIR=${ARG_SCRATCH}")
  kq_gtest_entry_checks(${name})
endfunction()
