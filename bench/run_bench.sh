#!/usr/bin/env bash
# Runs the whole update program on generated pharmacies and price lists and prints one table row
# per run and phase: wall time, work time (pauses apart), pause time, rows, rows per second of
# work and peak memory.
#
#   bench/run_bench.sh [--build DIR] [--rows "10000 50000 200000"] [--products N]
#                      [--modes "embedded server"] [--work DIR] [--keep] [--no-pauses]
#
# --no-pauses preloads bench/no_pause.so so that the deliberate pauses take no time: for
# profiling and quick comparisons only (the work time is the same either way).
#
# DIR is a build folder holding 약품자료갱신, tx-pharmacy and bench/generate_price_list
# (default build-bench). Server runs need TX_PG_CONNECTION and TX_PG_HOST/PORT/USER/PASSWORD
# (scripts/with-postgres.sh sets them); without them the server rows are skipped. The real
# Access list ../shared/fixtures/price-200k.MDB (beside the repository) gets one embedded run
# when it is present.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=build-bench
rows_list="10000 50000 200000"
products=40000
modes="embedded server"
work=""
keep=0
preload=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --rows) rows_list=$2; shift 2 ;;
    --products) products=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-pauses) preload=(env "LD_PRELOAD=no_pause.so"); shift ;;
    *) echo "usage: $0 [--build DIR] [--rows LIST] [--products N] [--modes LIST] [--work DIR]" \
         "[--keep] [--no-pauses]" >&2
       exit 64 ;;
  esac
