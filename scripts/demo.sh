#!/usr/bin/env bash
# Installs what is missing, builds, and runs the examples end to end on the sample data.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages
lg_build
OUT="${LINHAGRAFO_DEMO_DIR:-$BUILD_DIR/demo}"
mkdir -p "$OUT"
"$BUILD_DIR/apps/linhagrafo/linhagrafo" demo --examples "$ROOT/examples" --out "$OUT"
