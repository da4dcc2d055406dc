#!/usr/bin/env bash
# scripts/create-database on the test server: a database that cannot be
# opened is an error without --new, and --new neither touches an existing
# database nor leaves a half-made one; the company's existing database
# (WIN1252, dialect 1, its own Empresa and usuarios) gets the program's three
# tables in its own character set and keeps its tables as they were; the
# rights on the three follow those on Empresa, PUBLIC only when asked; a
# failed or killed run changes nothing, and the next run completes the
# database; running it again on a complete database changes nothing.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${TREVALO_TEST_FB_HOST:?the test server is not configured}"
fail() { echo "FAIL: $*" >&2; exit 1; }
server=$TREVALO_TEST_FB_HOST/$TREVALO_TEST_FB_PORT:$TREVALO_TEST_FB_DIR
pw=$TREVALO_TEST_FB_PASSWORD
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# create [OPTION...] DATABASE, as SYSDBA.
create() { "$repo/scripts/create-database" "$@" SYSDBA "$pw"; }
# SQL on stdin, run in database $1.
sql() { { printf "CONNECT \"%s\" USER 'SYSDBA' PASSWORD '%s';\n" "$1" "$pw"; cat; } | isql-fb -q -b; }
# The single value a select gives, headings off.
value() { printf 'SET HEADING OFF;\n%s;\n' "$2" | sql "$1" | awk 'NF { $1 = $1; print; exit }'; }
# What a run may change: the tables, their columns and indexes, and the
# rights on the program's tables, one per line.
snapshot() {
  sql "$1" <<'SQL' | awk 'NF { $1 = $1; print }' | sort
SET HEADING OFF;
select 'table ' || trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0
union all select 'column ' || trim(rdb$relation_name) || '.' || trim(rdb$field_name)
  from rdb$relation_fields where coalesce(rdb$system_flag, 0) = 0
union all select 'index ' || trim(rdb$index_name) || ' ' || trim(rdb$relation_name)
  from rdb$indices where coalesce(rdb$system_flag, 0) = 0
union all select 'right ' || trim(rdb$user) || ' ' || trim(rdb$privilege) || ' ' || trim(rdb$relation_name)
  from rdb$user_privileges where rdb$relation_name starting with 'BOLETO';
SQL
}
# The rights of user or role $2 on the three tables: their letters (DISU for
# delete, insert, select, update) when they are the same on the three.
rights() {
  printf "SET HEADING OFF;\nselect 'right ' || trim(rdb\$relation_name) || ' ' || trim(rdb\$privilege) from rdb\$user_privileges
    where rdb\$user = '%s' and rdb\$relation_name in ('BOLETOCEDENTE', 'BOLETOCONTA', 'BOLETOCONVENIO') order by 1;\n" "${2//\'/\'\'}" |
    sql "$1" | awk '$1 == "right" { r[$2] = r[$2] $3 }
      END {
        if (r["BOLETOCEDENTE"] == r["BOLETOCONTA"] && r["BOLETOCONTA"] == r["BOLETOCONVENIO"]) print r["BOLETOCONTA"]
        else print "Cedente " r["BOLETOCEDENTE"] ", Conta " r["BOLETOCONTA"] ", Convenio " r["BOLETOCONVENIO"]
      }'
}
# Their rights on the log of platform operations.
log_rights() {
  printf "SET HEADING OFF;\nselect 'right ' || trim(rdb\$privilege) from rdb\$user_privileges
    where rdb\$user = '%s' and rdb\$relation_name = 'BOLETOOPERACAO' order by 1;\n" "${2//\'/\'\'}" |
    sql "$1" | awk '$1 == "right" { r = r $2 } END { print r }'
}
boleto_tables="select count(*) from rdb\$relations where rdb\$relation_name starting with 'BOLETO'"

# Without --new, a database that cannot be opened is an error that quotes
# the server: a mistyped path, and an alias the server does not know.
for db in "$server/typo-$$.fdb" "$TREVALO_TEST_FB_HOST/$TREVALO_TEST_FB_PORT:TREVAL0"; do
  if out=$(create "$db" 2>&1); then fail "took $db, which does not exist: $out"; fi
  grep -q 'I/O error during "open" operation' <<<"$out" || fail "did not quote the server for $db: $out"
  grep -q -- --new <<<"$out" || fail "did not name --new for $db: $out"
  if sql "$db" </dev/null 2>/dev/null; then fail "created $db without --new"; fi
done

# --new makes a database with all five tables, and refuses an existing one,
# with the right password or not. The name has a quote and a space.
db="$server/new 'quoted'-$$.fdb"
create --new "$db" >/dev/null || fail "could not create $db"
[ "$(value "$db" "$boleto_tables")" = 4 ] || fail "a new database lacks the Boleto tables"
[ "$(value "$db" "select count(*) from rdb\$relations where rdb\$relation_name in ('EMPRESA', 'USUARIOS')")" = 2 ] ||
  fail "a new database lacks Empresa and usuarios"
[ "$(value "$db" "select rdb\$character_set_name from rdb\$database")" = UTF8 ] || fail "a new database is not UTF8"
sql "$db" <<<"INSERT INTO usuarios (CODIGO, NOME) VALUES ('1', 'Ana'); COMMIT;" || fail "could not add a user"
if out=$(create --new "$db" 2>&1); then fail "--new took an existing database"; fi
grep -q exists <<<"$out" || fail "--new did not say the database exists: $out"
if "$repo/scripts/create-database" --new "$db" SYSDBA wrong 2>/dev/null; then fail "--new took a wrong password"; fi
[ "$(value "$db" "select count(*) from usuarios")" = 1 ] || fail "--new made an existing database again"

# --new leaves nothing behind when its tables cannot be made: here a
# statement added to the end of schema.sql fails.
mkdir -p "$tmp/broken/scripts" "$tmp/broken/data"
cp "$repo/scripts/create-database" "$tmp/broken/scripts/"
cp "$repo/data/company-tables.sql" "$tmp/broken/data/"
{ cat "$repo/data/schema.sql"; echo "CREATE INDEX IDX_BOLETOCONTA_X ON BoletoConta (NO_SUCH_COLUMN);"; } \
  >"$tmp/broken/data/schema.sql"
db=$server/broken-$$.fdb
if "$tmp/broken/scripts/create-database" --new "$db" SYSDBA "$pw" 2>/dev/null; then fail "a broken schema passed"; fi
if sql "$db" </dev/null 2>/dev/null; then fail "a half-made new database was left"; fi

# --new killed (the script and isql with it) after creating the database,
# before its tables: run again with --new, it makes them in that empty
# database; one holding any table of its own stays refused.
mkdir -p "$tmp/killnew"
cat >"$tmp/killnew/isql-fb" <<EOF
#!/usr/bin/env bash
in=\$(cat)
case \$in in *INPUT*) kill -9 0 ;; esac
exec $(command -v isql-fb) "\$@" <<<"\$in"
EOF
chmod +x "$tmp/killnew/isql-fb"
db=$server/killed-new-$$.fdb
# (The braces keep bash's note of the killed command out of the output.)
{ killed=0; PATH=$tmp/killnew:$PATH setsid -w "$repo/scripts/create-database" --new "$db" SYSDBA "$pw" >/dev/null || killed=$?; } 2>/dev/null
[ "$killed" = 137 ] || fail "--new was not killed as meant: $killed"
[ "$(value "$db" "select count(*) from rdb\$relations where coalesce(rdb\$system_flag, 0) = 0")" = 0 ] ||
  fail "the killed --new got further than creating the database"
out=$(create --new "$db" 2>&1) || fail "--new after a killed one failed: $out"
[ "$(value "$db" "$boleto_tables")" = 4 ] || fail "--new after a killed one lacks the Boleto tables"
[ "$(value "$db" "select count(*) from rdb\$relations where rdb\$relation_name in ('EMPRESA', 'USUARIOS')")" = 2 ] ||
  fail "--new after a killed one lacks Empresa and usuarios"
db=$server/one-table-$$.fdb
isql-fb -q -b <<SQL || fail "could not make a database with one table"
CREATE DATABASE '$db' USER 'SYSDBA' PASSWORD '$pw';
CREATE TABLE Outra (X INTEGER);
SQL
if create --new "$db" >/dev/null 2>&1; then fail "--new took a database holding a table"; fi
[ "$(value "$db" "$boleto_tables")" = 0 ] || fail "--new added tables to a database holding one"

# The company's database, as the older software made it, with its users and
# roles. The program's tables are granted like Empresa: writing (ESCRITOR,
# role CAIXA) gives all four rights, reading (LEITOR) gives SELECT; update of
# a column only (COLUNA) and PUBLIC's reading give nothing.
db=$server/company-$$.fdb
isql-fb -q -b <<SQL || fail "could not make the company's database"
SET SQL DIALECT 1;
CREATE DATABASE '$db' USER 'SYSDBA' PASSWORD '$pw' DEFAULT CHARACTER SET WIN1252;
CREATE TABLE usuarios (SENHA CHAR(20), NOME CHAR(100), CODIGO CHAR(5), LIBERA CHAR(202), MASTER CHAR(1));
CREATE TABLE Empresa (CODIGO INTEGER, NOME CHAR(100), CNPJ CHAR(18), INSCRICAO CHAR(20));
CREATE ROLE CAIXA;
INSERT INTO usuarios (SENHA, NOME) VALUES ('1234', 'Ana');
COMMIT;
GRANT INSERT ON Empresa TO USER ESCRITOR;
GRANT SELECT, UPDATE ON Empresa TO ROLE CAIXA;
GRANT SELECT ON Empresa TO USER LEITOR;
GRANT UPDATE (NOME) ON Empresa TO USER COLUNA;
GRANT SELECT ON Empresa TO PUBLIC;
COMMIT;
SQL
company_columns="select count(*) from rdb\$relation_fields where rdb\$relation_name in ('EMPRESA', 'USUARIOS')"
before=$(value "$db" "$company_columns")
out=$(create "$db" 2>&1) || fail "refused the company's database: $out"
grep -q warning <<<"$out" && fail "warned about a database that has Empresa and usuarios: $out"
[ "$(value "$db" "$boleto_tables")" = 4 ] || fail "the company's database did not get the four tables"
[ "$(value "$db" "$company_columns")" = "$before" ] || fail "the company's tables were altered"
[ "$(value "$db" "select count(*) from usuarios")" = 1 ] || fail "the company's users were touched"
charset="select distinct trim(c.rdb\$character_set_name) from rdb\$relation_fields r
  join rdb\$fields f on f.rdb\$field_name = r.rdb\$field_source
  join rdb\$character_sets c on c.rdb\$character_set_id = f.rdb\$character_set_id
  where r.rdb\$relation_name = 'BOLETOCEDENTE' and f.rdb\$field_type = 37"
[ "$(value "$db" "$charset")" = WIN1252 ] || fail "the program's tables did not take the database's character set"
while read -r grantee expected; do
  [ "$(rights "$db" "$grantee")" = "$expected" ] ||
    fail "$grantee has '$(rights "$db" "$grantee")' on the three tables, not '$expected'"
done <<'EOF'
ESCRITOR DISU
CAIXA DISU
LEITOR S
COLUNA
PUBLIC
EOF
# The log is written and completed, never deleted from.
while read -r grantee expected; do
  [ "$(log_rights "$db" "$grantee")" = "$expected" ] ||
    fail "$grantee has '$(log_rights "$db" "$grantee")' on the log, not '$expected'"
done <<'EOF'
ESCRITOR ISU
LEITOR S
PUBLIC
EOF
grep -q 'PUBLIC.*--grant-public' <<<"$out" || fail "did not tell about PUBLIC's rights on Empresa: $out"

# Run again, it changes nothing; --grant-public then gives PUBLIC what it has
# on Empresa, and a later run without it revokes nothing but says so.
before=$(snapshot "$db")
out=$(create "$db" 2>&1) || fail "a second run failed: $out"
[ "$(snapshot "$db")" = "$before" ] || fail "a second run changed the database: $(diff <(echo "$before") <(snapshot "$db"))"
grep -q added <<<"$out" && fail "a second run said it added tables: $out"
create --grant-public "$db" >/dev/null 2>&1 || fail "--grant-public failed"
[ "$(rights "$db" PUBLIC)" = S ] || fail "--grant-public gave PUBLIC '$(rights "$db" PUBLIC)', not S"
[ "$(rights "$db" LEITOR)" = S ] || fail "--grant-public changed LEITOR's rights"
out=$(create "$db" 2>&1) || fail "a run after --grant-public failed: $out"
[ "$(rights "$db" PUBLIC)" = S ] || fail "a run without --grant-public changed PUBLIC's rights"
grep -q 'warning: PUBLIC may SELECT on BOLETOCONVENIO' <<<"$out" || fail "did not warn of PUBLIC's rights: $out"

# In a dialect 3 database, names that need double quotes are granted as
# they are, and PUBLIC's writing of Empresa gives it all four with --grant-public.
db=$server/quoted-$$.fdb
isql-fb -q -b <<SQL || fail "could not make a dialect 3 database"
CREATE DATABASE '$db' USER 'SYSDBA' PASSWORD '$pw';
CREATE TABLE usuarios (CODIGO VARCHAR(5));
CREATE TABLE Empresa (CODIGO INTEGER);
CREATE ROLE "Caixa ""Central""";
COMMIT;
GRANT SELECT ON Empresa TO USER "ana maria";
GRANT DELETE ON Empresa TO USER "o'brien";
GRANT UPDATE ON Empresa TO ROLE "Caixa ""Central""";
GRANT SELECT, INSERT ON Empresa TO PUBLIC;
COMMIT;
SQL
out=$(create --grant-public "$db" 2>&1) || fail "failed on names in quotes: $out"
while IFS=: read -r grantee expected; do
  [ "$(rights "$db" "$grantee")" = "$expected" ] ||
    fail "$grantee has '$(rights "$db" "$grantee")' on the three tables, not '$expected'"
done <<'EOF'
ana maria:S
o'brien:DISU
Caixa "Central":DISU
PUBLIC:DISU
EOF

# A run that fails, or is killed before it commits, changes nothing; the
# next one adds the missing tables and the rights, and leaves alone the
# table that was there (a BoletoConta made by hand).
db=$server/partial-$$.fdb
isql-fb -q -b <<SQL || fail "could not make a database with one table"
CREATE DATABASE '$db' USER 'SYSDBA' PASSWORD '$pw';
CREATE TABLE usuarios (CODIGO VARCHAR(5));
CREATE TABLE Empresa (CODIGO INTEGER);
CREATE TABLE BoletoConta (BCOCODIGO INTEGER);
CREATE TABLE Outra (BCOCONTAID VARCHAR(20));
CREATE INDEX IDX_BOLETOCONVENIO_CONTAID ON Outra (BCOCONTAID);
COMMIT;
GRANT SELECT, INSERT ON Empresa TO USER ESCRITOR;
COMMIT;
SQL
before=$(snapshot "$db")
# The last index of schema.sql has a name that is taken.
if out=$(create "$db" 2>&1); then fail "took a database where an index name is taken"; fi
grep -q 'Index IDX_BOLETOCONVENIO_CONTAID already exists' <<<"$out" || fail "did not quote the server: $out"
[ "$(snapshot "$db")" = "$before" ] || fail "a failed run left changes: $(diff <(echo "$before") <(snapshot "$db"))"
sql "$db" <<<"DROP INDEX IDX_BOLETOCONVENIO_CONTAID; COMMIT;"
before=$(snapshot "$db")
# isql dies after the last statement, before the COMMIT.
mkdir "$tmp/bin"
cat >"$tmp/bin/isql-fb" <<EOF
#!/usr/bin/env bash
in=\$(cat)
case \$in in *'SET AUTODDL OFF'*) in="\${in%COMMIT;*}SHELL kill -9 \\\$PPID;"\$'\\n'"COMMIT;" ;; esac
exec $(command -v isql-fb) "\$@" <<<"\$in"
EOF
chmod +x "$tmp/bin/isql-fb"
if PATH=$tmp/bin:$PATH create "$db" >/dev/null 2>&1; then fail "a killed run succeeded"; fi
[ "$(snapshot "$db")" = "$before" ] || fail "a killed run left changes: $(diff <(echo "$before") <(snapshot "$db"))"
out=$(create "$db" 2>&1) || fail "the run after a killed one failed: $out"
# The BoletoConta made by hand lacks nearly all of the program's columns:
# the run says so, naming them, rather than only that it was left alone.
grep -q 'warning: BoletoConta lacks .*BCOCONTAID' <<<"$out" ||
  fail "did not warn that the BoletoConta made by hand lacks columns: $out"
