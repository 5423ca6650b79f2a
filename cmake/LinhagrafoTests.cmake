# How the test programs are registered with CTest: every GoogleTest case is a test of its own, so
# a case that skips (a server program missing) is shown skipped and nothing else is: a failure of
# another case of the same program fails the run. The cases are listed when ctest starts
# (PRE_TEST), not after the build, so building never runs a test program.
# tests/setup/ checks this on a small project of its own.
function(linhagrafo_gtests target)
  cmake_parse_arguments(G "" "" "PROPERTIES" ${ARGN})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 120 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${G_PROPERTIES})
endfunction()
