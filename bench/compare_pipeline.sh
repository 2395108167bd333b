#!/usr/bin/env bash
# Times the whole update program against the same work done with standard tools, on the same
# files, in one run: the program's full update (`약품자료갱신 --console --yes --full --start`,
# pauses switched off by bench/no_pause.so) alternates with the pipeline
#
#   mdb-export DBF심평원약 → CSV → sqlite3 .import → set-based SQL that empties and refills the
#   price master, then reads the master joined with the products by 표준코드 and writes the
#   products and the in-use products from the last current or future period of each standard
#   code, and adds one product for each standard code no product has
#
# on fresh copies of one pharmacy. Prints every run, the medians and the ratio program / pipeline.
# With --server the pharmacy is a PostgreSQL database (TX_PG_CONNECTION and TX_PG_HOST/PORT/USER/
# PASSWORD/DATABASE, as scripts/with-postgres.sh sets them), copied from a template for every run,
# and the pipeline loads the CSV with psql's \copy and runs the same set-based SQL there.
#
#   bench/compare_pipeline.sh [--build DIR] [--rows N|--list FILE] [--runs N] [--products N]
#                             [--work DIR] [--keep] [--server]
#
# --rows N generates a list of N rows (bench/generate_price_list, a SQLite file: the pipeline
# then reads it with sqlite3 in place of mdb-export); --list takes a delivered file (default
# ../shared/fixtures/price-200k.MDB when present). DIR as in run_bench.sh (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=build-bench
rows=""
list="$repo/../shared/fixtures/price-200k.MDB"
runs=5
products=40000
work=""
keep=0
mode=embedded
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --list) list=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --products) products=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --server) mode=server; shift ;;
    *) echo "usage: $0 [--build DIR] [--rows N|--list FILE] [--runs N] [--products N]" \
         "[--work DIR] [--keep] [--server]" >&2
       exit 64 ;;
  esac
done
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
program="$build/약품자료갱신"
for tool in "$program" "$build/tx-pharmacy" "$build/bench/generate_price_list" \
  "$build/bench/no_pause.so"; do
  [ -x "$tool" ] || [ -f "$tool" ] || { echo "compare_pipeline: $tool is missing" >&2; exit 66; }
done
for tool in mdb-export sqlite3; do
  command -v "$tool" > /dev/null || { echo "compare_pipeline: $tool is missing" >&2; exit 66; }
done
if [ "$mode" = server ] && [ -z "${TX_PG_CONNECTION:-}" ]; then
  echo "compare_pipeline: --server needs TX_PG_CONNECTION (scripts/with-postgres.sh)" >&2
  exit 66
fi
psql_on() {
  local database=$1; shift
  PGPASSWORD=$TX_PG_PASSWORD PGOPTIONS='-c client_min_messages=warning' \
    "${PG_BIN:-/usr/lib/postgresql/15/bin}/psql" -h "$TX_PG_HOST" -p "$TX_PG_PORT" \
    -U "$TX_PG_USER" -d "$database" -q -v ON_ERROR_STOP=1 "$@"
}
connection_value() {
  printf '%s' "$1" | tr ';' '\n' | sed -n "s/^$2=//Ip" | head -n 1 | sed 's/^{\(.*\)}$/\1/'
}
readonly pristine_db=txcmp_pristine run_db=txcmp_run
# A fresh copy of the pristine pharmacy database, made outside the timed part.
fresh_server_copy() {
  psql_on "$TX_PG_DATABASE" -c "DROP DATABASE IF EXISTS $run_db" \
    -c "CREATE DATABASE $run_db TEMPLATE $pristine_db" > /dev/null
}