grep -q 'warning: BoletoCe\|warning: BoletoConv' <<<"$out" && fail "warned about a table it made: $out"
[ "$(value "$db" "$boleto_tables")" = 4 ] || fail "the missing tables were not added"
[ "$(value "$db" "select count(*) from rdb\$relation_fields where rdb\$relation_name = 'BOLETOCONTA'")" = 1 ] ||
  fail "the existing BoletoConta was changed"
indexes=$(snapshot "$db" | awk '$1 == "index" && $3 ~ /^BOLETO/ { print $2 }' | paste -sd' ')
[ "$indexes" = "IDX_BOLETOCEDENTE_CODIGO_DESC IDX_BOLETOCONVENIO_CODIGO_DESC IDX_BOLETOCONVENIO_CONTAID IDX_BOLETOOPERACAO_CODIGO_DESC IDX_BOLETOOPERACAO_ENVIADO IDX_BOLETOOPERACAO_REGISTRO PK_BOLETOCEDENTE PK_BOLETOCONVENIO PK_BOLETOOPERACAO" ] ||
  fail "the new tables' indexes are not all there, or BoletoConta got one: $indexes"
[ "$(rights "$db" ESCRITOR)" = DISU ] || fail "ESCRITOR has '$(rights "$db" ESCRITOR)' on the three tables, not DISU"

