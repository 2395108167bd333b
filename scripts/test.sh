#!/usr/bin/env bash
# Sets up, builds and runs every test: once normally and once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each fuzz target for a minute and checks the installation
# and the Debian package. Warnings are errors. A throw-away PostgreSQL on loopback serves the
# server-mode tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

echo "== tests"
scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j2

# As root, permission bits stop nothing: the tests of folders without rights skip themselves
# above, so they run once more as an unprivileged user.
if [ "$(id -u)" -eq 0 ] && command -v runuser > /dev/null; then
  echo "== tests of folders without rights, as nobody"
  (cd /tmp && runuser -u nobody -- "$OLDPWD/build/tests/platform/platform_test" --gtest_filter='*FailedWriteLeavesFileWhole*' \
    && runuser -u nobody -- "$OLDPWD/build/tests/database/database_test" --gtest_filter='*WithoutRights*' \
    && runuser -u nobody -- "$OLDPWD/build/tests/startup/startup_test" --gtest_filter='*WithoutRights*')
fi

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTX_SANITIZE=ON -DTX_WERROR=ON > /dev/null
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/with-postgres.sh ctest --test-dir build-asan --output-on-failure -j2

# A minute per fuzz target: a target that no longer builds, or a crash the seeds now reach, fails
# here rather than in a long campaign.
echo "== fuzz targets, 60 s each"
scripts/fuzz.sh 60

echo "== installation and Debian package"
scripts/package-test.sh build
