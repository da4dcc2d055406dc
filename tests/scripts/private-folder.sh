#!/usr/bin/env bash
# A checkout in a folder only its owner may enter (a home made with mode 0700,
# as Debian makes them): as root, scripts/fbserver run still starts the
# private server, whose user cannot reach the checkout, and a client gets in.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "private folder: skipped, the server runs as its own user only for root"
  exit 77
fi

home=$(mktemp -d) # mode 0700
chmod 700 "$home"
checkout=$home/trevalo
mkdir -p "$checkout/build"
fbdir=
cleanup() {
  rm -rf "$home"
  [ -z "$fbdir" ] || rm -rf "$fbdir"
}
trap cleanup EXIT
if setpriv --reuid firebird --regid firebird --init-groups test -x "$checkout/build"; then
  fail "the server's user can enter $home, so this shows nothing"
fi

# The command run beside the server creates a database through it and reads
# it back; its output tells where the server kept its files.
probe='
  db=$TREVALO_TEST_FB_DIR/probe.fdb
  printf "create database '\''127.0.0.1/%s:%s'\'' user SYSDBA password '\''%s'\'';\nselect '\''up'\'' from rdb\$database;\n" \
    "$TREVALO_TEST_FB_PORT" "$db" "$TREVALO_TEST_FB_PASSWORD" | isql-fb -q -b
  echo "dir=$TREVALO_TEST_FB_DIR"'
out=$("$repo/scripts/fbserver" run "$checkout/build/fbserver" 3157 bash -c "$probe" 2>&1) ||
  fail "the server or its client failed: $out"
fbdir=$(sed -n 's|^dir=\(.*\)/db$|\1|p' <<<"$out")
grep -qE '^up *$' <<<"$out" || fail "no answer from the server: $out"
case $fbdir in
  "$home"/* | '') fail "the server's files were put where its user cannot reach: $fbdir" ;;
esac
[ ! -e "$fbdir/firebird.pid" ] || fail "the server was not stopped"
echo "private folder: 1 passed, 0 failed"
