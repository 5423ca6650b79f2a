#!/usr/bin/env bash
# Opens lndesigner on the sample sales report under a private Xvfb display, selects a data cell,
# and saves a screenshot (docs/designer.png unless a file is given). Not part of the tests.
#   bash scripts/designer-screenshot.sh [OUT.png]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages xvfb imagemagick
lg_build --target lndesigner
OUT="$(realpath -m "${1:-$ROOT/docs/designer.png}")"
DESIGNER="$BUILD_DIR/apps/lndesigner/lndesigner"
WORK="$(mktemp -d)"
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/data"
cp "$ROOT/examples/vendas.lfm" "$WORK/"
sqlite3 "$WORK/data/vendas.db" < "$ROOT/examples/data/sample.sql"
export LINHAGRAFO_CONFIG_DIR="$WORK/config" LINHAGRAFO_SYSDIR="$WORK/sys" LINHAGRAFO_LOCALE=pt_BR

lg_xvfb 1440x900

# LNDESIGNER_SELECT names what is selected at start ("Line:cell"), so the picture shows the
# inspector on a data cell.
LNDESIGNER_SELECT="LinPedido:1" "$DESIGNER" "$WORK/vendas.lfm" >"$WORK/app.log" 2>&1 &
APP_PID=$!
sleep 3
kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log" >&2; echo "lndesigner did not stay open" >&2; exit 1; }
import -display "$DISPLAY" -window root "$WORK/screen.png"
convert "$WORK/screen.png" -bordercolor black -border 1 -trim +repage "$OUT"
echo "wrote $OUT ($(identify -format '%wx%h' "$OUT"))"
