#!/usr/bin/env bash
# Checks the installation and the Debian package of a build folder (default build/, already
# built): installs into a temporary prefix and checks the layout; builds the package with cpack and
# runs lintian on it (any error fails); then installs the package as README "Installing" tells an
# installer (apt, as root, when the package is not installed yet; otherwise unpacked with dpkg -x
# into a temporary root), follows the README's steps to a first update on an empty pharmacy, checks
# that no lock file stays behind, and removes the package again.
#   scripts/package-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$(realpath "${1:-build}")
program=약품자료갱신
command=tarnexa-price-update
package=tarnexa-price-update

work=$(mktemp -d "${TMPDIR:-/tmp}/tx-package.XXXXXX")
installed_by_apt=0
cleanup() {
  if [ "$installed_by_apt" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" > /dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package-test: $*" >&2
  exit 1
}

echo "== cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
for f in "bin/$program" "bin/$command" bin/tx-product bin/tx-store \
  share/tarnexa-price-update/schema/postgresql.sql \
  share/tarnexa-price-update/schema/sqlite/datMain.sql \
  share/applications/tarnexa-price-update.desktop \
  share/icons/hicolor/scalable/apps/tarnexa-price-update.svg \
  "share/man/man1/$program.1.gz" "share/man/man1/$command.1.gz" \
  share/doc/tarnexa-price-update/copyright share/doc/tarnexa-price-update/changelog.gz; do
  [ -e "$work/prefix/$f" ] || fail "not installed: $f"
done
"$work/prefix/bin/$command" --version | grep -q "^$program [0-9]" || fail "--version"
grep -q "^Exec=$command\$" "$work/prefix/share/applications/tarnexa-price-update.desktop" \
  || fail "the desktop entry does not start $command"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$work/prefix/share/applications/tarnexa-price-update.desktop"
fi
zcat "$work/prefix/share/man/man1/$program.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1 \
  | { ! grep .; } || fail "the man page has groff warnings"

echo "== cpack (DEB) and lintian"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" > /dev/null)
deb=$(ls "$work"/package/*.deb)
dpkg-deb -f "$deb" Package Version Depends Recommends
for needed in libmdb3 libsqlite3-0 libodbc2 libshp2; do
  dpkg-deb -f "$deb" Depends | grep -q "$needed" || fail "the package does not depend on $needed"
done
command -v lintian > /dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
LANG=C.UTF-8 lintian --tag-display-limit 0 "$deb" 2> /dev/null | tee "$work/lintian.txt" || true
! grep -q "^E:" "$work/lintian.txt" || fail "lintian reports errors"

echo "== the installer's steps of README \"Installing\", to a first update"
if [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null \
  && ! dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed"; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" > "$work/apt.txt" 2>&1 \
    || { cat "$work/apt.txt" >&2; fail "apt install ./$(basename "$deb") failed"; }
  installed_by_apt=1
  bin=/usr/bin
else
  echo "(not root, or the package is installed already: unpacked with dpkg -x instead)"
  dpkg -x "$deb" "$work/root"
  bin="$work/root/usr/bin"
fi
[ -x "$bin/$command" ] || fail "no $command in $bin"

# A pharmacist's account of its own: the default drive C: lies under its home folder.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
unset TARNEXA_DRIVE_C XDG_DATA_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
export PATH="$bin:$PATH"
drive_c="$HOME/.local/share/tarnexa/drive_c"
mkdir -p "$drive_c/Tarnexa/SUBPRG" "$drive_c/Tarnexa/Data" "$drive_c/Tarnexa/DB"
printf '[설정]\r\n디비구분=0\r\n[PATH]\r\nMAIN_DATABASE=C:\\Tarnexa\\Data\\datMain.mdb\r\nEDI_DATABASE=C:\\Tarnexa\\DB\\\r\n' \
  > "$drive_c/Tarnexa/TX6SYS.INI"
tx-store init || fail "tx-store init failed"
[ -e "$drive_c/Tarnexa/Data/datMain.mdb" ] && [ -e "$drive_c/Tarnexa/Data/datRefer.mdb" ] \
  || fail "no empty pharmacy in $drive_c/Tarnexa/Data"
cp "$source_dir/tests/fixtures/price-demo.MDB" "$drive_c/Tarnexa/SUBPRG/심평원약.MDB"

status=0
(cd "$HOME" && "$command" --console --yes --start) < /dev/null > "$work/out.txt" 2> "$work/err.txt" \
  || status=$?
if [ "$status" != 0 ] || ! grep -q "약가갱신 작업을 성공적으로 수행하였습니다." "$work/err.txt" "$work/out.txt"; then
  cat "$work/out.txt" "$work/err.txt" >&2
  fail "the first update ended with status $status"
fi
[ ! -e "$drive_c/Tarnexa/SUBPRG/심평원약.MDB" ] || fail "the delivered file was not taken"
[ -e "$drive_c/Tarnexa/DB/심평원약.MDB" ] || fail "the delivered file was not staged"
left=$(find "$drive_c" "$XDG_RUNTIME_DIR" -name '*.lock')
[ -z "$left" ] || fail "lock files left behind: $left"
tail -n 3 "$work/out.txt"

if [ "$installed_by_apt" = 1 ]; then
  echo "== apt purge"
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" > /dev/null
  installed_by_apt=0
  [ ! -e "/usr/bin/$program" ] && [ ! -e "/usr/bin/$command" ] || fail "the package left its programs"
fi
echo "package-test: ok"