if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/tx-compare.XXXXXX")
  [ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
if [ -n "$rows" ]; then
  list="$work/price-$rows.db"
  "$build/bench/generate_price_list" --rows "$rows" --seed 7 "$list" > /dev/null
fi
[ -f "$list" ] || { echo "compare_pipeline: $list is missing" >&2; exit 66; }

# One pharmacy, kept pristine; every run works on a fresh copy of its Data folder (or database).
pristine="$work/pristine"
rm -rf "$pristine" && mkdir -p "$pristine"
target=(--embedded "$pristine")
if [ "$mode" = server ]; then
  psql_on "$TX_PG_DATABASE" -c "DROP DATABASE IF EXISTS $run_db" \
    -c "DROP DATABASE IF EXISTS $pristine_db" -c "CREATE DATABASE $pristine_db" > /dev/null
  target=(--server "$(printf 'Driver={%s};Server=%s;Port=%s;Database=%s;Uid=%s;Pwd=%s;' \
    "$(connection_value "$TX_PG_CONNECTION" Driver)" "$TX_PG_HOST" "$TX_PG_PORT" "$pristine_db" \
    "$TX_PG_USER" "$TX_PG_PASSWORD")")
  [ "$keep" = 1 ] || trap 'rm -rf "$work"; psql_on "$TX_PG_DATABASE" -c "DROP DATABASE IF EXISTS $run_db" -c "DROP DATABASE IF EXISTS $pristine_db" > /dev/null' EXIT
fi
"$build/tx-pharmacy" create "${target[@]}" --products "$products" --in-use-share 0.3 \
  --codes-from "$list" --seed 7 --without-optional-indexes > "$work/pharmacy.log"

make_suite() {
  local root=$1
  rm -rf "$root"
  mkdir -p "$root/drive_c/Tarnexa/SUBPRG" "$root/drive_c/Tarnexa/DB" "$root/drive_c/Windows"
  cp -r "$pristine" "$root/drive_c/Tarnexa/Data"
  ln -s "$program" "$root/drive_c/Tarnexa/SUBPRG/약품자료갱신"
  printf '[설정]\r\n디비구분=%s\r\n[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=C:\\Tarnexa\\DB\\\r\n' \
    "$([ "$mode" = server ] && echo 1 || echo 0)" > "$root/drive_c/Tarnexa/TX6SYS.INI"
  if [ "$mode" = server ]; then
    printf '[ODBC]\r\nDB_DRIVER=%s\r\nServer_Name=%s,%s\r\nDATABASE=%s\r\nUid=%s\r\nPSW=%s\r\n' \
      "$(connection_value "$TX_PG_CONNECTION" Driver)" "$TX_PG_HOST" "$TX_PG_PORT" "$run_db" \
      "$TX_PG_USER" "$TX_PG_PASSWORD" >> "$root/drive_c/Tarnexa/TX6SYS.INI"
    fresh_server_copy
  fi
  printf '[intl]\r\nsShortDate=yyyy-MM-dd\r\nsTimeFormat=HH:mm:ss\r\n' \
    > "$root/drive_c/Windows/win.ini"
  cp "$list" "$root/drive_c/Tarnexa/SUBPRG/심평원약.MDB"
}

now() { date +%s.%N; }

# Prints the program's wall time (start-up included) and its phases into $root/timings.tsv.
run_program() {
  local root="$work/program"
  make_suite "$root"
  sync
  local started ended
  started=$(now)
  TARNEXA_DRIVE_C="$root/drive_c" XDG_RUNTIME_DIR="$root" LD_PRELOAD="$build/bench/no_pause.so" \
    "$root/drive_c/Tarnexa/SUBPRG/약품자료갱신" --console --yes --full --start \
    --timings "$work/program-timings-$1.tsv" < /dev/null > "$root/run.out" 2> "$root/run.err" || {
      echo "compare_pipeline: the program failed; see $root/run.err" >&2; exit 1; }
  ended=$(now)
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.3f\n", b - a }'
}

readonly columns='"코드","적용시작일","적용종료일","약품명","규격단위","업소명","상한가","저가가산금","급여구분","약품구분","분류번호","주성분코드","기타1","기타2","DUR여부","제한연령","연령구분","저가약대체","임의조제","고시적용일","표준코드","차액제외","정리명","청구규격"'
# mdb-export writes a NULL as an empty field: the standard code gets its NULL back.
readonly mdb_columns=${columns/'"표준코드"'/"NULLIF(\"표준코드\", '')"}
readonly update_columns='"상품명","제조회사","취급단위","성분코드","연합회코드","기준일자1","기준일자2","약가1","약가2","약품구분","코드구분","급여구분","바코드2","바코드구분","DUR여부","제한연령","연령구분","저가약대체","임의조제","표준코드","차액제외","정리명","청구규격"'
readonly update_values='l."약품명",l."업소명",l."규격단위",l."주성분코드",l."코드",l."적용시작일",l."적용종료일",l."상한가",l."저가가산금",l."약품구분",3,l."급여구분",0,0,l."DUR여부",l."제한연령",l."연령구분",l."저가약대체",l."임의조제",l."표준코드",l."차액제외",l."정리명",l."청구규격"'

readonly insert_values=${update_values//l./f.}

pipeline_sql() {
  local csv=$1 notice=$2 delivered_columns=$3
  cat <<SQL
ATTACH '$work/pipeline/Data/datMain.mdb' AS main_db;
CREATE TEMP TABLE delivered ($columns);
.import --csv '$csv' delivered
BEGIN;
DELETE FROM "DBF심평원약가";
INSERT INTO "DBF심평원약가" ($columns) SELECT $delivered_columns FROM delivered;
CREATE TEMP TABLE last AS
  SELECT * FROM (SELECT m.*, row_number() OVER (PARTITION BY "표준코드" ORDER BY "적용시작일" DESC) AS n
                 FROM "DBF심평원약가" m WHERE "적용종료일" >= $notice AND "표준코드" <> '')
  WHERE n = 1;
CREATE INDEX temp.last_code ON last ("표준코드");
UPDATE "상품" AS p SET ($update_columns) = ($update_values)
  FROM last AS l WHERE p."표준코드" = l."표준코드";
UPDATE main_db."사용약품" AS u SET ($update_columns) = ($update_values)
  FROM "상품" AS p JOIN last AS l ON p."표준코드" = l."표준코드"
  WHERE u."상품코드" = p."상품코드" AND p."사용구분" <> 0;
CREATE TEMP TABLE first AS
  SELECT * FROM (SELECT m.*, row_number() OVER (PARTITION BY "표준코드" ORDER BY "적용시작일") AS n
                 FROM "DBF심평원약가" m WHERE "표준코드" IS NOT NULL)
  WHERE n = 1 AND "표준코드" NOT IN (SELECT "표준코드" FROM "상품" WHERE "표준코드" IS NOT NULL)
  UNION ALL SELECT m.*, 1 FROM "DBF심평원약가" m WHERE "표준코드" IS NULL;
INSERT INTO "상품" ("상품코드", "바코드", "이월일자", $update_columns)
  SELECT printf('%06d', (SELECT max(CAST("상품코드" AS INTEGER)) FROM "상품") + row_number() OVER ()),
         printf('%06d', (SELECT max(CAST("상품코드" AS INTEGER)) FROM "상품") + row_number() OVER ()),
         strftime('%Y%m%d', 'now'), $insert_values
  FROM first AS f;
COMMIT;
SQL
}

# The same on the server: \copy of the CSV into a staging table, then the same statements.
pipeline_server_sql() {
  local csv=$1 notice=$2
  local products_insert=${update_values//l./f.}
  cat <<SQL
CREATE TEMP TABLE delivered (LIKE "DBF심평원약");
\copy delivered ($columns) FROM '$csv' WITH (FORMAT csv)
BEGIN;
DELETE FROM "DBF심평원약";
INSERT INTO "DBF심평원약" ($columns) SELECT $columns FROM delivered;
CREATE TEMP TABLE last AS
  SELECT * FROM (SELECT m.*, row_number() OVER (PARTITION BY "표준코드" ORDER BY "적용시작일" DESC) AS n
                 FROM "DBF심평원약" m WHERE "적용종료일" >= $notice AND "표준코드" <> '') AS r
  WHERE n = 1;
CREATE INDEX last_code ON last ("표준코드");
UPDATE "상품" AS p SET ($update_columns) = ($update_values)
  FROM last AS l WHERE p."표준코드" = l."표준코드";
UPDATE "사용약품" AS u SET ($update_columns) = ($update_values)
  FROM "상품" AS p JOIN last AS l ON p."표준코드" = l."표준코드"
  WHERE u."상품코드" = p."상품코드" AND p."사용구분" <> 0;
CREATE TEMP TABLE first AS
  SELECT * FROM (SELECT m.*, row_number() OVER (PARTITION BY "표준코드" ORDER BY "적용시작일") AS n
                 FROM "DBF심평원약" m WHERE "표준코드" IS NOT NULL) AS r
  WHERE n = 1 AND "표준코드" NOT IN (SELECT "표준코드" FROM "상품" WHERE "표준코드" IS NOT NULL)
  UNION ALL SELECT m.*, 1 FROM "DBF심평원약" m WHERE "표준코드" IS NULL;
INSERT INTO "상품" ("상품코드", "바코드", "이월일자", $update_columns)
  SELECT lpad(((SELECT max("상품코드"::bigint) FROM "상품") + row_number() OVER ())::text, 10, '0'),
         lpad(((SELECT max("상품코드"::bigint) FROM "상품") + row_number() OVER ())::text, 10, '0'),
         to_char(now(), 'YYYYMMDD'), $products_insert
  FROM first AS f;
COMMIT;
SQL
}

# Prints the pipeline's wall time: export, import and the set-based SQL.
run_pipeline() {
  local root="$work/pipeline"
  rm -rf "$root" && mkdir -p "$root"
  cp -r "$pristine" "$root/Data"
  [ "$mode" = server ] && fresh_server_copy
  sync
  local started ended csv="$root/delivered.csv" kind=mdb
  [ "$(head -c 15 "$list" | tr -d '\0')" = "SQLite format 3" ] && kind=sqlite
  started=$(now)
  if [ "$kind" = sqlite ]; then
    sqlite3 -csv "$list" "SELECT $columns FROM \"DBF심평원약\"" > "$csv"
  else
    MDB_JET3_CHARSET=CP949 mdb-export -H "$list" "DBF심평원약" > "$csv"
  fi
  local notice
  if [ "$kind" = sqlite ]; then
    notice=$(sqlite3 "$list" 'SELECT max("고시적용일") FROM "고시적용일"')
  else
    notice=$(MDB_JET3_CHARSET=CP949 mdb-export -H "$list" "고시적용일" | tr -d '"' | sort | tail -n 1)
  fi
  if [ "$mode" = server ]; then
    pipeline_server_sql "$csv" "${notice:-20261201}" | psql_on "$run_db" -f - > /dev/null
  else
    local selected=$columns
    [ "$kind" = mdb ] && selected=$mdb_columns
    pipeline_sql "$csv" "${notice:-20261201}" "$selected" | sqlite3 -bail "$root/Data/datRefer.mdb"
  fi
  ended=$(now)
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $mode, $(basename "$list"), $products products, $runs runs each"
: > "$work/program.times"
: > "$work/pipeline.times"
for i in $(seq "$runs"); do
  p=$(run_program "$i"); q=$(run_pipeline)
  echo "run $i: program $p s, pipeline $q s"
  echo "$p" >> "$work/program.times"
  echo "$q" >> "$work/pipeline.times"
done
program_median=$(median < "$work/program.times")
pipeline_median=$(median < "$work/pipeline.times")
echo "median: program $program_median s, pipeline $pipeline_median s, ratio $(awk -v a="$program_median" -v b="$pipeline_median" 'BEGIN { printf "%.2f", a / b }')"
echo "phases of the program (median per phase, seconds):"
cat "$work"/program-timings-*.tsv | awk -F'\t' '$1 != "phase" { print $1 "\t" $2 }' |
  sort -t$'\t' -k1,1 -k2,2n |
  awk -F'\t' '{ v[$1] = v[$1] " " $2; n[$1]++ } END { for (k in v) { split(substr(v[k], 2), a, " "); m = n[k]; printf "  %-16s %s\n", k, (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2 } }'
