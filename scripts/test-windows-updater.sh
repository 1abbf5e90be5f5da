#!/usr/bin/env bash
# Cross-builds vadrixupdate.exe and the updater's tests for Windows with MinGW-w64
# and runs them under wine64, headless. Exit status 0 only when every step passes.
#   RAVSAL_WINDOWS_BUILD_DIR  build folder (default: build-windows in the source tree)
#   RAVSAL_WINDOWS_SOURCE     the tree whose updater is built (default: this one),
#                             e.g. a clean worktree of another commit
#   RAVSAL_DEPS_CACHE         where the cross-built libraries and the wine prefix live
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source=${RAVSAL_WINDOWS_SOURCE:-$root}
build=${RAVSAL_WINDOWS_BUILD_DIR:-$root/build-windows}
cache=${RAVSAL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravsal-deps}
export RAVSAL_DEPS_CACHE=$cache

"$root/scripts/build-windows-deps.sh"

cmake -S "$root/tests/updater/windows" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DRAVSAL_MINGW_PREFIX="$cache/mingw64" \
    -DRAVSAL_SOURCE_DIR="$source" >/dev/null
cmake --build "$build" -j "${RAVSAL_JOBS:-2}"

# wine: a prefix of our own in the cache, no window system, no add-on installers.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "windows tests: wine64 not found" >&2; exit 1; }
export WINEPREFIX="$cache/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows tests: creating the wine prefix $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
fi
# Some archive tests make their packages with 7-Zip: wine runs the build machine's 7zz.
WINEPATH=$("$wine" winepath -w "$(dirname "$(command -v 7zz)")" | tr -d '\r')
export WINEPATH
wineserver=$(dirname "$(readlink -f "$wine")")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$(readlink -f "$wine")")/wineserver
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wineserver" -p 60 2>/dev/null || true # one server for all the programs below (or the one running)

# The version line, as the installer's check reads it.
version=$(sed -n 's/.*kVersion\[4\] = { *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\) *}.*/\1.\2.\3.\4/p' \
    "$source/updater/updater.h")
expected="Vadrix Updater (version: $version)"
line=$("$wine" "$build/updater/vadrixupdate.exe" --version | tr -d '\r')
if [ "$line" != "$expected" ]; then
    echo "windows tests: vadrixupdate.exe --version printed '$line', expected '$expected'" >&2
    exit 1
fi
echo "windows tests: $line"

# CTest runs each test program through wine (the toolchain's emulator).
ctest --test-dir "$build" --output-on-failure --timeout 600
