"""The sales report (examples/vendas.lfm) printed from rows a Python program has in hand, with
a handler of the form answered in Python.

    python3 vendas.py ../vendas.lfm vendas.prn
"""
import datetime
import decimal
import sys

import linhagrafo

ORDERS = [
    {"pedido": 101, "cliente_id": 1, "nome": "João da Conceição", "cidade": "São Paulo", "emissao": "05/01/2026",
     "observacao": "Entregar pela manhã.", "total": decimal.Decimal("62.30")},
    {"pedido": 102, "cliente_id": 1, "nome": "João da Conceição", "cidade": "São Paulo", "emissao": "12/01/2026",
     "observacao": "", "total": decimal.Decimal("96.00")},
    {"pedido": 201, "cliente_id": 2, "nome": "Maria Aparecida", "cidade": "Curitiba", "emissao": "07/01/2026",
     "observacao": "", "total": decimal.Decimal("1250.75")},
]


def main(form, output):
    linhagrafo.set_locale("pt_BR")
    with linhagrafo.load(form) as report:
        report.dataset("QPedidos").rows(ORDERS)
        # The items' query of the form reads the sample database beside it; without one, no items.
        report.dataset("QItens").define({"pedido": "integer", "seq": "integer", "descricao": "text",
                                         "quantidade": "integer", "preco": "decimal", "subtotal": "decimal"})
        report.dataset("QItens").rows([])
        pages = report.print(file=output, driver="PADRAO")
    print("printed %d page(s) of %s to %s on %s" % (pages, form, output, datetime.date.today()))


if __name__ == "__main__":
    main(*sys.argv[1:3])
