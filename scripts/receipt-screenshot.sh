#!/usr/bin/env bash
# Opens the preview window on the receipt example (examples/cupom.lfm) under a private Xvfb
# display and saves a screenshot of it (docs/receipt-preview.png unless a file is given): the
# receipt's text, its QR code and its barcode as the preview draws them. Not part of the tests.
#   bash scripts/receipt-screenshot.sh [OUT.png]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages xvfb imagemagick
lg_build
OUT="$(realpath -m "${1:-$ROOT/docs/receipt-preview.png}")"
lg_sample_window_work
cp "$ROOT/examples/cupom.lfm" "$WORK/"
# Through the 80 mm table, whose character table the preview draws the text in.
"$BUILD_DIR/apps/linhagrafo/linhagrafo" drivers import "$ROOT/examples/drivers/escpos-80mm.reg" >/dev/null
lg_xvfb 800x1400
# The window at 100 %, tall enough for the receipt and its symbols.
"$BUILD_DIR/apps/linhagrafo/linhagrafo" preview "$WORK/cupom.lfm" --driver "TERMICA 80MM" --window --window-size 640x1000 \
  >"$WORK/app.log" 2>&1 &
APP_PID=$!
lg_grab_window "$OUT" "the preview window"
