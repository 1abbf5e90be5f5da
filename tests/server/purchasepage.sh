#!/usr/bin/env bash
# Runs the browser test of the purchase page with the puppeteer-core that
# scripts/setup-deps.sh keeps in the dependency cache. Missing pieces fail the test.
set -euo pipefail
cache=${RAVSAL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravsal-deps}
modules="$cache/puppeteer/node_modules"
[ -d "$modules/puppeteer-core" ] || { echo "FAIL: puppeteer-core is missing from $modules; run scripts/setup-deps.sh"; exit 1; }
[ -x /usr/bin/chromium ] || { echo "FAIL: /usr/bin/chromium is missing; run scripts/setup-deps.sh"; exit 1; }
NODE_PATH="$modules" exec node "$(dirname "$0")/purchasepage.cjs" "$@"
