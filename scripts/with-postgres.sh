#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL 15 cluster listening on a private Unix socket only.
# The cluster is stopped and removed afterwards, whatever the command's outcome. The command sees
# LAMIERE_TEST_PG_HOST (socket directory), LAMIERE_TEST_PG_PORT and LAMIERE_TEST_PG_USER.
set -euo pipefail
PGBIN=${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
if [ -z "$PGBIN" ] || [ ! -x "$PGBIN/initdb" ]; then
  echo "with-postgres: PostgreSQL server binaries not found" >&2
  exit 1
fi
dir=$(mktemp -d /tmp/lamiere-pg.XXXXXX)
chmod 755 "$dir"
port=${LAMIERE_TEST_PG_PORT:-$((20000 + RANDOM % 20000))}
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$dir"
  as_pg=(runuser -u postgres --)
fi
pguser=$(if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi)
stop() {
  "${as_pg[@]}" "$PGBIN/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
"${as_pg[@]}" "$PGBIN/initdb" -D "$dir/data" -A trust -U "$pguser" --no-sync -E UTF8 >/dev/null
"${as_pg[@]}" "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
  -o "-k $dir -c listen_addresses='' -p $port -c fsync=off -c max_connections=60" start >/dev/null
export LAMIERE_TEST_PG_HOST="$dir" LAMIERE_TEST_PG_PORT="$port" LAMIERE_TEST_PG_USER="$pguser"
set +e
"$@"
rc=$?
set -e
exit $rc
