# What every test gets unless it says otherwise.
#
# Every test ends. A suite states its own limit where it knows what it needs; every other test
# gets FIREPOINT_TEST_TIMEOUT, so that a hung batch fails instead of holding the run.
set(FIREPOINT_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run when it states no limit of its own")
# GoogleTest's temporary folder is the build's own, not /tmp shared with every other build and
# user: files a suite names there are never another run's, nor another user's it cannot replace.
# Each test program has a folder of its own in it, since suites run at once and two of them may
# name the same file (a "waypoints.gpx" of each).
set(FIREPOINT_TEST_TMPDIR "${PROJECT_BINARY_DIR}/test-tmp")
file(MAKE_DIRECTORY "${FIREPOINT_TEST_TMPDIR}")

# Discovered GoogleTest cases: the defaults go first among their properties, so that a suite's
# own TIMEOUT after them wins.
include(GoogleTest)
function(gtest_discover_tests target)
  set(arguments ${ARGN})
  set(folder "${FIREPOINT_TEST_TMPDIR}/${target}")
  file(MAKE_DIRECTORY "${folder}")
  list(FIND arguments PROPERTIES at)
  if(at EQUAL -1)
    list(APPEND arguments PROPERTIES TIMEOUT ${FIREPOINT_TEST_TIMEOUT}
         ENVIRONMENT_MODIFICATION TEST_TMPDIR=set:${folder}/)
  else()
    math(EXPR at "${at} + 1")
    list(INSERT arguments ${at} TIMEOUT ${FIREPOINT_TEST_TIMEOUT}
         ENVIRONMENT_MODIFICATION TEST_TMPDIR=set:${folder}/)
  endif()
  _gtest_discover_tests(${target} ${arguments})
endfunction()

# Tests of add_test: called last in a folder that adds some, it gives the default to each of
# them that has no limit.
function(firepoint_limit_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${FIREPOINT_TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()
