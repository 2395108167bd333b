#!/usr/bin/env bash
# Sets up and runs a real update on a demo pharmacy with the embedded store.
# Installs and builds only the program and tx-pharmacy (build-demo/; no tests, and no Qt for the
# terminal run). The suite tree is created under demo/ in the repository; drive C: points at
# demo/drive_c.
#   scripts/demo.sh            run in the terminal, answering Yes and pressing start
#   scripts/demo.sh --window   run with windows (needs a display)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

window=0
case "${1:-}" in
  "") ;;
  --window) window=1 ;;
  *) echo "usage: $0 [--window]" >&2; exit 64 ;;
esac
if [ "$window" = 1 ]; then
  scripts/setup.sh --demo-window
else
  scripts/setup.sh --demo
fi
build="$repo/build-demo"

demo="$repo/demo"
drive_c="$demo/drive_c"
rm -rf "$demo"
scripts/make-demo-suite.sh "$drive_c" "$build/tx-pharmacy"

# The program lives in the suite's SUBPRG folder; a link keeps the build where it is.
ln -s "$build/약품자료갱신" "$drive_c/Tarnexa/SUBPRG/약품자료갱신"

export TARNEXA_DRIVE_C="$drive_c"
args=(--console --yes --start)
[ "$window" = 1 ] && args=()
"$drive_c/Tarnexa/SUBPRG/약품자료갱신" "${args[@]}"
