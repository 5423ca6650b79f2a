-- The sample sales data of examples/data/sample.sql for MariaDB and MySQL: the same rows, in the
-- server's dialect (concat and char(10) for the joined texts, lpad for printf, exact numeric
-- amounts, the sequence engine's seq_1_to_60 for the recursive query). UTF-8; the engine reads it
-- as Windows-1252. Builds from nothing in any database: the tables it makes are dropped first.
--   mariadb --default-character-set=utf8mb4 linhagrafo_demo < examples/mariadb/sample.sql
SET NAMES utf8mb4;
DROP TABLE IF EXISTS parcelas, itens_pedido, pedidos, clientes;
CREATE TABLE clientes (
  id      INTEGER PRIMARY KEY,
  nome    TEXT NOT NULL,
  cidade  TEXT NOT NULL
);
CREATE TABLE pedidos (
  id          INTEGER PRIMARY KEY,
  cliente_id  INTEGER NOT NULL REFERENCES clientes(id),
  emissao     TEXT NOT NULL,          -- dd/mm/aaaa, as printed
  observacao  TEXT NOT NULL DEFAULT '' -- a memo: may hold line breaks
);
CREATE TABLE itens_pedido (
  pedido_id   INTEGER NOT NULL REFERENCES pedidos(id),
  seq         INTEGER NOT NULL,
  descricao   TEXT NOT NULL,
  quantidade  INTEGER NOT NULL,
  preco       NUMERIC(10,2) NOT NULL,
  PRIMARY KEY (pedido_id, seq)
);

INSERT INTO clientes VALUES
  (1, 'João da Conceição', 'São Paulo'),
  (2, 'Padaria Pão de Açúcar Ltda.', 'Maceió'),
  (3, 'Márcia Araújo Müller', 'Florianópolis');

INSERT INTO pedidos VALUES
  (101, 1, '05/01/2026', CONCAT('Entregar pela manhã.', CHAR(10), 'Portão azul, tocar a campainha.')),
  (102, 1, '12/01/2026', ''),
  (201, 2, '07/01/2026', CONCAT('Pedido semanal.', CHAR(10), 'Conferir a validade do fermento.', CHAR(10), 'Nota fiscal em nome da empresa.')),
  (202, 2, '14/01/2026', 'Urgente: a fornada começa às 4h.'),
  (203, 2, '21/01/2026', ''),
  (301, 3, '09/01/2026', 'Cliente nova.');

INSERT INTO itens_pedido VALUES
  (101, 1, 'Café torrado 500 g', 2, 18.90),
  (101, 2, 'Açúcar cristal 5 kg', 1, 24.50),
  (102, 1, 'Pão de queijo congelado 1 kg', 3, 32.00),
  (202, 1, 'Farinha de trigo 25 kg', 4, 119.90),
  (202, 2, 'Fermento biológico 500 g', 6, 21.35),
  (203, 1, 'Manteiga sem sal 5 kg', 2, 189.00),
  (301, 1, 'Chá de camomila (caixa)', 5, 7.80);

-- Order 203 is sold on credit: three instalments at 30, 60 and 90 days (examples/fiscal/parcelas.lfm).
CREATE TABLE parcelas (
  pedido_id   INTEGER NOT NULL REFERENCES pedidos(id),
  numero      VARCHAR(12) NOT NULL,  -- a key: of a bounded length in MariaDB
  vencimento  DATE NOT NULL,
  valor       NUMERIC(10,2) NOT NULL,
  PRIMARY KEY (pedido_id, numero)
);
INSERT INTO parcelas VALUES
  (203, '000203-1', '2026-02-20', 126.00),
  (203, '000203-2', '2026-03-22', 126.00),
  (203, '000203-3', '2026-04-21', 126.00);

-- The weekly order of the bakery is long: 60 items, so its customer runs past one page.
INSERT INTO itens_pedido
  SELECT 201, seq, CONCAT('Insumo de panificação nº ', LPAD(seq, 2, '0')), 1 + seq % 7, 3.25 * seq FROM seq_1_to_60;
