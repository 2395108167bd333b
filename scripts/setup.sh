#!/usr/bin/env bash
# Installs what the project needs (Debian packages by name) and builds it.
#   scripts/setup.sh                everything, for the tests; builds every target into build/
#   scripts/setup.sh --demo         only what the terminal demo needs; builds the program and
#                                   tx-pharmacy into build-demo/ (no windows, no tests)
#   scripts/setup.sh --demo-window  the same with the windows (Qt)
#   add --no-build to install only
set -euo pipefail
cd "$(dirname "$0")/.."

profile=all
build=1
for arg in "$@"; do
  case "$arg" in
    --demo) profile=demo ;;
    --demo-window) profile=demo-window ;;
    --no-build) build=0 ;;
    *) echo "usage: $0 [--demo | --demo-window] [--no-build]" >&2; exit 64 ;;
  esac
done

# The program in the terminal: compiler, build tools and the libraries it links; the default
# server driver (FreeTDS) and the desktop's opener.
packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libglib2.0-dev mdbtools-dev unixodbc unixodbc-dev libshp-dev zlib1g-dev libfreexl-dev libxlsxwriter-dev
  libssl-dev
  tdsodbc xdg-utils
)
# The windows.
if [ "$profile" != demo ]; then
  # libqt6svg6 reads the program's icon (an SVG image).
  packages+=(qt6-base-dev libxcb1-dev libqt6svg6 fonts-nanum)
fi
# The tests, the throw-away PostgreSQL server, the benchmarks and the house style.
if [ "$profile" = all ]; then
  packages+=(libgtest-dev libgmock-dev sqlite3 mdbtools odbc-postgresql postgresql clang-format
    python3-openpyxl)
  # dbfdump reads back the dBASE files the toolkit and the records write.
  packages+=(shapelib)
  # A real X server and a window manager for the window tests; tmux for the terminal's progress
  # line; lintian and the hardening flags (dpkg-dev) for the package check.
  packages+=(xvfb openbox tmux lintian dpkg-dev)
  # The fuzz targets (libFuzzer with the sanitizers), run for a minute each by the tests.
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  # The demo takes only what it names (xdg-utils alone would bring a dozen X tools along).
  lean=()
  [ "$profile" = all ] || lean=(--no-install-recommends)
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${lean[@]}" "${missing[@]}"
fi

[ "$build" = 1 ] || exit 0
case "$profile" in
  all)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX_WERROR=ON > /dev/null
    cmake --build build -j"$(nproc)"
    ;;
  demo | demo-window)
    with_qt=OFF
    [ "$profile" = demo-window ] && with_qt=ON
    cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTX_BUILD_TESTS=OFF \
      -DTX_WITH_QT="$with_qt" > /dev/null
    cmake --build build-demo -j"$(nproc)" --target tx_app tx_pharmacy
    ;;
esac
