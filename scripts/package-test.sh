#!/usr/bin/env bash
# Checks the installation and the Debian package of a build folder (default build/, already
# built): installs into a temporary prefix and checks the layout, builds the package with cpack,
# unpacks it with dpkg -x and runs the unpacked program on the demo pharmacy in the terminal, to
# the success message and exit status 0. The installed program lies under no drive C:, so its
# program folder is C:\Tarnexa\SUBPRG of the suite tree, where the delivered file waits.
#   scripts/package-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
program=약품자료갱신

work=$(mktemp -d "${TMPDIR:-/tmp}/tx-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package-test: $*" >&2
  exit 1
}

echo "== cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
for f in "bin/$program" bin/tx-product bin/tx-store \
  share/tarnexa-price-update/schema/postgresql.sql \
  share/tarnexa-price-update/schema/sqlite/datMain.sql \
  share/applications/tarnexa-price-update.desktop \
  share/icons/hicolor/scalable/apps/tarnexa-price-update.svg \
  "share/man/man1/$program.1.gz"; do
  [ -e "$work/prefix/$f" ] || fail "not installed: $f"
done
"$work/prefix/bin/$program" --version | grep -q "^$program [0-9]" || fail "--version"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$work/prefix/share/applications/tarnexa-price-update.desktop"
fi
zcat "$work/prefix/share/man/man1/$program.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1 \
  | { ! grep .; } || fail "the man page has groff warnings"

echo "== cpack (DEB)"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" > /dev/null)
deb=$(ls "$work"/package/*.deb)
dpkg-deb -f "$deb" Package Version Depends Recommends
dpkg-deb -f "$deb" Depends | grep -q libmdb3 || fail "the package does not depend on libmdb3"

echo "== the unpacked package runs the demo"
dpkg -x "$deb" "$work/root"
installed="$work/root/usr/bin/$program"
[ -x "$installed" ] || fail "no /usr/bin/$program in the package"
drive_c="$work/drive_c"
scripts/make-demo-suite.sh "$drive_c" "$build/tx-pharmacy" > /dev/null
status=0
TARNEXA_DRIVE_C="$drive_c" XDG_RUNTIME_DIR="$work" "$installed" --console --yes --start \
  < /dev/null > "$work/out.txt" 2> "$work/err.txt" || status=$?
if [ "$status" != 0 ] || ! grep -q "약가갱신 작업을 성공적으로 수행하였습니다." "$work/err.txt" "$work/out.txt"; then
  cat "$work/out.txt" "$work/err.txt" >&2
  fail "the installed program's demo ended with status $status"
fi
[ ! -e "$drive_c/Tarnexa/SUBPRG/심평원약.MDB" ] || fail "the delivered file was not taken"
[ -e "$drive_c/Tarnexa/DB/심평원약.MDB" ] || fail "the delivered file was not staged"
tail -n 1 "$work/out.txt"
echo "package-test: ok"
