-- The two tables of the company's older software that Trevalo reads:
-- users and their passwords, and the company's own master data. They belong
-- to that software, which creates them in the company's database; this
-- script makes them, with the columns Trevalo reads, only for a new, empty
-- database (a trial, the demo, the tests).

CREATE TABLE usuarios (
  CODIGO VARCHAR(5),
  NOME VARCHAR(30),
  SENHA VARCHAR(6),
  LIBERA VARCHAR(202),
  MASTER VARCHAR(1)
);

CREATE TABLE Empresa (
  CODIGO INTEGER,
  NOME VARCHAR(40),
  CNPJ VARCHAR(18),
  NOME1 VARCHAR(40),
  ENDERECO VARCHAR(40),
  COMPL VARCHAR(40),
  BAIRRO VARCHAR(30),
  CIDADE VARCHAR(30),
  ESTADO VARCHAR(2),
  CEP VARCHAR(10),
  NLOCAL VARCHAR(10),
  TELEFONE VARCHAR(30),
  EMAIL VARCHAR(40),
  COD_MUN VARCHAR(9)
);
