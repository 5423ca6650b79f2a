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

# Fiscal documents: the invoice of order 202 from the sample database (its items from the order's
# items) and its billing note, printed on their preprinted-form models through the driver PADRAO.
cp -r "$ROOT/examples/fiscal" "$OUT/examples/"
for doc in Nota1:nota-fiscal.prn Cob1:duplicata.prn; do
  LINHAGRAFO_CONFIG_DIR="$OUT/config" LINHAGRAFO_SYSDIR="$OUT/sys" LINHAGRAFO_LOCALE=pt_BR \
    "$BUILD_DIR/apps/linhagrafo/linhagrafo" nota "$OUT/examples/fiscal/nota.lfm" --component "${doc%%:*}" \
    --file "$OUT/${doc#*:}" --driver PADRAO --no-spool
done
# Order 203 sold in three instalments, read from the sample database: its invoice and its three
# billing notes.
for doc in NotaPrazo:nota-fiscal-203.prn Dup1:duplicata-203-1.prn Dup2:duplicata-203-2.prn \
           Dup3:duplicata-203-3.prn; do
  LINHAGRAFO_CONFIG_DIR="$OUT/config" LINHAGRAFO_SYSDIR="$OUT/sys" LINHAGRAFO_LOCALE=pt_BR \
    "$BUILD_DIR/apps/linhagrafo/linhagrafo" nota "$OUT/examples/fiscal/parcelas.lfm" --component "${doc%%:*}" \
    --file "$OUT/${doc#*:}" --driver PADRAO --no-spool
done
echo "  nota-fiscal.prn: the invoice of order 202 on examples/fiscal/NOTA.NTF (132 columns)"
echo "  duplicata.prn:   its billing note on examples/fiscal/DUPLICATA.DUP (80 columns)"
echo "  nota-fiscal-203.prn, duplicata-203-1.prn to -3.prn: order 203 in three instalments"

# HTML export of the sales report: one linked page per report page.
LINHAGRAFO_CONFIG_DIR="$OUT/config" LINHAGRAFO_SYSDIR="$OUT/sys" LINHAGRAFO_LOCALE=pt_BR \
  "$BUILD_DIR/apps/linhagrafo/linhagrafo" html "$OUT/examples/vendas.lfm" --out "$OUT/html/vendas.htm"
echo "  html/:           the sales report as linked HTML pages (html/vendas.htm first)"

# A receipt (cupom) of order 101 for a receipt printer on 80 mm paper: the shipped ESC/POS table
# imported into the demo's settings, the receipt printed through it (its QR code and barcode in
# the printer's own commands, the paper cut at the end) and its preview as a PNG picture.
cp "$ROOT/examples/cupom.lfm" "$OUT/examples/"
LINHAGRAFO_CONFIG_DIR="$OUT/config" LINHAGRAFO_SYSDIR="$OUT/sys" \
  "$BUILD_DIR/apps/linhagrafo/linhagrafo" drivers import "$ROOT/examples/drivers/escpos-80mm.reg"
LINHAGRAFO_CONFIG_DIR="$OUT/config" LINHAGRAFO_SYSDIR="$OUT/sys" LINHAGRAFO_LOCALE=pt_BR \
  "$BUILD_DIR/apps/linhagrafo/linhagrafo" print "$OUT/examples/cupom.lfm" --driver "TERMICA 80MM" \
  --file "$OUT/cupom.prn" --no-spool
LINHAGRAFO_CONFIG_DIR="$OUT/config" LINHAGRAFO_SYSDIR="$OUT/sys" LINHAGRAFO_LOCALE=pt_BR \
  "$BUILD_DIR/apps/linhagrafo/linhagrafo" preview "$OUT/examples/cupom.lfm" --png "$OUT/cupom-previa"
echo "  cupom.prn:       a receipt of order 101 through the ESC/POS table TERMICA 80MM (QR code, barcode, cut)"
echo "  cupom-previa/:   its preview as a PNG picture"
