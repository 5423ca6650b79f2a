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
# Documents and examples under the package's name, as Debian keeps them, and nowhere else.
docs="$(cd "$prefix/share/doc" && ls)"
[ "$docs" = linhagrafo ] || { echo "share/doc holds '$docs', not linhagrafo alone" >&2; exit 1; }
[ -f "$prefix/share/doc/linhagrafo/examples/vendas.lfm" ] || { echo "the examples are not installed" >&2; exit 1; }

# Nothing of the source or build tree may be needed from here on: the app and its forms are copied.
cp -r "$src/examples/app" "$work/app"
mkdir -p "$work/data"
sqlite3 "$work/data/vendas.db" < "$src/examples/data/sample.sql"

run_app() {  # BINARY OUTDIR
  env -i PATH="$PATH" HOME="$work/home" LINHAGRAFO_CONFIG_DIR="$work/config-$2" \
      LINHAGRAFO_SYSDIR="$work/sys-$2" LD_LIBRARY_PATH="${3:-}" \
      "$1" --forms "$work/app" --db "$work/data/vendas.db" --out "$work/$2"
  for f in pedidos.txt estoque.txt; do
    if ! cmp "$src/tests/golden/install/$f" "$work/$2/$f"; then
      echo "--- $2/$f differs from tests/golden/install/$f" >&2
      diff <(od -c "$src/tests/golden/install/$f") <(od -c "$work/$2/$f") | head -20 >&2
      exit 1
    fi
  done
  for f in pedidos.htm estoque.htm; do
    [ -s "$work/$2/$f" ] || { echo "$2/$f is missing or empty" >&2; exit 1; }
  done
  ls "$work/$2/pedidos-pages"/* >/dev/null
}

# 1. As a user's CMake project: find_package(Linhagrafo) through CMAKE_PREFIX_PATH. The app names
#    the components data, report and html: it is configured as on a server without Qt, which only
#    the qt component needs.
cmake -S "$work/app" -B "$work/build-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=TRUE >/dev/null
cmake --build "$work/build-cmake" >/dev/null
run_app "$work/build-cmake/pedidos" out-cmake

# 2. By hand with pkg-config.
libdir="$(find "$prefix" -name 'linhagrafo-html.pc' -printf '%h\n' | head -1)"
flags="$(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs linhagrafo-html)"
# shellcheck disable=SC2086
c++ -std=c++20 -o "$work/pedidos-pc" "$work/app/main.cpp" $flags
run_app "$work/pedidos-pc" out-pc "$(dirname "$libdir")"
echo "installed package: CMake and pkg-config builds print the expected bytes"

# 3. The C interface: the C example built with pkg-config alone and run; the Python module of the
#    package finds its library beside it, with nothing set.
cflags="$(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs linhagrafo-c)"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror -pedantic -o "$work/estoque-c" "$src/examples/c/estoque.c" $cflags
env -i PATH="$PATH" HOME="$work/home" LINHAGRAFO_CONFIG_DIR="$work/config-c" LINHAGRAFO_SYSDIR="$work/sys-c" \
    LD_LIBRARY_PATH="$(dirname "$libdir")" "$work/estoque-c" "$work/app/estoque.lfm" "$work/estoque-c.prn" >/dev/null
grep -q "CAF-500" "$work/estoque-c.prn" || { echo "the C example printed no item" >&2; exit 1; }
pydir="$(find "$prefix" -type d -name linhagrafo -path '*python*' | head -1)"
[ -n "$pydir" ] || { echo "the Python module is not installed" >&2; exit 1; }
cp "$src/examples/vendas.lfm" "$work/vendas.lfm"
env -i PATH="$PATH" HOME="$work/home" LINHAGRAFO_CONFIG_DIR="$work/config-py" LINHAGRAFO_SYSDIR="$work/sys-py" \
    PYTHONPATH="$(dirname "$pydir")" /usr/bin/python3 "$src/examples/python/vendas.py" "$work/vendas.lfm" \
    "$work/vendas-py.prn" >/dev/null
grep -q "62,30" "$work/vendas-py.prn" || { echo "the Python example printed no order" >&2; exit 1; }
echo "installed C interface: the C example and the Python example print"

# 4. The installed tool draws pages through its Qt module, found beside the installed libraries;
#    a module that cannot be loaded (here: a library of Qt it needs is missing) is an error that
#    names what is missing, not the module, which is there.
module="$(find "$prefix" -name 'linhagrafo-tool-qt.so' | head -1)"
if [ -n "$module" ]; then
  cp -r "$prefix/share/doc/linhagrafo/examples" "$work/ex"
  mkdir -p "$work/ex/data"
  sqlite3 "$work/ex/data/vendas.db" < "$src/examples/data/sample.sql"
  tool() {  # OUTDIR: draws the example's pages as PNG pictures
    env -i PATH="$PATH" HOME="$work/home" LINHAGRAFO_CONFIG_DIR="$work/config-tool" \
        LINHAGRAFO_SYSDIR="$work/sys-tool" \
        "$prefix/bin/linhagrafo" preview "$work/ex/vendas.lfm" --png "$work/$1" --quiet
  }
  tool png
  ls "$work/png"/*.png >/dev/null
  printf 'void lg_missing_qt() {}\n' > "$work/stub.cpp"
  c++ -shared -fPIC -o "$work/libLgMissingQt.so.6" -Wl,-soname,libLgMissingQt.so.6 "$work/stub.cpp"
  printf 'void lg_missing_qt();\nextern "C" const void* linhagrafo_tool_qt() { lg_missing_qt(); return nullptr; }\n' \
    > "$work/module.cpp"
  c++ -shared -fPIC -o "$module" "$work/module.cpp" -L"$work" -l:libLgMissingQt.so.6
  rm "$work/libLgMissingQt.so.6"
  if err="$(tool png-broken 2>&1)"; then
    echo "the tool drew pages with a module that cannot be loaded" >&2; exit 1
  fi
  if ! grep -q "libLgMissingQt.so.6" <<<"$err"; then
    echo "the error does not name the missing library: $err" >&2; exit 1
  fi
  echo "installed tool: draws pages through its Qt module; a missing library of it is named"
fi
