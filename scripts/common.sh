# Shared by the demo and test scripts: install what is missing, configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${LINHAGRAFO_BUILD_DIR:-$ROOT/build}"

# Debian 12 packages the build and the tests need.
LG_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libsqlite3-dev sqlite3
             libcups2-dev cups-daemon cups-client python3 libbenchmark-dev qt6-base-dev fonts-liberation
             gettext libc-l10n libpq-dev postgresql unixodbc-dev odbc-postgresql
             libsqliteodbc zlib1g-dev libqrencode-dev libzint-dev zbar-tools
             xvfb xdotool libsimdjson-dev mariadb-server odbc-mariadb
             firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
             python3-html5lib qt6-translations-l10n locales)

lg_install_packages() {
  local missing=()
  for p in "${LG_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# lg_build [CMAKE OPTIONS...] [--target NAME...]: configures BUILD_DIR and builds it (only the
# named targets after --target).
lg_build() {
  local options=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--target" ]; then targets+=(--target "$2"); shift 2; else options+=("$1"); shift; fi
  done
  # Line tables (-g1) rather than full debug information: the sanitizers' and debuggers' stack
  # traces still name files and lines, and the test command's three builds compile about a quarter
  # faster, which matters on a machine of two cores.
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    "${options[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}

# lg_xvfb WIDTHxHEIGHT: a private Xvfb display at that size, on the first free number from 90 on.
# Exports DISPLAY for it, unsets WAYLAND_DISPLAY and QT_QPA_PLATFORM, and sets XVFB_PID, which the
# calling script stops when it exits.
lg_xvfb() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# lg_sample_window_work: for the screenshot scripts, a private folder WORK with the sample sales
# report and its database; settings, system folder, the Brazilian locale and language of the run.
# When the script exits, the window (APP_PID), the display (XVFB_PID) and WORK go.
lg_sample_window_work() {
  WORK="$(mktemp -d)"
  XVFB_PID=""
  APP_PID=""
  trap lg_sample_window_cleanup EXIT
  mkdir -p "$WORK/data"
  cp "$ROOT/examples/vendas.lfm" "$WORK/"
  sqlite3 "$WORK/data/vendas.db" < "$ROOT/examples/data/sample.sql"
  export LINHAGRAFO_CONFIG_DIR="$WORK/config" LINHAGRAFO_SYSDIR="$WORK/sys" LINHAGRAFO_LOCALE=pt_BR
  # The windows in Portuguese, as the pictures of docs/ show them (the catalogue by its name).
  export LANGUAGE=pt_BR LC_ALL=C.UTF-8
}
lg_sample_window_cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}

# lg_grab_window OUT WHAT: gives the window APP_PID (its output in $WORK/app.log) three seconds to
# settle, then saves the display to OUT. Without a window manager the window is the only thing on
# the black screen, so trimming the black leaves the window.
lg_grab_window() {
  sleep 3
  kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log" >&2; echo "$2 did not stay open" >&2; exit 1; }
  import -display "$DISPLAY" -window root "$WORK/screen.png"
  convert "$WORK/screen.png" -bordercolor black -border 1 -trim +repage "$1"
  echo "wrote $1 ($(identify -format '%wx%h' "$1"))"
}

# lg_private_dir DIR USER: sets LG_DIR to DIR, or when USER cannot enter it (a clone under /root,
# mode 0700) or its path is too long for a Unix socket, to a new folder under /tmp; either way
# owned by USER when running as root. A new folder joins LG_PRIVATE_TMP, to be removed at exit.
lg_private_dir() {
  local dir="$1" user="$2"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ "$(id -u)" -eq 0 ] && [ "$user" != root ]; then
    chown "$user" "$dir" && chmod 700 "$dir"
    if ! runuser -u "$user" -- test -w "$dir" 2>/dev/null || [ ${#dir} -gt 80 ]; then
      dir=$(mktemp -d /tmp/linhagrafo-demo.XXXXXX) && chown "$user" "$dir" || return 1
      LG_PRIVATE_TMP+=("$dir")
    fi
  elif [ ${#dir} -gt 80 ]; then
    dir=$(mktemp -d /tmp/linhagrafo-demo.XXXXXX) || return 1
    LG_PRIVATE_TMP+=("$dir")
  fi
  LG_DIR="$dir"
}
LG_PRIVATE_TMP=()
LG_STOPS=()
# Runs the stops the private servers left, and removes their folders under /tmp (the private
# servers set it as the script's exit trap).
lg_stop_private() {
  local s
  for s in "${LG_STOPS[@]}"; do eval "$s" || true; done
  [ ${#LG_PRIVATE_TMP[@]} -eq 0 ] || rm -rf "${LG_PRIVATE_TMP[@]}"
}

# lg_private_pg DIR: a PostgreSQL server of its own in DIR (made with initdb when missing), on a
# Unix socket in DIR only (no TCP port), trusting the local user postgres; as root the server runs
# as the user postgres, since it refuses root, in DIR when postgres can enter it and else in a
# folder under /tmp. Exports PGHOST, PGPORT and PGUSER for it and stops it when the calling
# script exits. Returns 1 with the reason in LG_WHY when it cannot.
lg_private_pg() {
  local dir="$1" bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [ -z "$bin" ] || [ ! -x "$bin/pg_ctl" ]; then
    LG_WHY="PostgreSQL is not installed (apt-get install postgresql)"; return 1
  fi
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || { LG_WHY="there is no user postgres to run the server as"; return 1; }
    # From /, since postgres may not enter the caller's folder (a clone under /root).
    as=(runuser -u postgres -- env -C /)
    lg_private_dir "$dir" postgres || { LG_WHY="no folder the user postgres can enter"; return 1; }
  else
    lg_private_dir "$dir" "$(id -un)" || { LG_WHY="no folder for the server"; return 1; }
  fi
  dir="$LG_DIR"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    "${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1 || {
      LG_WHY="the demo's own PostgreSQL server could not be made in $dir: $(tail -2 "$dir/initdb.log" | tr '\n' ' ')"; return 1; }
  fi
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -s \
    -o "-k $dir -c listen_addresses= -p 5432" start >/dev/null 2>&1 || {
    LG_WHY="the demo's own PostgreSQL server did not start: $(tail -2 "$dir/server.log" | tr '\n' ' ')"; return 1; }
  export PGHOST="$dir" PGPORT=5432 PGUSER=postgres
  trap lg_stop_private EXIT
  LG_STOPS+=("$(printf '%q ' "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -s -m fast stop)")
}

# lg_private_mariadb DIR: a MariaDB server of its own in DIR (made with mariadb-install-db when
# missing), on a Unix socket there only (no TCP port), as the calling user (root included), whose
# login on the socket is the server's root account. Sets LG_MARIADB_SOCKET
# and stops the server when the calling script exits. Returns 1 with the reason in LG_WHY.
lg_private_mariadb() {
  local dir="$1"
  if [ ! -x /usr/sbin/mariadbd ] || ! command -v mariadb-install-db >/dev/null; then
    LG_WHY="MariaDB is not installed (apt-get install mariadb-server)"; return 1
  fi
  lg_private_dir "$dir" "$(id -un)" || { LG_WHY="no folder for the server"; return 1; }
  dir="$LG_DIR"
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" --auth-root-authentication-method=socket \
      --auth-root-socket-user="$(id -un)" --skip-test-db >"$dir/install.log" 2>&1 || {
      LG_WHY="the demo's own MariaDB server could not be made in $dir: $(tail -2 "$dir/install.log" | tr '\n' ' ')"; return 1; }
  fi
  /usr/sbin/mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --pid-file="$dir/pid" \
    --log-error="$dir/server.log" --user="$(id -un)" --skip-networking --skip-log-bin \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci >/dev/null 2>&1 &
  local pid=$! i
  for i in $(seq 1 100); do
    mariadb-admin --no-defaults -S "$dir/sock" -u root ping >/dev/null 2>&1 && break
    sleep 0.2
  done
  if ! mariadb-admin --no-defaults -S "$dir/sock" -u root ping >/dev/null 2>&1; then
    kill "$pid" 2>/dev/null
    LG_WHY="the demo's own MariaDB server did not start: $(tail -2 "$dir/server.log" | tr '\n' ' ')"; return 1
  fi
  LG_MARIADB_SOCKET="$dir/sock"
  trap lg_stop_private EXIT
  LG_STOPS+=("$(printf '%q ' mariadb-admin --no-defaults -S "$dir/sock" -u root shutdown)")
}