done
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
[ ${#preload[@]} -eq 0 ] || preload=(env "LD_PRELOAD=$build/bench/no_pause.so")

program="$build/약품자료갱신"
pharmacy_tool="$build/tx-pharmacy"
generator="$build/bench/generate_price_list"
for tool in "$program" "$pharmacy_tool" "$generator"; do
  [ -x "$tool" ] || { echo "run_bench: $tool is missing (build it first)" >&2; exit 66; }
done

if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/tx-bench.XXXXXX")
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

time_tool=()
[ -x /usr/bin/time ] && time_tool=(/usr/bin/time -f '%M %e' -o "$work/time.out")

real_list="$repo/../shared/fixtures/price-200k.MDB"
in_use_share=0.3
seed=7

# The value of one key of an ODBC connection string.
connection_value() {
  printf '%s' "$1" | tr ';' '\n' | sed -n "s/^$2=//Ip" | head -n 1 | sed 's/^{\(.*\)}$/\1/'
}

# Makes a suite tree in $1 with settings for mode $2 (server: database $3).
make_suite() {
  local root=$1 mode=$2 database=${3:-}
  rm -rf "$root"
  mkdir -p "$root/drive_c/Tarnexa/SUBPRG" "$root/drive_c/Tarnexa/Data" \
    "$root/drive_c/Tarnexa/DB" "$root/drive_c/Windows"
  ln -s "$program" "$root/drive_c/Tarnexa/SUBPRG/약품자료갱신"
  local ini
  ini=$(printf '[설정]\r\n디비구분=%s\r\n[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=C:\\Tarnexa\\DB\\' \
    "$([ "$mode" = embedded ] && echo 0 || echo 1)")
  if [ "$mode" = server ]; then
    ini+=$(printf '\r\n[ODBC]\r\nDB_DRIVER=%s\r\nServer_Name=%s,%s\r\nDATABASE=%s\r\nUid=%s\r\nPSW=%s' \
      "$(connection_value "$TX_PG_CONNECTION" Driver)" "$TX_PG_HOST" "$TX_PG_PORT" "$database" \
      "$TX_PG_USER" "$TX_PG_PASSWORD")
  fi
  printf '%s\r\n' "$ini" > "$root/drive_c/Tarnexa/TX6SYS.INI"
  printf '[intl]\r\nsShortDate=yyyy-MM-dd\r\nsTimeFormat=HH:mm:ss\r\n' \
    > "$root/drive_c/Windows/win.ini"
}

server_connection() {
  printf 'Driver={%s};Server=%s;Port=%s;Database=%s;Uid=%s;Pwd=%s;' \
    "$(connection_value "$TX_PG_CONNECTION" Driver)" "$TX_PG_HOST" "$TX_PG_PORT" "$1" \
    "$TX_PG_USER" "$TX_PG_PASSWORD"
}

psql_admin() {
  PGPASSWORD=$TX_PG_PASSWORD "${PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -h "$TX_PG_HOST" \
    -p "$TX_PG_PORT" -U "$TX_PG_USER" -d "$TX_PG_DATABASE" -q -v ON_ERROR_STOP=1 "$@"
}

# Runs one benchmark: label, mode, delivered list. Prints the table rows.
run_one() {
  local label=$1 mode=$2 list=$3
  local root="$work/$label"
  local database=""
  if [ "$mode" = server ]; then
    # The setting holds 20 characters at most.
    database="txbench_${label#server-}"
    psql_admin -c "DROP DATABASE IF EXISTS $database" -c "CREATE DATABASE $database" >/dev/null
  fi
  make_suite "$root" "$mode" "$database"
  local target=(--embedded "$root/drive_c/Tarnexa/Data")
  [ "$mode" = server ] && target=(--server "$(server_connection "$database")")
  "$pharmacy_tool" create "${target[@]}" --products "$products" --in-use-share "$in_use_share" \
    --codes-from "$list" --seed "$seed" --without-optional-indexes > "$root/pharmacy.log"
  # A pharmacy's database has long been vacuumed and analysed; a freshly made one would have the
  # server doing it in the background while the run is timed.
  [ "$mode" = server ] && psql_admin -d "$database" -c "VACUUM ANALYZE" >/dev/null
  cp "$list" "$root/drive_c/Tarnexa/SUBPRG/심평원약.MDB"
  sync
  local timings="$root/timings.tsv"
  local status=0
  rm -f "$work/time.out"
  TARNEXA_DRIVE_C="$root/drive_c" XDG_RUNTIME_DIR="$root" \
    "${time_tool[@]}" "${preload[@]}" "$root/drive_c/Tarnexa/SUBPRG/약품자료갱신" --console --yes --full --start \
    --timings "$timings" < /dev/null > "$root/run.out" 2> "$root/run.err" || status=$?
  if [ "$status" != 0 ] || [ ! -s "$timings" ]; then
    echo "run_bench: $label ended with status $status; see $root/run.err" >&2
    tail -n 5 "$root/run.err" >&2
    return 1
  fi
  local process_mb="-" total_wall="-"
  if [ -s "$work/time.out" ]; then
    read -r kb total_wall < <(tail -n 1 "$work/time.out")
    process_mb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  fi
  awk -F'\t' -v label="$label" -v process_mb="$process_mb" -v total="$total_wall" '
    NR > 1 {
      work = $2 - $3; rate = (work > 0 && $4 > 0) ? $4 / work : 0
      us = (work > 0 && $4 > 0) ? work * 1e6 / $4 : 0
      printf "| %s | %s | %.3f | %.3f | %.3f | %d | %.0f | %.1f | %.1f |\n",
        label, $1, $2, work, $3, $4, rate, us, $6
      wall += $2; sum_work += $2 - $3; pause += $3
    }
    END {
      printf "| %s | **whole run** (%s s incl. start-up) | %.3f | %.3f | %.3f | | | | %s |\n",
        label, total, wall, sum_work, pause, process_mb
    }' "$timings"
  [ "$mode" = server ] && psql_admin -c "DROP DATABASE IF EXISTS $database" >/dev/null
  [ "$keep" = 1 ] || rm -rf "$root"
}

echo "| run | phase | wall s | work s | pause s | rows | rows/s | µs/row | peak MB |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
for mode in $modes; do
  if [ "$mode" = server ] && [ -z "${TX_PG_CONNECTION:-}" ]; then
    echo "run_bench: TX_PG_CONNECTION is not set; server runs skipped" >&2
    continue
  fi
  for rows in $rows_list; do
    list="$work/price-$rows.db"
    [ -f "$list" ] || "$generator" --rows "$rows" --seed "$seed" "$list" > /dev/null
    run_one "$mode-$rows" "$mode" "$list"
  done
  if [ "$mode" = embedded ] && [ -f "$real_list" ]; then
    run_one "embedded-price-200k.MDB" embedded "$real_list"
  fi
done
