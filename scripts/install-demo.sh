#!/usr/bin/env bash
# Puts the demo content where the reader looks for it, for the user who runs
# this: two demo books on the shelf (books 1 and 2) and the intro database
# template "muqaddima.db" and "installed.version" (the release installed, the
# updater's floor) in the installation folder, and the demo publisher's public
# key ("publisher.pub", scripts/demo-publisher-key.sh) beside the reader. With
# "--server URL --ca-file FILE" the reader keeps that server in its settings, so
# that every start (the one after an update too) talks to it.
# Running it again changes nothing. Expects scripts/setup-deps.sh to have run (SQLCipher, Uzbek word list).
#   scripts/install-demo.sh [--server URL [--ca-file FILE]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVSAL_BUILD_DIR:-$root/build}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target ravsal-book ravsal-package
"$build/tools/ravsal-book/ravsal-book" install-demo --install-dir "$build/app" "$@"
"$root/scripts/demo-publisher-key.sh" "$build"
