#!/usr/bin/env bash
# Sets up and runs a real update on a demo pharmacy with the embedded store.
# The suite tree is created under demo/ in the repository; drive C: points at demo/drive_c.
#   scripts/demo.sh            run in the terminal, answering Yes and pressing start
#   scripts/demo.sh --window   run with windows (needs a display)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

scripts/setup.sh

demo="$repo/demo"
drive_c="$demo/drive_c"
suite="$drive_c/Tarnexa"
rm -rf "$demo"
mkdir -p "$suite/SUBPRG" "$suite/Data" "$suite/DB" "$drive_c/Windows"

# The program lives in the suite's SUBPRG folder; a link keeps the build where it is.
ln -s "$repo/build/약품자료갱신" "$suite/SUBPRG/약품자료갱신"

# The suite's settings: the embedded store in Data, the update-file folder DB.
printf '[설정]\r\n디비구분=0\r\n[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=C:\\Tarnexa\\DB\\\r\n' \
  > "$suite/TX6SYS.INI"
printf '[intl]\r\nsShortDate=yyyy-MM-dd\r\nsTimeFormat=HH:mm:ss\r\n' > "$drive_c/Windows/win.ini"

# An empty pharmacy with a few hundred products, some of them in use.
build/tx-pharmacy create --embedded "$suite/Data" --demo

# The delivered national price list (3,016 rows, notice 20261201).
cp tests/fixtures/price-demo.MDB "$suite/SUBPRG/심평원약.MDB"

export TARNEXA_DRIVE_C="$drive_c"
args=(--console --yes --start)
[ "${1:-}" = "--window" ] && args=()
"$suite/SUBPRG/약품자료갱신" "${args[@]}"
