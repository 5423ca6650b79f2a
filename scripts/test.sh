#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then, unless options for one build are
# given, runs the whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan) and the threading test under ThreadSanitizer (build-tsan, that test alone).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages
# Every server the tests use is installed now: one that does not come up fails its tests instead
# of skipping them (tests/server_policy.h).
export LINHAGRAFO_REQUIRE_SERVERS=1
# Every build of the test command stops at a compiler warning (the strict set, CMakeLists.txt).
lg_build -DLINHAGRAFO_WERROR=ON "$@"
lg_ctest() { (cd "$1" && ctest --output-on-failure -j "$(nproc)" --timeout 300 "${@:2}"); }
lg_ctest "$BUILD_DIR"
[ $# -eq 0 ] || exit 0

echo "== the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"
# -O1, as is usual for AddressSanitizer builds (its checks are the same, and fewer accesses are
# optimised away): the build, the largest of the three, takes about 40 % less compiling.
BUILD_DIR="$ROOT/build-asan" lg_build -DLINHAGRAFO_WERROR=ON -DLINHAGRAFO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
lg_ctest "$ROOT/build-asan"

echo "== threads under ThreadSanitizer"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
BUILD_DIR="$ROOT/build-tsan" lg_build -DLINHAGRAFO_WERROR=ON -DLINHAGRAFO_TSAN=ON --target test_threads
lg_ctest "$ROOT/build-tsan" -R '^Threads'
