"""The Python module as a point-of-sale program uses it: rows from Python, handlers in Python,
errors as exceptions. Run by ctest with LINHAGRAFO_C_LIBRARY, LG_CLI and LG_SOURCE_DIR set."""
import os
import resource
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

import linhagrafo

SOURCE = os.environ["LG_SOURCE_DIR"]
CLI = os.environ["LG_CLI"]
LINES_FORM = os.path.join(SOURCE, "tests", "c", "linhas.lfm")
QUERY = """SELECT p.id AS pedido, p.cliente_id, c.nome, c.cidade, p.emissao, p.observacao,
       (SELECT coalesce(sum(i.quantidade * i.preco), 0) FROM itens_pedido i WHERE i.pedido_id = p.id) AS total
  FROM pedidos p JOIN clientes c ON c.id = p.cliente_id ORDER BY c.nome, p.id"""


class Module(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="lg-python-")
        cls.env = dict(os.environ, LINHAGRAFO_CONFIG_DIR=os.path.join(cls.dir, "config"),
                       LINHAGRAFO_SYSDIR=os.path.join(cls.dir, "sys"), LINHAGRAFO_LOCALE="pt_BR",
                       LINHAGRAFO_FIXED_DATE="2026-01-31T10:20:30", LANGUAGE="", LC_ALL="C.UTF-8")
        os.environ.update({k: cls.env[k] for k in ("LINHAGRAFO_CONFIG_DIR", "LINHAGRAFO_SYSDIR")})
        linhagrafo.set_locale("pt_BR")
        linhagrafo.set_fixed_clock("2026-01-31T10:20:30")
        os.makedirs(os.path.join(cls.dir, "data"))
        shutil.copy(os.path.join(SOURCE, "examples", "vendas.lfm"), cls.dir)
        cls.db = os.path.join(cls.dir, "data", "vendas.db")
        with open(os.path.join(SOURCE, "examples", "data", "sample.sql"), encoding="utf-8") as f:
            sqlite3.connect(cls.db).executescript(f.read()).close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_sales_report_from_python_rows_prints_the_bytes_of_the_command_line(self):
        subprocess.run([CLI, "print", self.path("vendas.lfm"), "--file", self.path("cli.prn"), "--driver", "PADRAO",
                        "--no-spool", "--quiet"], env=self.env, check=True)
        con = sqlite3.connect(self.db)
        con.row_factory = sqlite3.Row
        rows = [dict(r) for r in con.execute(QUERY)]
        con.close()
        with open(self.path("cli.prn"), "rb") as f:
            expected = f.read()
        for name, given in (("list", rows), ("generator", (r for r in rows))):
            with self.subTest(name), linhagrafo.load(self.path("vendas.lfm")) as r:
                self.assertEqual(r.datasets, ["QPedidos", "QItens"])
                r.dataset("QPedidos").rows(given)
                self.assertEqual(r.print(file=self.path(name + ".prn"), driver="PADRAO"), 4)
                with open(self.path(name + ".prn"), "rb") as f:
                    self.assertEqual(f.read(), expected)

    def test_preview_page_files_pictures_and_html(self):
        with linhagrafo.load(self.path("vendas.lfm")) as r:
            self.assertEqual(r.preview(self.path("paginas")), 4)
            self.assertEqual(len([f for f in os.listdir(self.path("paginas")) if f.startswith("LNP")]), 4)
            self.assertEqual(r.html(self.path("html/v.htm")), 4)
            self.assertEqual(r.png(self.path("png")), 4)
            with open(self.path("png/page-001.png"), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            self.assertEqual(r.pdf(self.path("v.pdf")), 4)

    def lines_report(self, count):
        r = linhagrafo.load(LINES_FORM)
        r.dataset("Linhas").define({"n": "integer", "nome": "text", "valor": "decimal"})
        r.dataset("Linhas").rows([(i, "nome %d" % i, "%d.25" % i) for i in range(1, count + 1)])
        return r

    def printed(self, r, name):
        r.print(file=self.path(name), driver="PADRAO")
        with open(self.path(name), "rb") as f:
            text = f.read().decode("cp1252")
        for code in ("\x1bx0", "\x1bx1", "\x1bP", "\r", "\f"):
            text = text.replace(code, "\n" if code == "\f" else "")
        return [line for line in text.split("\n") if line.strip()]

    def test_handlers_in_python_answer_the_forms_events(self):
        with self.lines_report(6) as r:
            r.on_print("MarcaNome", lambda ev: ev.text.upper())
            r.on_event("FiltraLinha", lambda ev: int(ev.field("Linhas", "n")) % 2 == 0)
            lines = self.printed(r, "eventos.prn")
        self.assertEqual([l[10:16] for l in lines], ["NOME 2", "NOME 4", "NOME 6"])
        self.assertEqual(lines[0][40:].strip(), "2,25")

    def test_errors_carry_the_librarys_message_and_the_handlers_exception(self):
        with self.assertRaises(linhagrafo.Error) as e:
            linhagrafo.load(self.path("nada.lfm"))
        self.assertIn("nada.lfm", str(e.exception))
        with self.lines_report(3) as r:
            with self.assertRaises(linhagrafo.Error):
                r.dataset("Nenhum")

            def refuse(ev):
                raise ValueError("nome recusado: " + ev.text.strip())
            r.on_print("MarcaNome", refuse)
            with self.assertRaises(linhagrafo.Error) as e:
                r.print(file=self.path("falha.prn"), driver="PADRAO")
            self.assertIn("nome recusado: nome 1", str(e.exception))
            self.assertIsInstance(e.exception.__cause__, ValueError)

    def test_a_generator_is_read_once(self):
        with linhagrafo.load(LINES_FORM) as r:
            r.dataset("Linhas").define(["n", "nome", "valor"], ["integer", "text", "float"])
            r.dataset("Linhas").rows((i, "x", 1.0) for i in range(100))
            r.print(file=self.path("uma.prn"), driver="PADRAO")
            with self.assertRaises(linhagrafo.Error) as e:
                r.print(file=self.path("duas.prn"), driver="PADRAO")
            self.assertIn("read once", str(e.exception))

    def test_a_million_rows_from_a_generator_keep_memory_flat(self):
        script = ("import sys, resource, linhagrafo\n"
                  "n = int(sys.argv[1])\n"
                  "r = linhagrafo.load(sys.argv[2])\n"
                  "r.dataset('Linhas').define(['n', 'nome', 'valor'], ['integer', 'text', 'float'])\n"
                  "r.dataset('Linhas').rows((i, 'nome %d' % i, i * 0.5) for i in range(n))\n"
                  "pages = r.print(file=sys.argv[3], driver='PADRAO')\n"
                  "print(pages, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n")
        peaks = {}
        for n in (10 ** 4, 10 ** 6):
            out = subprocess.run([sys.executable, "-c", script, str(n), LINES_FORM, self.path("m%d.prn" % n)],
                                 env=self.env, check=True, capture_output=True, text=True).stdout.split()
            peaks[n] = int(out[1])
            with open(self.path("m%d.prn" % n), "rb") as f:
                self.assertEqual(f.read().count(b"nome "), n, "every row printed once")
        self.assertLess(peaks[10 ** 6], peaks[10 ** 4] * 1.2, peaks)


if __name__ == "__main__":
    unittest.main()
