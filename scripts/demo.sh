#!/usr/bin/env bash
# Installs what is missing, builds, and runs the examples end to end on the sample data.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages
lg_build
OUT="${LINHAGRAFO_DEMO_DIR:-$BUILD_DIR/demo}"
mkdir -p "$OUT"
# The sales report over PostgreSQL runs on the server libpq's settings name, or on one of the
# demo's own in its folder when none answers.
if ! pg_isready -q 2>/dev/null; then
  lg_private_pg "$OUT/pg" || echo "PostgreSQL is not installed: the demo leaves out the report over PostgreSQL"
fi
# The sample reports are Brazilian: dates and numbers in Brazilian form unless told otherwise.
export LINHAGRAFO_LOCALE="${LINHAGRAFO_LOCALE:-pt_BR}"
"$BUILD_DIR/apps/linhagrafo/linhagrafo" demo --examples "$ROOT/examples" --out "$OUT"
