#!/usr/bin/env bash
# Builds a static SQLCipher (OpenSSL crypto, FTS5 enabled) from Debian's source
# package into $1/sqlcipher. Debian 12's own libsqlcipher lacks FTS5.
set -euo pipefail

cache=$1
version=4.6.1
prefix="$cache/sqlcipher-$version"
stamp="$prefix/.built"
[ -f "$stamp" ] && exit 0

echo "setup: building SQLCipher $version with FTS5 into $prefix"
src_list=/etc/apt/sources.list.d/ravsal-deb-src.sources
if [ ! -f "$src_list" ]; then
    # The same archive the machine already uses, for source packages only.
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
srcver=$(apt-cache showsrc sqlcipher | awk -v v="Version: $version" 'index($0, v) == 1 {print $2; exit}')
[ -n "$srcver" ] || { echo "setup: no SQLCipher $version source package" >&2; exit 1; }
(cd "$work" && apt-get source -qq "sqlcipher=$srcver" >/dev/null 2>&1)
srcdir=$(find "$work" -maxdepth 1 -type d -name 'sqlcipher-*' | head -n1)
[ -n "$srcdir" ] || { echo "setup: SQLCipher source not found" >&2; exit 1; }

cd "$srcdir"
./configure --enable-tempstore=yes --disable-tcl --enable-fts5 \
    CFLAGS="-DSQLITE_HAS_CODEC -DSQLCIPHER_CRYPTO_OPENSSL" >/dev/null
make -s sqlite3.c >/dev/null

mkdir -p "$prefix/include" "$prefix/lib"
defs=(-DSQLITE_HAS_CODEC -DSQLCIPHER_CRYPTO_OPENSSL -DSQLITE_TEMP_STORE=2 -DSQLITE_ENABLE_FTS5
      -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_OMIT_LOAD_EXTENSION)
gcc -O2 -fPIC -w "${defs[@]}" -c sqlite3.c -o sqlite3.o
ar rcs "$prefix/lib/libsqlcipher.a" sqlite3.o
cp sqlite3.h "$prefix/include/sqlite3.h"
printf '%s\n' "${defs[@]}" >"$prefix/defines.txt"
touch "$stamp"
echo "setup: SQLCipher ready"
