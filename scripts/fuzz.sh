#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and the address and undefined-behaviour
# sanitizers, seeds them and runs each for a while. Not part of CI.
#   scripts/fuzz.sh [seconds per target]      (default 180)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-180}"

packages=(clang libclang-rt-dev mdbtools-dev libsqlite3-dev libglib2.0-dev pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -Isrc)
# shellcheck disable=SC2207
mdb=($(pkg-config --cflags --libs libmdb glib-2.0))
clang++ "${flags[@]}" tests/fuzz/mdb_reader_fuzz.cc src/db/mdb_reader.cc \
  src/db/mdb_column_check.cc src/db/status.cc "${mdb[@]}" -o "$out/mdb_reader_fuzz"
clang++ "${flags[@]}" tests/fuzz/ini_file_fuzz.cc src/platform/ini_file.cc src/platform/text.cc \
  -o "$out/ini_file_fuzz"

# Seeds: the Access fixtures, and settings files in each encoding the reader takes.
mkdir -p "$out/corpus-mdb" "$out/corpus-ini"
cp tests/fixtures/*.MDB tests/fixtures/*.mdb tests/fixtures/*.accdb "$out/corpus-mdb/"
ini=$'; 설정\r\n[PATH]\r\nMAIN_DATABASE = "C:\\Tarnexa\\datMain.mdb"\r\n[설정]\r\n디비구분=1\r\n[ODBC]\r\nServer_Name=db,1433\r\n'
printf '%s' "$ini" > "$out/corpus-ini/utf8.ini"
printf '%s' "$ini" | iconv -f UTF-8 -t CP949 > "$out/corpus-ini/cp949.ini"
{ printf '\xff\xfe'; printf '%s' "$ini" | iconv -f UTF-8 -t UTF-16LE; } > "$out/corpus-ini/utf16le.ini"
{ printf '\xfe\xff'; printf '%s' "$ini" | iconv -f UTF-8 -t UTF-16BE; } > "$out/corpus-ini/utf16be.ini"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The settings target writes a file per input; in memory the syncs cost little.
[ -w /dev/shm ] && export TMPDIR="${TMPDIR:-/dev/shm}"
for target in mdb_reader ini_file; do
  corpus="$out/corpus-${target%%_*}"
  echo "== $target: $seconds s"
  "$out/${target}_fuzz" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -max_len=1600000 -close_fd_mask=1 -artifact_prefix="$out/$target-" 2> "$out/$target.log" || {
    tail -50 "$out/$target.log"
    exit 1
  }
  grep -E "^(#[0-9]+.*DONE|stat::)" "$out/$target.log" || tail -5 "$out/$target.log"
done
