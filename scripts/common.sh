# Shared by the demo and test scripts: install what is missing, configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${LINHAGRAFO_BUILD_DIR:-$ROOT/build}"

# Debian 12 packages the build and the tests need.
LG_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libsqlite3-dev sqlite3
             libcups2-dev cups-daemon cups-client python3 libbenchmark-dev qt6-base-dev fonts-liberation
             gettext libc-l10n libpq-dev postgresql unixodbc-dev odbc-postgresql
             libsqliteodbc)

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
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}
