#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every translation unit of our own
# (not moc's, rcc's or other generated code) in a build's compile_commands.json, and
# fails on any finding:  scripts/tidy.sh [build-dir]   (default: build/, or RAVSAL_BUILD_DIR)
#
# A unit that passed is not checked again while nothing it reads changes: its key
# (the clang-tidy program, the .clang-tidy files, the compile command and every file
# it includes) is kept in ~/.cache/ravsal-tidy (RAVSAL_TIDY_CACHE to move it, "off" for
# none). RAVSAL_TIDY_JOBS sets how many run at once (default: the number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${RAVSAL_BUILD_DIR:-$root/build}}

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
    echo "tidy: clang-tidy is not installed (Debian: apt-get install clang-tidy clang-tools)" >&2
    exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: no $build/compile_commands.json; configure a build first (scripts/test.sh does)" >&2
    exit 2
fi

cache=${RAVSAL_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravsal-tidy}
[ "$cache" = off ] && cache=
exec python3 "$root/scripts/tidy.py" "$root" "$build" --tidy "$tidy" \
    --jobs "${RAVSAL_TIDY_JOBS:-$(nproc)}" --cache "$cache"
