#!/usr/bin/env bash
# Puts the demo content where the reader looks for it, for the user who runs
# this: two demo books on the shelf (books 1 and 2) and the intro database
# template "muqaddima.db" in the installation folder, and the demo publisher's
# public key ("publisher.pub", scripts/demo-publisher-key.sh) beside the reader.
# Running it again changes nothing. Expects scripts/setup-deps.sh to have run (SQLCipher, Uzbek word list).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVSAL_BUILD_DIR:-$root/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target ravsal-book ravsal-package
"$build/tools/ravsal-book/ravsal-book" install-demo --install-dir "$build/app" "$@"
"$root/scripts/demo-publisher-key.sh" "$build"
