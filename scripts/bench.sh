#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release) and runs them. Exits non-zero when a
# benchmark stops with an error (the engine's bytes differ from the limit's, a child run fails).
# Arguments go to the benchmark program (e.g. --benchmark_filter=PrintRun).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
BUILD_DIR="${LINHAGRAFO_BUILD_DIR:-$ROOT/build-bench}"
lg_install_packages
# At -O3 g++ 12 warns of overlapping copies inside libstdc++'s own std::string code (-Wrestrict, a
# known false alarm of that compiler), which -Werror would make errors: that one is left out here.
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLINHAGRAFO_BENCH=ON -DLINHAGRAFO_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-Wno-restrict" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target bench_linhagrafo
"$BUILD_DIR/bench/bench_linhagrafo" --benchmark_counters_tabular=true "$@"
