#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# in build-fuzz and runs each for SECONDS (default 60) over a copy of its corpus. A crash stops
# with the input saved as tests/fuzz/corpus/<target>/crash-*, where the normal build replays it
# as a test from then on. FUZZ_TARGETS="form_file reg_file" runs only those; FUZZ_RUNS=N stops
# each target after N executions instead (SECONDS still bounds it); LINHAGRAFO_JOBS bounds the
# build's parallel jobs (default: every core).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
SECONDS_EACH="${1:-60}"
FUZZ_BUILD_DIR="${LINHAGRAFO_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
CORPUS="$ROOT/tests/fuzz/corpus"
lg_install_packages clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLINHAGRAFO_FUZZ=ON -DLINHAGRAFO_TESTS=OFF >/dev/null
cmake --build "$FUZZ_BUILD_DIR" -j "${LINHAGRAFO_JOBS:-$(nproc)}" --target fuzzers

targets=(${FUZZ_TARGETS:-$(ls "$CORPUS")})
failed=()
for t in "${targets[@]}"; do
  echo "== fuzz_$t for ${SECONDS_EACH}s"
  # New inputs grow a working copy; the tree's corpus takes a run's inputs only when they are
  # merged into it on purpose (fuzz_TARGET -merge=1 tests/fuzz/corpus/TARGET WORK).
  work="$FUZZ_BUILD_DIR/corpus/$t"
  mkdir -p "$work"
  log="$FUZZ_BUILD_DIR/fuzz_$t.log"
  if ! (cd "$FUZZ_BUILD_DIR" && "./tests/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" ${FUZZ_RUNS:+-runs=$FUZZ_RUNS} -max_len=65536 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$CORPUS/$t/" "$work" "$CORPUS/$t") >"$log" 2>&1; then
    failed+=("$t")
    echo "   FAILED: see $log; the input is in $CORPUS/$t/"
  fi
  grep -E "stat::number_of_executed_units|cov: " "$log" | tail -2 | sed 's/^/   /'
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
