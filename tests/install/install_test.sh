#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds examples/app against that prefix alone (once
# through the CMake package, once through pkg-config), runs it and compares what it printed.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"; build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

# Nothing of the source or build tree may be needed from here on: the app and its forms are copied.
cp -r "$src/examples/app" "$work/app"
mkdir -p "$work/data"
sqlite3 "$work/data/vendas.db" < "$src/examples/data/sample.sql"

run_app() {  # BINARY OUTDIR
  env -i PATH="$PATH" HOME="$work/home" LINHAGRAFO_CONFIG_DIR="$work/config-$2" \
      LINHAGRAFO_SYSDIR="$work/sys-$2" LD_LIBRARY_PATH="${3:-}" \
      "$1" --forms "$work/app" --db "$work/data/vendas.db" --out "$work/$2"
  for f in pedidos.txt estoque.txt; do
    if ! cmp "$src/tests/data/install/$f" "$work/$2/$f"; then
      echo "--- $2/$f differs from tests/data/install/$f" >&2
      diff <(od -c "$src/tests/data/install/$f") <(od -c "$work/$2/$f") | head -20 >&2
      exit 1
    fi
  done
  for f in pedidos.htm estoque.htm; do
    [ -s "$work/$2/$f" ] || { echo "$2/$f is missing or empty" >&2; exit 1; }
  done
  ls "$work/$2/pedidos-pages"/* >/dev/null
}

# 1. As a user's CMake project: find_package(Linhagrafo) through CMAKE_PREFIX_PATH.
cmake -S "$work/app" -B "$work/build-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/build-cmake" >/dev/null
run_app "$work/build-cmake/pedidos" out-cmake

# 2. By hand with pkg-config.
libdir="$(find "$prefix" -name 'linhagrafo-html.pc' -printf '%h\n' | head -1)"
flags="$(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs linhagrafo-html)"
# shellcheck disable=SC2086
c++ -std=c++20 -o "$work/pedidos-pc" "$work/app/main.cpp" $flags
run_app "$work/pedidos-pc" out-pc "$(dirname "$libdir")"
echo "installed package: CMake and pkg-config builds print the expected bytes"
