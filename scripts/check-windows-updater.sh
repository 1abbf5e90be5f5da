#!/usr/bin/env bash
# Compiles the updater's sources for Windows with Debian's MinGW-w64 cross
# compiler, syntax only: the Win32 platform layer and every #ifdef _WIN32 branch
# are checked against the real Windows headers. Not part of the test run; the
# libraries' own headers (bzip2, cJSON, libarchive) are taken from the Linux
# packages, which declare the same interface.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends g++-mingw-w64-x86-64 >/dev/null
fi

headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
mkdir -p "$headers/cjson"
cp /usr/include/bzlib.h /usr/include/archive.h /usr/include/archive_entry.h "$headers/"
cp /usr/include/cjson/cJSON.h "$headers/cjson/"

status=0
for source in "$root"/updater/*.cpp; do
    [ "$(basename "$source")" = platform_posix.cpp ] && continue
    if ! x86_64-w64-mingw32-g++ -std=c++17 -municode -DUNICODE -D_UNICODE -fsyntax-only -Wall \
        -I"$root/updater" -isystem "$headers" "$source"; then
        status=1
    fi
done
[ $status -eq 0 ] && echo "updater: every source compiles for Windows"
exit $status
