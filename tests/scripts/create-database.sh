#!/usr/bin/env bash
# scripts/create-database on the test server: a new database gets all five
# tables; the company's existing database (WIN1252, dialect 1, its own
# Empresa and usuarios) gets the program's three in its own character set
# and keeps its tables as they were; a database that holds any of the three
# is refused, and so is a wrong password.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${TREVALO_TEST_FB_HOST:?the test server is not configured}"
fail() { echo "FAIL: $*" >&2; exit 1; }
server=$TREVALO_TEST_FB_HOST/$TREVALO_TEST_FB_PORT:$TREVALO_TEST_FB_DIR
pw=$TREVALO_TEST_FB_PASSWORD
create() { "$repo/scripts/create-database" "$1" SYSDBA "$pw"; }
# The single value a select gives, headings off.
value() {
  printf "CONNECT '%s' USER 'SYSDBA' PASSWORD '%s';\nSET HEADING OFF;\n%s;\n" "$1" "$pw" "$2" |
    isql-fb -q -b | awk 'NF { $1 = $1; print; exit }'
}
boleto_tables="select count(*) from rdb\$relations where rdb\$relation_name starting with 'BOLETO'"

# A new database.
db=$server/new-$$.fdb
create "$db" || fail "could not create $db"
[ "$(value "$db" "$boleto_tables")" = 3 ] || fail "a new database lacks the Boleto tables"
[ "$(value "$db" "select count(*) from rdb\$relations where rdb\$relation_name in ('EMPRESA', 'USUARIOS')")" = 2 ] ||
  fail "a new database lacks Empresa and usuarios"

# The company's database, as the older software made it.
db=$server/company-$$.fdb
isql-fb -q -b <<SQL || fail "could not make the company's database"
SET SQL DIALECT 1;
CREATE DATABASE '$db' USER 'SYSDBA' PASSWORD '$pw' DEFAULT CHARACTER SET WIN1252;
CREATE TABLE usuarios (SENHA CHAR(20), NOME CHAR(100), CODIGO CHAR(5), LIBERA CHAR(202), MASTER CHAR(1));
CREATE TABLE Empresa (CODIGO INTEGER, NOME CHAR(100), CNPJ CHAR(18), INSCRICAO CHAR(20));
INSERT INTO usuarios (SENHA, NOME) VALUES ('1234', 'Ana');
COMMIT;
SQL
company_columns="select count(*) from rdb\$relation_fields where rdb\$relation_name in ('EMPRESA', 'USUARIOS')"
before=$(value "$db" "$company_columns")
out=$(create "$db" 2>&1) || fail "refused the company's database: $out"
grep -q warning <<<"$out" && fail "warned about a database that has Empresa and usuarios: $out"
[ "$(value "$db" "$boleto_tables")" = 3 ] || fail "the company's database did not get the three tables"
[ "$(value "$db" "$company_columns")" = "$before" ] || fail "the company's tables were altered"
[ "$(value "$db" "select count(*) from usuarios")" = 1 ] || fail "the company's users were touched"
charset="select distinct trim(c.rdb\$character_set_name) from rdb\$relation_fields r
  join rdb\$fields f on f.rdb\$field_name = r.rdb\$field_source
  join rdb\$character_sets c on c.rdb\$character_set_id = f.rdb\$character_set_id
  where r.rdb\$relation_name = 'BOLETOCEDENTE' and f.rdb\$field_type = 37"
[ "$(value "$db" "$charset")" = WIN1252 ] || fail "the program's tables did not take the database's character set"

# Refused: a database with any of the three, and a wrong password.
if create "$db" 2>/dev/null; then fail "touched a database with the tables"; fi
db=$server/partial-$$.fdb
isql-fb -q -b <<SQL || fail "could not make a database with one table"
CREATE DATABASE '$db' USER 'SYSDBA' PASSWORD '$pw';
CREATE TABLE BoletoConta (BCOCODIGO INTEGER);
COMMIT;
SQL
if create "$db" 2>/dev/null; then fail "touched a database with BoletoConta"; fi
[ "$(value "$db" "$boleto_tables")" = 1 ] || fail "changed a database with BoletoConta"
if "$repo/scripts/create-database" "$db" SYSDBA wrong 2>/dev/null; then fail "accepted a wrong password"; fi
echo "create-database: 5 passed, 0 failed"
