#!/usr/bin/env bash
# The pictures of the new-report wizard and the problems pane in docs/designer.md, under a private
# Xvfb display: the wizard as its test fills it (docs/designer-wizard.png), the designer on the
# report it laid out (docs/designer-wizard-result.png), and the same report with two faults in
# the problems pane (docs/designer-problems.png). Not part of the tests.
#   bash scripts/wizard-screenshot.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages xvfb imagemagick
lg_build --target lndesigner --target test_lndesigner --target linhagrafo
lg_sample_window_work
lg_xvfb 1440x900
# The windows in Portuguese, as their users see them.
export LANGUAGE=pt_BR LANG=C.UTF-8
# The wizard, driven by its test on the real display; the test leaves the form it made.
LG_WIZARD_SHOT="$ROOT/docs/designer-wizard.png" LG_WIZARD_FORM="$WORK/vendas-wizard.lfm" \
  "$BUILD_DIR/tests/design/lndesigner/test_lndesigner" \
  --gtest_filter='WizardAndProblems.TheWizardLaysOutAGroupedReportWithTotalsInOneStepThatPrints' >"$WORK/test.log" 2>&1 ||
  { cat "$WORK/test.log" >&2; exit 1; }
echo "wrote $ROOT/docs/designer-wizard.png"
LNDESIGNER_SELECT="LinhaTotalGrupo:1" "$BUILD_DIR/apps/lndesigner/lndesigner" "$WORK/vendas-wizard.lfm" >"$WORK/app.log" 2>&1 &
APP_PID=$!
lg_grab_window "$ROOT/docs/designer-wizard-result.png" "lndesigner"
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
# Two faults: the title 5 columns wider (the line passes the page), and a cell of a field the
# query does not have.
sed -e '0,/Width = 70/s//Width = 75/' -e "0,/FieldName = 'pedido'/s//FieldName = 'numero'/" \
  "$WORK/vendas-wizard.lfm" >"$WORK/vendas-problems.lfm"
LNDESIGNER_SELECT="LinhaTitulo:0" "$BUILD_DIR/apps/lndesigner/lndesigner" "$WORK/vendas-problems.lfm" >"$WORK/app.log" 2>&1 &
APP_PID=$!
lg_grab_window "$ROOT/docs/designer-problems.png" "lndesigner"
