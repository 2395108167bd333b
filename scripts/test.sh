#!/usr/bin/env bash
# Sets up, builds and runs every test: once normally and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. A throw-away PostgreSQL on loopback serves the server-mode tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

echo "== tests"
scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j2

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTX_SANITIZE=ON > /dev/null
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/with-postgres.sh ctest --test-dir build-asan --output-on-failure -j2
