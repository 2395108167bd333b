#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL 15 server on the loopback interface.
#
#   scripts/with-postgres.sh <command> [args...]
#
# The server lives in a temporary folder and listens only on 127.0.0.1 at a free port, with
# password authentication. The command sees:
#   TX_PG_CONNECTION  ODBC connection string (driver "PostgreSQL Unicode") for database tarn_test
#   TX_PG_HOST, TX_PG_PORT, TX_PG_DATABASE, TX_PG_USER, TX_PG_PASSWORD
# The server is stopped and the folder removed when the command ends, whatever its outcome; the
# script exits with the command's status.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 64
fi

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
if [ ! -x "$PG_BIN/initdb" ]; then
  echo "with-postgres: PostgreSQL 15 not found in $PG_BIN (apt-get install postgresql-15)" >&2
  exit 69
fi

# The server refuses to run as root: run it as the postgres account when we are root.
as_server=()
if [ "$(id -u)" = 0 ]; then
  as_server=(runuser -u postgres --)
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/tx-postgres.XXXXXX")
chmod 755 "$workdir"
data="$workdir/data"
log="$workdir/server.log"
if [ "$(id -u)" = 0 ]; then chown postgres: "$workdir"; fi

cleanup() {
  if [ -f "$data/postmaster.pid" ]; then
    "${as_server[@]}" "$PG_BIN/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  local port
  for port in $(seq 54329 54429); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

user=tarn_test
password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
database=tarn_test
pwfile="$workdir/pw"
printf '%s\n' "$password" >"$pwfile"
if [ "$(id -u)" = 0 ]; then chown postgres: "$pwfile"; fi
chmod 600 "$pwfile"

"${as_server[@]}" "$PG_BIN/initdb" -D "$data" -U "$user" --pwfile="$pwfile" -E UTF8 \
  --locale=C.UTF-8 --auth=scram-sha-256 >"$workdir/initdb.log" 2>&1 || {
  cat "$workdir/initdb.log" >&2
  exit 70
}
rm -f "$pwfile"

started=0
for attempt in 1 2 3; do
  port=$(free_port) || { echo "with-postgres: no free port" >&2; exit 70; }
  if "${as_server[@]}" "$PG_BIN/pg_ctl" -D "$data" -l "$log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $workdir -c fsync=off" start >/dev/null; then
    started=1
    break
  fi
done
if [ "$started" != 1 ]; then
  echo "with-postgres: the server did not start" >&2
  cat "$log" >&2 || true
  exit 70
fi

PGPASSWORD=$password "$PG_BIN/psql" -h 127.0.0.1 -p "$port" -U "$user" -d postgres -q \
  -v ON_ERROR_STOP=1 \
  -c "CREATE DATABASE $database ENCODING 'UTF8' TEMPLATE template0" >/dev/null

export TX_PG_HOST=127.0.0.1 TX_PG_PORT=$port TX_PG_DATABASE=$database TX_PG_USER=$user
export TX_PG_PASSWORD=$password
export TX_PG_CONNECTION="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=$database;Uid=$user;Pwd=$password;"

status=0
"$@" || status=$?
exit "$status"
