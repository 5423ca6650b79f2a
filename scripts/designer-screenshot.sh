#!/usr/bin/env bash
# Opens lndesigner on the sample sales report under a private Xvfb display, selects a data cell,
# and saves a screenshot (docs/designer.png unless a file is given). Not part of the tests.
#   bash scripts/designer-screenshot.sh [OUT.png]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages xvfb imagemagick
lg_build --target lndesigner
OUT="$(realpath -m "${1:-$ROOT/docs/designer.png}")"
lg_sample_window_work
lg_xvfb 1440x900
# LNDESIGNER_SELECT names what is selected at start ("Line:cell"), so the picture shows the
# inspector on a data cell.
LNDESIGNER_SELECT="LinPedido:1" "$BUILD_DIR/apps/lndesigner/lndesigner" "$WORK/vendas.lfm" >"$WORK/app.log" 2>&1 &
APP_PID=$!
lg_grab_window "$OUT" "lndesigner"
