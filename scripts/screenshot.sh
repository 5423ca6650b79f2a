#!/usr/bin/env bash
# Opens the preview window on the sample sales report under a private Xvfb display and saves a
# screenshot of it (docs/preview-window.png unless a file is given). Not part of the tests.
#   bash scripts/screenshot.sh [OUT.png]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages xvfb imagemagick
lg_build
OUT="$(realpath -m "${1:-$ROOT/docs/preview-window.png}")"
lg_sample_window_work
export LINHAGRAFO_FIXED_DATE="2026-01-31T10:20:30"
lg_xvfb 1100x1800
# The window at 100 %, tall enough for a whole 66-line sheet, so the text is drawn unscaled.
"$BUILD_DIR/apps/linhagrafo/linhagrafo" preview "$WORK/vendas.lfm" --window --window-size 1000x1760 \
  >"$WORK/app.log" 2>&1 &
APP_PID=$!
lg_grab_window "$OUT" "the preview window"
