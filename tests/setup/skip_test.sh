#!/usr/bin/env bash
# The test setup itself: a program with skipped, failing and passing cases, registered as the
# project's test programs are, makes ctest fail the run and report each case as what it is; a
# skipped case never hides a failure of another one (nor of itself before it skipped).
# Usage: skip_test.sh SOURCE_DIR CXX_COMPILER
set -uo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake -S "$src/tests/setup/skip_project" -B "$work" -G Ninja -DCMAKE_CXX_COMPILER="$2" \
  -DLINHAGRAFO_SOURCE_DIR="$src" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
(cd "$work" && ctest --timeout 60 >"$work/ctest.log" 2>&1)
status=$?
fail=0
if [ "$status" -eq 0 ]; then
  echo "ctest passed a run with failing cases among skipped ones" >&2
  fail=1
fi
# Each case and the word ctest says of it.
expect() {
  if ! grep -Eq "Test +#[0-9]+: Cases\.$1 \.+ *(\*\*\*)?$2 " "$work/ctest.log"; then
    echo "Cases.$1 is not reported as $2" >&2
    fail=1
  fi
}
expect SkipsForWantOfAServer Skipped
expect Fails Failed
expect Passes Passed
expect FailsAndThenSkips Failed
if [ "$fail" -ne 0 ]; then cat "$work/ctest.log" >&2; exit 1; fi
echo "a failing case among skipped ones fails the run; each case is reported as what it is"
