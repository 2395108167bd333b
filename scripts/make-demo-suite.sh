#!/usr/bin/env bash
# Makes the demo's suite tree in the folder of drive C: the suite's settings (embedded store in
# Tarnexa\Data, update-file folder Tarnexa\DB), the regional formats, an empty pharmacy with a few
# hundred products made by tx-pharmacy, and the delivered price list in Tarnexa\SUBPRG.
#   scripts/make-demo-suite.sh DRIVE_C TX_PHARMACY
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 DRIVE_C TX_PHARMACY" >&2
  exit 64
fi
drive_c=$1
tx_pharmacy=$2
cd "$(dirname "$0")/.."

suite="$drive_c/Tarnexa"
mkdir -p "$suite/SUBPRG" "$suite/Data" "$suite/DB" "$drive_c/Windows"

printf '[설정]\r\n디비구분=0\r\n[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=C:\\Tarnexa\\DB\\\r\n' \
  > "$suite/TX6SYS.INI"
printf '[intl]\r\nsShortDate=yyyy-MM-dd\r\nsTimeFormat=HH:mm:ss\r\n' > "$drive_c/Windows/win.ini"

# Some of the products are in use; every product has purchases, sales and a stock history.
"$tx_pharmacy" create --embedded "$suite/Data" --demo --with-stock

# The delivered national price list (3,016 rows, notice 20261201).
cp tests/fixtures/price-demo.MDB "$suite/SUBPRG/심평원약.MDB"
