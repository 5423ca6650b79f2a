#!/usr/bin/env python3
"""The rows of the limits' report as files: make_files.py DB DIR writes DIR/pedidos.csv and
DIR/pedidos.json from a database made by make_db.py, in the report's order (the query of
pedidos.lfm). Amounts as the shortest text of their double, dates ISO, UTF-8."""
import csv, json, sqlite3, sys
db, out = sys.argv[1], sys.argv[2]
q = ("SELECT p.id AS pedido, p.cliente_id, c.nome, c.cidade, p.emissao, p.forma, p.valor"
     "  FROM pedidos p JOIN clientes c ON c.id = p.cliente_id ORDER BY p.cliente_id, p.id")
names = ["pedido", "cliente_id", "nome", "cidade", "emissao", "forma", "valor"]
con = sqlite3.connect(db)
with open(f"{out}/pedidos.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, lineterminator="\n")
    w.writerow(names)
    for r in con.execute(q):
        w.writerow([r[0], r[1], r[2], r[3], r[4], r[5], repr(r[6])])
with open(f"{out}/pedidos.json", "w", encoding="utf-8") as f:
    f.write("[")
    for i, r in enumerate(con.execute(q)):
        f.write(("," if i else "") + "\n" + json.dumps(dict(zip(names, r)), ensure_ascii=False))
    f.write("\n]\n")
