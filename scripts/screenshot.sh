#!/usr/bin/env bash
# Opens the preview window on the sample sales report under a private Xvfb display and saves a
# screenshot of it (docs/preview-window.png unless a file is given). Not part of the tests.
#   bash scripts/screenshot.sh [OUT.png]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages xvfb imagemagick
lg_build
OUT="$(realpath -m "${1:-$ROOT/docs/preview-window.png}")"
TOOL="$BUILD_DIR/apps/linhagrafo/linhagrafo"
WORK="$(mktemp -d)"
XVFB_PID=""
TOOL_PID=""
cleanup() {
  [ -n "$TOOL_PID" ] && kill "$TOOL_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# The sample report and its database, in a folder of their own; settings and pages there too.
mkdir -p "$WORK/data"
cp "$ROOT/examples/vendas.lfm" "$WORK/"
sqlite3 "$WORK/data/vendas.db" < "$ROOT/examples/data/sample.sql"
export LINHAGRAFO_CONFIG_DIR="$WORK/config" LINHAGRAFO_SYSDIR="$WORK/sys" LINHAGRAFO_LOCALE=pt_BR
export LINHAGRAFO_FIXED_DATE="2026-01-31T10:20:30"

# A display no one else uses.
lg_xvfb 1100x1800

# The window at 100 %, tall enough for a whole 66-line sheet, so the text is drawn unscaled.
"$TOOL" preview "$WORK/vendas.lfm" --window --window-size 1000x1760 >"$WORK/tool.log" 2>&1 &
TOOL_PID=$!
sleep 3
kill -0 "$TOOL_PID" 2>/dev/null || { cat "$WORK/tool.log" >&2; echo "the preview window did not stay open" >&2; exit 1; }
# No window manager: the window is the only thing on the black screen, so trimming the black
# leaves the window.
import -display "$DISPLAY" -window root "$WORK/screen.png"
convert "$WORK/screen.png" -bordercolor black -border 1 -trim +repage "$OUT"
echo "wrote $OUT ($(identify -format '%wx%h' "$OUT"))"
