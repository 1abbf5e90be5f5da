#!/usr/bin/env bash
# Cross-builds Qt 5.15 for 64-bit Windows from Debian 12's own source packages with
# Debian's MinGW-w64 (posix threads, as the updater's libraries use): only the
# modules the reader uses, Qt Quick on its software renderer (no OpenGL), no
# tablet support and no Qt SQLite driver (the reader brings its SQLCipher one).
# The result goes to $cache/qt5-mingw64; each module is built once per source
# version (a stamp file per module), so a run that stopped goes on where it was.
# Takes hours on two cores: never part of the test command. Runs as root on Debian 12.
#   scripts/build-windows-qt.sh            (RAVSAL_JOBS sets the parallel jobs, default 2)
set -euo pipefail

cache=${RAVSAL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravsal-deps}
prefix="$cache/qt5-mingw64"
work="$cache/qt5-windows-build"
stamps="$prefix/.stamps"
jobs=${RAVSAL_JOBS:-2}
modules=(qtbase qtsvg qtdeclarative qtquickcontrols2 qtgraphicaleffects)

packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 dpkg-dev make perl python3)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "windows qt: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The sources of the Qt this machine runs (Debian 12), not of a newer release.
src_list=/etc/apt/sources.list.d/ravsal-deb-src-bookworm.sources
if [ ! -f "$src_list" ]; then
    uri=$(grep -hm1 -E '^URIs:.*debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}')
    cat >"$src_list" <<SRC
Types: deb-src
URIs: ${uri:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
fi

# Qt's win32-g++ names its tools by a prefix: one that reaches the posix-thread compilers,
# so that Qt and the reader share one C++ runtime.
cross="$work/cross-bin"
mkdir -p "$cross" "$stamps"
for t in gcc g++; do ln -sf "/usr/bin/x86_64-w64-mingw32-$t-posix" "$cross/x86_64-w64-mingw32-$t"; done
for t in ar ranlib strip windres objcopy nm ld dlltool; do
    ln -sf "/usr/bin/x86_64-w64-mingw32-$t" "$cross/x86_64-w64-mingw32-$t"
done

# The newest version of a source package of the Qt this machine runs (5.15.8 on Debian 12).
host_qt=$(dpkg-query -W -f='${Version}' libqt5core5a 2>/dev/null | sed 's/[+-].*//')
host_qt=${host_qt:-5.15.8}
bookworm_version() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version: /{print $2}' | grep -E "^$host_qt[+-]" \
        | sort -rV | head -n1
}

for module in "${modules[@]}"; do
    package="$module-opensource-src"
    [ "$module" = qtgraphicaleffects ] && package=qtgraphicaleffects-opensource-src
    version=$(bookworm_version "$package")
    [ -n "$version" ] || { echo "windows qt: no Debian 12 source of $package" >&2; exit 1; }
    if [ -f "$stamps/$module=$version" ]; then
        continue
    fi
    src="$work/src/$module"
    if [ ! -f "$src/.fetched-$version" ]; then
        rm -rf "$src" && mkdir -p "$src"
        (cd "$src" && apt-get source -qq --only-source "$package=$version" >/dev/null 2>&1)
        touch "$src/.fetched-$version"
    fi
    top=$(find "$src" -mindepth 1 -maxdepth 1 -type d | head -n1)
    build="$work/build/$module"
    mkdir -p "$build"
    log="$work/$module.log"
    echo "windows qt: building $module $version (log: $log)"
    if [ "$module" = qtbase ]; then
        if [ ! -f "$build/Makefile" ]; then
            (cd "$build" && "$top/configure" -xplatform win32-g++ -device-option "CROSS_COMPILE=$cross/x86_64-w64-mingw32-" \
                -prefix "$prefix" -opensource -confirm-license -release -shared -nomake examples -nomake tests \
                -no-opengl -no-dbus -no-icu -no-feature-tabletevent -no-sql-sqlite -no-sql-odbc -no-sql-psql \
                -no-sql-mysql -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
                -no-openssl -schannel) >"$log" 2>&1
        fi
    else
        (cd "$build" && "$prefix/bin/qmake" "$top") >"$log" 2>&1
    fi
    (cd "$build" && nice -n 19 make -j"$jobs" && make install) >>"$log" 2>&1 \
        || { echo "windows qt: $module failed; the end of $log:" >&2; tail -n 40 "$log" >&2; exit 1; }
    touch "$stamps/$module=$version"
done
echo "windows qt: $prefix"
