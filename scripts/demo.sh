#!/usr/bin/env bash
# Installs what is missing, builds, and runs the examples end to end on the sample data.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
lg_install_packages
lg_build
OUT="${LINHAGRAFO_DEMO_DIR:-$BUILD_DIR/demo}"
mkdir -p "$OUT"
# The sales report over PostgreSQL runs on the server libpq's settings name when the demo can
# connect to it as this user (a server that answers but has no role for the user does not
# count), else on a server of the demo's own; when neither can be had, the demo says why.
if ! psql -X -q -d postgres -c 'SELECT 1' >/dev/null 2>&1; then
  if ! lg_private_pg "$OUT/pg"; then
    echo "the demo leaves out the report over PostgreSQL: $LG_WHY"
    export PGHOST=/nonexistent  # the demo's own attempt then fails at once, saying so too
  fi
fi
# The sample reports are Brazilian: dates and numbers in Brazilian form unless told otherwise.
export LINHAGRAFO_LOCALE="${LINHAGRAFO_LOCALE:-pt_BR}"
"$BUILD_DIR/apps/linhagrafo/linhagrafo" demo --examples "$ROOT/examples" --out "$OUT"

# The runs below are compared with the report over the sample database at one fixed moment, so
# that the date and time they print are the same.
lg_tool() {
  LINHAGRAFO_CONFIG_DIR="$OUT/config" LINHAGRAFO_SYSDIR="$OUT/sys" LINHAGRAFO_LOCALE=pt_BR \
    LINHAGRAFO_FIXED_DATE=2026-01-31T10:20:30 "$BUILD_DIR/apps/linhagrafo/linhagrafo" "$@"
}
lg_tool print "$OUT/examples/vendas.lfm" --file "$OUT/vendas-ref.prn" --driver PADRAO --no-spool --quiet
same_as_ref() { if cmp -s "$1" "$OUT/vendas-ref.prn"; then echo "the same bytes as over SQLite"; else echo "NOT the bytes it prints over SQLite"; fi; }

# The sales report over MariaDB through its ODBC driver, on the server the user's own login
# reaches (the default socket), else on a server of the demo's own; the data source
# linhagrafo_demo of the form goes into an odbc.ini of the demo's (ODBCINI).
maria_socket=""
if mariadb --no-defaults -e 'SELECT 1' >/dev/null 2>&1; then
  maria_socket=$(mariadb --no-defaults -N -e 'SELECT @@socket' 2>/dev/null)
elif lg_private_mariadb "$OUT/mariadb"; then
  maria_socket="$LG_MARIADB_SOCKET"
else
  echo "the demo leaves out the report over MariaDB: $LG_WHY"
fi
if [ -n "$maria_socket" ] && ! odbcinst -q -d -n "MariaDB Unicode" >/dev/null 2>&1; then
  echo "the demo leaves out the report over MariaDB: its ODBC driver is not installed (apt-get install odbc-mariadb)"
  maria_socket=""
fi
if [ -n "$maria_socket" ]; then
  maria=(mariadb --no-defaults -S "$maria_socket" --default-character-set=utf8mb4)
  [ "$maria_socket" = "${LG_MARIADB_SOCKET:-}" ] && maria+=(-u root)
  if "${maria[@]}" -e 'CREATE DATABASE IF NOT EXISTS linhagrafo_demo CHARACTER SET utf8mb4' 2>"$OUT/mariadb.log" &&
     "${maria[@]}" linhagrafo_demo < "$ROOT/examples/mariadb/sample.sql" 2>>"$OUT/mariadb.log"; then
    mkdir -p "$OUT/examples/mariadb"
    cp "$ROOT/examples/mariadb/vendas.lfm" "$OUT/examples/mariadb/"
    user=$([ "$maria_socket" = "${LG_MARIADB_SOCKET:-}" ] && echo root || id -un)
    printf '[linhagrafo_demo]\nDriver = MariaDB Unicode\nSocket = %s\nDatabase = linhagrafo_demo\nUser = %s\nCHARSET = utf8mb4\nNO_CACHE = 1\n' \
      "$maria_socket" "$user" > "$OUT/odbc.ini"
    if ODBCINI="$OUT/odbc.ini" lg_tool print "$OUT/examples/mariadb/vendas.lfm" --file "$OUT/vendas-mariadb.prn" \
       --driver PADRAO --no-spool; then
      echo "  vendas-mariadb.prn: the sales report over MariaDB (examples/mariadb/vendas.lfm), $(same_as_ref "$OUT/vendas-mariadb.prn")"
    fi
  else
    echo "the demo leaves out the report over MariaDB: the sample data could not be loaded: $(tail -1 "$OUT/mariadb.log")"
  fi
fi

# The sales report fed from files other programs write: a JSON document of the orders with their
# items, and a spreadsheet's CSV export of the orders, the JSON one read from standard input.
mkdir -p "$OUT/examples/json" "$OUT/examples/csv"
cp "$ROOT/examples/json/vendas.lfm" "$OUT/examples/json/"
cp "$ROOT/examples/csv/vendas.lfm" "$OUT/examples/csv/"
cp "$ROOT/examples/data/pedidos.json" "$ROOT/examples/data/pedidos.csv" "$OUT/examples/data/"
lg_tool print "$OUT/examples/json/vendas.lfm" --data QPedidos=- --file "$OUT/vendas-json.prn" --driver PADRAO \
  --no-spool < "$OUT/examples/data/pedidos.json"
echo "  vendas-json.prn: the sales report over examples/data/pedidos.json, from standard input, $(same_as_ref "$OUT/vendas-json.prn")"
lg_tool print "$OUT/examples/csv/vendas.lfm" --file "$OUT/vendas-csv.prn" --driver PADRAO --no-spool
echo "  vendas-csv.prn:  the orders of the sales report over examples/data/pedidos.csv (no item lines)"
