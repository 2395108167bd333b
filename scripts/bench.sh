#!/usr/bin/env bash
# Builds the program in Release into build-bench/ and runs the benchmark (bench/run_bench.sh):
# a full update of 10,000, 50,000 and 200,000 generated delivered rows against 40,000 products,
# embedded and, beside a throw-away PostgreSQL (scripts/with-postgres.sh), in server mode; and
# one embedded run on ../shared/fixtures/price-200k.MDB when it is present. Prints the table.
#   scripts/bench.sh [run_bench.sh options]      e.g. --rows 10000 --modes embedded --no-pauses
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTX_WERROR=ON > /dev/null
cmake --build build-bench -j2 --target tx_app tx_pharmacy tx_bench_generate tx_bench_no_pause

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)"
if [ -z "${TX_PG_CONNECTION:-}" ] && [ -x /usr/lib/postgresql/15/bin/initdb ]; then
  exec scripts/with-postgres.sh bench/run_bench.sh "$@"
fi
exec bench/run_bench.sh "$@"
