#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz from the project's own CMake targets (clang, with the
# address and undefined-behaviour sanitizers), seeds them and runs each for a while. A crash, a
# sanitizer report or a target that does not build fails the script. The test command runs it for
# a minute per target; a longer campaign is the same script with more seconds.
#   scripts/fuzz.sh [seconds per target] [target...]     (default 180 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-180}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(mdb_reader ini_file)

packages=(clang libclang-rt-dev)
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

out="${TX_FUZZ_BUILD:-build-fuzz}"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTX_FUZZ=ON -DTX_WITH_QT=OFF -DTX_BUILD_TESTS=OFF -DTX_WERROR=ON "${launcher[@]}" > /dev/null
cmake --build "$out" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

# Seeds: the Access fixtures, and settings files in each encoding the reader takes.
mkdir -p "$out/corpus-mdb" "$out/corpus-ini"
cp tests/fixtures/*.MDB tests/fixtures/*.mdb tests/fixtures/*.accdb "$out/corpus-mdb/"
ini=$'; 설정\r\n[PATH]\r\nMAIN_DATABASE = "C:\\Tarnexa\\datMain.mdb"\r\n[설정]\r\n디비구분=1\r\n[ODBC]\r\nServer_Name=db,1433\r\n'
printf '%s' "$ini" > "$out/corpus-ini/utf8.ini"
printf '%s' "$ini" | iconv -f UTF-8 -t CP949 > "$out/corpus-ini/cp949.ini"
{ printf '\xff\xfe'; printf '%s' "$ini" | iconv -f UTF-8 -t UTF-16LE; } > "$out/corpus-ini/utf16le.ini"
{ printf '\xfe\xff'; printf '%s' "$ini" | iconv -f UTF-8 -t UTF-16BE; } > "$out/corpus-ini/utf16be.ini"
printf '[S]\r\nk=1\r' > "$out/corpus-ini/bare-cr.ini"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The settings target writes a file per input; in memory the syncs cost little.
[ -w /dev/shm ] && export TMPDIR="${TMPDIR:-/dev/shm}"
for target in "${targets[@]}"; do
  corpus="$out/corpus-${target%%_*}"
  echo "== $target: $seconds s"
  "$out/tests/fuzz/${target}_fuzz" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -max_len=1600000 -close_fd_mask=1 -artifact_prefix="$out/$target-" 2> "$out/$target.log" || {
    tail -50 "$out/$target.log"
    exit 1
  }
  grep -E "^(#[0-9]+.*DONE|stat::)" "$out/$target.log" || tail -5 "$out/$target.log"
done
