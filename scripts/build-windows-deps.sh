#!/usr/bin/env bash
# Cross-builds the updater's libraries for 64-bit Windows with Debian's MinGW-w64
# from Debian's source packages: zlib, bzip2, liblzma (xz-utils), libarchive with
# only what its 7z reader and writer need, cJSON, libsodium (the release
# signatures) and GoogleTest. Static libraries
# go to $cache/mingw64 (the prefix the toolchain file cmake/mingw-w64.cmake reads).
# Each library is built once per source version (a stamp file per library).
# Also installs the cross compiler, wine64 and 7-Zip. Runs as root on Debian 12.
set -euo pipefail

cache=${RAVSAL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravsal-deps}
prefix="$cache/mingw64"
stamps="$prefix/.stamps"
host=x86_64-w64-mingw32
jobs=${RAVSAL_JOBS:-2}

packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 dpkg-dev cmake ninja-build make pkg-config 7zip googletest
    autoconf automake libtool)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "windows deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The same source-package entry as the SQLCipher build uses.
src_list=/etc/apt/sources.list.d/ravsal-deb-src.sources
if [ ! -f "$src_list" ]; then
    uri=$(grep -hm1 -E '^URIs:.*debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}')
    uri=${uri:-http://deb.debian.org/debian}
    cat >"$src_list" <<SRC
Types: deb-src
URIs: $uri
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt-get update -qq
fi

# The thread model "posix" gives std::thread and std::mutex to GCC 12's libstdc++.
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export CFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$stamps"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Build output goes to a log that is shown only when a step fails.
log="$work/build.log"
trap 'echo "windows deps: a build step failed; the end of its output:" >&2; tail -n 40 "$log" >&2' ERR

# Versions of a source package, newest first (the index may name a version the
# archive no longer serves, so older ones are tried too).
source_versions() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version: /{print $2}' | sort -u -rV
}

# Sets `srcdir` to the unpacked (and patched) source of package $1 and `version`
# to its version; returns 1 without work when a stamp says that version is built.
fetch_source() {
    local package=$1 v
    srcdir=
    version=
    for v in $(source_versions "$package"); do
        if [ -f "$stamps/$package=$v" ]; then
            return 1
        fi
        mkdir -p "$work/$package"
        if (cd "$work/$package" && apt-get source -qq --only-source "$package=$v" >/dev/null 2>&1); then
            srcdir=$(find "$work/$package" -mindepth 1 -maxdepth 1 -type d | head -n1)
            version=$v
            echo "windows deps: building $package $v"
            return 0
        fi
        rm -rf "${work:?}/$package"
    done
    echo "windows deps: no source package for $package" >&2
    exit 1
}

done_with() {
    rm -f "$stamps/$1="*
    touch "$stamps/$1=$2"
}

# Compiles C files into one static library.
archive_objects() {
    local library=$1
    shift
    local objects=()
    for source in "$@"; do
        "$CC" $CFLAGS $CPPFLAGS -w -c "$source" -o "${source%.c}.o"
        objects+=("${source%.c}.o")
    done
    rm -f "$prefix/lib/$library"
    "$AR" rcs "$prefix/lib/$library" "${objects[@]}"
}

if fetch_source zlib; then
    (cd "$srcdir" && archive_objects libz.a adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c \
        gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
    cp "$srcdir/zlib.h" "$srcdir/zconf.h" "$prefix/include/"
    done_with zlib "$version"
fi

if fetch_source bzip2; then
    (cd "$srcdir" && archive_objects libbz2.a blocksort.c huffman.c crctable.c randtable.c compress.c \
        decompress.c bzlib.c)
    cp "$srcdir/bzlib.h" "$prefix/include/"
    done_with bzip2 "$version"
fi

if fetch_source cjson; then
    # Static use: no dllexport/dllimport decoration, for the library and its users.
    (cd "$srcdir" && CPPFLAGS="$CPPFLAGS -DCJSON_HIDE_SYMBOLS" archive_objects libcjson.a cJSON.c)
    mkdir -p "$prefix/include/cjson"
    cp "$srcdir/cJSON.h" "$prefix/include/cjson/"
    cat >"$prefix/lib/pkgconfig/libcjson.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libcjson
Description: Ultralightweight JSON parser in ANSI C
Version: ${version%%-*}
Libs: -L\${libdir} -lcjson
Cflags: -I\${includedir} -I\${includedir}/cjson -DCJSON_HIDE_SYMBOLS
PC
    done_with cjson "$version"
fi

if fetch_source xz-utils; then
    (cd "$srcdir" && ./configure -q --host=$host --prefix="$prefix" --enable-static --disable-shared \
        --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
        --disable-scripts --disable-doc --disable-nls >>"$log" 2>&1 \
        && make -s -j"$jobs" -C src/liblzma >>"$log" 2>&1 && make -s -C src/liblzma install >>"$log" 2>&1)
    done_with xz-utils "$version"
fi

if fetch_source libarchive; then
    # Only the compressors a 7z package uses: deflate, bzip2, LZMA/LZMA2 (BCJ and BCJ2
    # are libarchive's own); no crypto, no XML, no character set library. Debian's
    # patches leave Makefile.am newer than Makefile.in: no automake run for that.
    # configure drops its own MinGW flags (a quoting slip), so they are given here.
    (cd "$srcdir" && ./configure -q --host=$host --prefix="$prefix" --enable-static --disable-shared \
        --disable-maintainer-mode --disable-dependency-tracking \
        --disable-bsdtar --disable-bsdcat --disable-bsdcpio --disable-bsdunzip --disable-acl --disable-xattr \
        --disable-posix-regex-lib --with-zlib --with-bz2lib --with-lzma --without-libb2 --without-iconv \
        --without-lz4 --without-zstd --without-lzo2 --without-cng --without-openssl --without-xml2 \
        --without-expat CPPFLAGS="$CPPFLAGS -DLZMA_API_STATIC -D__USE_MINGW_ANSI_STDIO -D__MINGW_USE_VC2005_COMPAT" \
        >>"$log" 2>&1 \
        && make -s -j"$jobs" libarchive.la >>"$log" 2>&1 \
        && make -s install-libLTLIBRARIES install-includeHEADERS install-pkgconfigDATA >>"$log" 2>&1)
    done_with libarchive "$version"
fi

if fetch_source libsodium; then
    # Static only; its users define SODIUM_STATIC (the updater's CMakeLists does).
    # The source package carries no configure script: autoreconf makes it.
    (cd "$srcdir" && autoreconf -fi >>"$log" 2>&1 && ./configure -q --host=$host --prefix="$prefix" --enable-static --disable-shared \
        --disable-dependency-tracking --disable-pie --disable-ssp >>"$log" 2>&1 \
        && make -s -j"$jobs" -C src >>"$log" 2>&1 && make -s -C src install >>"$log" 2>&1 \
        && make -s install-pkgconfigDATA >>"$log" 2>&1)
    done_with libsodium "$version"
fi

# GoogleTest: the source the googletest package installs, built like any CMake project.
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if [ ! -f "$stamps/googletest=$gtest_version" ]; then
    echo "windows deps: building googletest $gtest_version"
    here=$(cd "$(dirname "$0")/.." && pwd)
    cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DRAVSAL_MINGW_PREFIX="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >>"$log" 2>&1
    cmake --build "$work/googletest" -j "$jobs" >>"$log" 2>&1
    cmake --install "$work/googletest" >>"$log" 2>&1
    done_with googletest "$gtest_version"
fi

echo "windows deps: ready in $prefix"
