# Every test runs under a timeout, so a test that hangs fails instead of
# stalling the run. The test programs' tests get QUOLL_TEST_TIMEOUT through
# gtest_discover_tests; this check finds any test, of any kind, added
# without one.
add_test(NAME ctest.every_test_has_a_timeout
         COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DLIMIT=${QUOLL_TEST_TIMEOUT} -P ${CMAKE_SOURCE_DIR}/cmake/check_test_timeouts.cmake)
set_tests_properties(ctest.every_test_has_a_timeout PROPERTIES TIMEOUT ${QUOLL_TEST_TIMEOUT})
