#!/usr/bin/env bash
# Opens the printer dialog, the driver editor, the printer font dialog and the model dialog under
# a private Xvfb display and saves a screenshot of each into docs/ (or the folder given): 
# printer-dialog.png, driver-editor.png, font-dialog.png, model-dialog.png, and the printer dialog
# as the preview opens it with a list of pages (printer-dialog-pages.png) and two dialogs at a
# large desktop font (printer-dialog-large-font.png, font-dialog-large-font.png). Not part of
# the tests.
#   bash scripts/dialog-screenshots.sh [OUTDIR]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages xvfb
lg_build
OUT="$(realpath -m "${1:-$ROOT/docs}")"
WORK="$(mktemp -d)"
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$OUT" "$WORK/models"
# The model folder holds the shipped models, one of them touched so the dates differ.
cp "$ROOT"/examples/fiscal/*.NTF "$ROOT"/examples/fiscal/*.DUP "$WORK/models/"
cp "$ROOT/examples/fiscal/NOTA.NTF" "$WORK/models/NOTA-SERVICOS.NTF"
touch -d "2026-01-31 10:20:30" "$WORK/models/NOTA.NTF"
touch -d "2026-02-02 08:05:00" "$WORK/models/NOTA-SERVICOS.NTF"
export LINHAGRAFO_CONFIG_DIR="$WORK/config" HOME="$WORK"
# The windows in Portuguese (the catalogue of the build tree), whatever this machine's locale.
export LANGUAGE=pt_BR LC_ALL=C.UTF-8

# A display no one else uses.
lg_xvfb 1280x1024
"$BUILD_DIR/tests/qt/dialog_shots" "$OUT" "$WORK/models"
