#!/usr/bin/env bash
# Installs what is missing, builds the reader, puts the demo books on the shelf
# and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVSAL_BUILD_DIR:-$root/build}

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target ravsal
# Until the publisher server runs locally, the shelf holds two demo books.
"$root/scripts/install-demo.sh"
# The installation folder is the working directory: the intro database template
# "muqaddima.db" is looked for there.
cd "$build/app"
exec ./ravsal "$@"
