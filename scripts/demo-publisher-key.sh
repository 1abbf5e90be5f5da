#!/usr/bin/env bash
# The demo publisher's signing key: made once with "ravsal-package keygen" in
# ${XDG_STATE_HOME:-~/.local/state}/ravsal-server/publisher/ (beside the demo
# server's data), and its public half put beside the demo reader in BUILD/app,
# where the reader and vadrixupdate look for it. Packages for the demo server are
# signed with publisher.key from that folder:
#   ravsal-package package --sign-key .../publisher/publisher.key --version 1.0.2 OLD NEW PACKAGE
# Usage: scripts/demo-publisher-key.sh BUILD-DIR   (ravsal-package must be built there)
set -euo pipefail
build=${1:?usage: demo-publisher-key.sh BUILD-DIR}
keys=${XDG_STATE_HOME:-$HOME/.local/state}/ravsal-server/publisher
if [ ! -f "$keys/publisher.pub" ]; then
    mkdir -p "$keys"
    chmod 700 "$keys"
    "$build/tools/ravsal-package/ravsal-package" keygen "$keys/publisher.key" "$keys/publisher.pub" >/dev/null
    echo "Made the demo publisher key in $keys"
fi
mkdir -p "$build/app"
cp "$keys/publisher.pub" "$build/app/publisher.pub"
