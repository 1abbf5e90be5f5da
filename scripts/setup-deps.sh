#!/usr/bin/env bash
# Installs everything the build and the tests need: Debian packages, and SQLCipher
# with FTS5 built from Debian's source package into a cache outside the work tree.
# Idempotent: on a machine that already has everything it returns in seconds.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${RAVSAL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravsal-deps}

packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev tcl libssl-dev zlib1g-dev
    qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qtquickcontrols2-5-dev
    qttools5-dev qttools5-dev-tools libqt5sql5 libqt5svg5-dev
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2
    qml-module-qtquick-layouts qml-module-qtquick-templates2 qml-module-qtgraphicaleffects
    qml-module-qttest qml-module-qt-labs-settings qml-module-qtqml-models2
    libquazip1-qt5-dev libbz2-dev libcjson-dev libarchive-dev
    libgtest-dev libbenchmark-dev clang-tidy clang-tools
    libcpp-httplib-dev libboost-dev libsodium-dev libsqlite3-dev nlohmann-json3-dev
    hunspell-uz fonts-hosny-amiri fonts-sil-scheherazade
    xvfb xauth imagemagick xdotool 7zip bsdiff
    chromium nginx postgresql-15 libpq-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js with npm fetches the font packages; the machine may already carry its own build.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/build-sqlcipher.sh" "$cache"

# The server's browser test drives Debian's chromium with puppeteer-core from npm.
if [ ! -d "$cache/puppeteer/node_modules/puppeteer-core" ]; then
    mkdir -p "$cache/puppeteer"
    npm install --prefix "$cache/puppeteer" --no-audit --no-fund --silent puppeteer-core@22.15.0
fi
