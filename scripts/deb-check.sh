#!/usr/bin/env bash
# Builds the Debian package and installs it on a fresh Debian 12 system made for the purpose in a
# throwaway folder (debootstrap + chroot), then runs "linhagrafo demo" from the installed package.
# Needs root and Debian's mirror; not part of the tests.
#   bash scripts/deb-check.sh [WORKDIR]     (default: a new folder under /tmp, removed at the end)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ "$(id -u)" -eq 0 ] || { echo "deb-check.sh needs root (debootstrap, chroot)" >&2; exit 1; }
lg_install_packages debootstrap dpkg-dev

BUILD_DIR="${LINHAGRAFO_BUILD_DIR:-$ROOT/build-deb}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DLINHAGRAFO_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
rm -f "$BUILD_DIR"/linhagrafo_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb="$(ls "$BUILD_DIR"/linhagrafo_*_amd64.deb)"
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

work="${1:-$(mktemp -d /tmp/linhagrafo-deb.XXXXXX)}"
root="$work/root"
cleanup() {
  for m in proc dev/pts dev; do umount "$root/$m" 2>/dev/null || true; done
  [ -n "${1:-}" ] || rm -rf "$work"
}
trap 'cleanup "${KEEP:-}"' EXIT
mirror="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)"
debootstrap --variant=minbase bookworm "$root" "${mirror:-http://deb.debian.org/debian}" >/dev/null
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp "$deb" "$root/tmp/"
chroot "$root" /bin/sh -ec "
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb") >/dev/null
  dpkg -s linhagrafo | head -3
  cd /tmp && HOME=/tmp linhagrafo demo --out /tmp/demo
  linhagrafo --version || true
  man -w linhagrafo 2>/dev/null || ls /usr/share/man/man1/linhagrafo.1*
"
echo "== the package installed on a fresh system and ran the demo"