# A wrong password is refused.
if "$repo/scripts/create-database" "$db" SYSDBA wrong 2>/dev/null; then fail "accepted a wrong password"; fi
# A database set up before the log existed, its three tables holding
# rows, gets the log alone; the rest is left as it was.
db=$server/before-log-$$.fdb
create --new "$db" >/dev/null || fail "could not create $db"
sql "$db" <<SQL
DROP TABLE BoletoOperacao;
COMMIT;
INSERT INTO BoletoCedente (BCECODIGO, BCERAZAO) VALUES (1, 'Alfa');
COMMIT;
SQL
before=$(snapshot "$db")
out=$(create "$db" 2>&1) || fail "the run on a database without the log failed: $out"
grep -q 'added BoletoOperacao to' <<<"$out" || fail "did not say it added the log: $out"
[ "$(value "$db" "$boleto_tables")" = 4 ] || fail "the log was not added"
changed=$(diff <(echo "$before") <(snapshot "$db") | grep '^[<>]' || true)
grep -v 'BOLETOOPERACAO' <<<"$changed" | grep -q . && fail "more than the log changed: $changed"
grep -q '^<' <<<"$changed" && fail "something was removed: $changed"
[ "$(value "$db" "select BCERAZAO from BoletoCedente")" = Alfa ] || fail "the rows of the three were touched"

echo "create-database: 10 passed, 0 failed"
