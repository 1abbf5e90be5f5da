#!/usr/bin/env bash
# Self-update from end to end, as a user meets it: the 1.0.1 program and its
# updater installed in a temporary installation folder, a 1.0.2 release made by
# ravsal-package and published with "ravsal-server add-release" on a local
# server. The 1.0.1 program starts offscreen, checks, downloads, verifies, hands
# over to vadrixupdate and quits; the updater applies the package and starts the
# program again, which must say 1.0.2 and still talk to the local server, named
# only in the settings (the updater starts it without arguments). The publisher's
# key pair is made here with "ravsal-package keygen"; the installations carry its
# public half. Then the same with a tampered package on the server, and with a
# newer release signed by another key (as a server with a leaked TLS key could
# offer): the installation must stay exactly as it was.
#
# Usage: scripts/update-end-to-end.sh [BUILD-DIR]   (default: build-e2e beside the checkout's build)
#   RAVSAL_E2E_KEEP=1 keeps the temporary folder for a look afterwards.
# Prints the package sizes and the time from the click to the relaunched window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${RAVSAL_BUILD_DIR:-$root/build}}

if [ -z "${RAVSAL_E2E_NO_BUILD:-}" ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build" -j 2 --target ravsal ravsal-next vadrixupdate ravsal-package ravsal-server ravsal-book
fi
ravsal="$build/app/ravsal"
ravsal_next="$build/app/ravsal-next"
updater="$build/updater/vadrixupdate"
package_tool="$build/tools/ravsal-package/ravsal-package"
server_tool="$build/server/ravsal-server"
book_tool="$build/tools/ravsal-book/ravsal-book"
for tool in "$ravsal" "$ravsal_next" "$updater" "$package_tool" "$server_tool" "$book_tool"; do
    [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ravsal-update-e2e.XXXXXX")
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    # A program that outlived its run (started by the updater) is ours to end.
    for exe in /proc/[0-9]*/exe; do
        target=$(readlink "$exe" 2>/dev/null || true)
        case "$target" in "$work"/*) pid=${exe#/proc/}; kill "${pid%/exe}" 2>/dev/null || true ;; esac
    done
    if [ -z "${RAVSAL_E2E_KEEP:-}" ]; then rm -rf "$work"; else echo "kept: $work"; fi
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- The publisher's key pair; the secret half never goes near an installation.
mkdir -p "$work/keys"
"$package_tool" keygen "$work/keys/publisher.key" "$work/keys/publisher.pub" >/dev/null
[ "$(stat -c %a "$work/keys/publisher.key")" = 600 ] || fail "the secret key file is readable by others"

# --- Two installations as a user would have them: stripped programs, the updater
# and the publisher's public key beside them.
stage() { # FOLDER PROGRAM
    mkdir -p "$1/docs"
    strip -o "$1/ravsal" "$2"
    cp "$updater" "$1/vadrixupdate"
    cp "$work/keys/publisher.pub" "$1/publisher.pub"
    printf 'Ravsal\n' >"$1/docs/readme.txt"
}
stage "$work/release-1.0.1" "$ravsal"
stage "$work/release-1.0.2" "$ravsal_next"
printf '1.0.2: the update panel at the foot of the navigation column.\n' >"$work/release-1.0.2/docs/changes.txt"

# --- The release: deltas where they pay, whole files where not. The updater
# expects the package's top folder to be named like the file the program saves
# ("ravsal-<own>-<new>.rvq"), so the publisher makes it under that name.
package="$work/ravsal-1.0.1-1.0.2.rvq"
sign=(--sign-key "$work/keys/publisher.key")
"$package_tool" package "${sign[@]}" --version 1.0.2 "$work/release-1.0.1" "$work/release-1.0.2" "$package"
mkdir -p "$work/nothing" "$work/whole"
"$package_tool" package "${sign[@]}" --version 1.0.2 "$work/nothing" "$work/release-1.0.2" \
    "$work/whole/ravsal-1.0.1-1.0.2.rvq" >/dev/null

# --- The publisher's server on loopback, the release published.
data="$work/server"
"$server_tool" init-demo --data "$data" >/dev/null
"$server_tool" add-release --data "$data" --version 100002 --package "$package"
# The file exists before the server starts: the loop below reads it at once.
: >"$work/server.out"
"$server_tool" serve --data "$data" --listen 127.0.0.1:0 >>"$work/server.out" 2>"$work/server.err" &
server_pid=$!
url=""
for ((i = 0; i < 200; i++)); do
    url=$(sed -n 's/^listening on \(https:[^ ]*\)$/\1/p' "$work/server.out")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || fail "server did not start: $(cat "$work/server.out" "$work/server.err")"

# --- The user's side: settings that point at the local server, written as
# scripts/run.sh writes them, offscreen.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
"$book_tool" use-server --server "$url" --ca-file "$data/tls/ca.crt" >/dev/null
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software

checksums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

# Runs the installed program in drill mode; waits for REPORT to hold WANTED.
run_program() { # INSTALL REPORT
    (cd "$1" && RAVSAL_UPDATE_DRILL="$2" ./ravsal >"$2.out" 2>&1) || echo "exit $?" >>"$2"
}
wait_for() { # REPORT WANTED SECONDS
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

echo "== update 1.0.1 -> 1.0.2"
install="$work/install"
cp -a "$work/release-1.0.1" "$install"
report="$work/report.txt"
run_program "$install" "$report"
grep -q 'update ready; clicking' "$report" || fail "no update was made ready: $(cat "$report")"
grep -q '^[0-9]* progress ' "$report" || fail "no download progress was shown"
wait_for "$report" 'version 1.0.2' 90 || fail "the program did not come back as 1.0.2: $(cat "$report")"
wait_for "$report" 'up to date' 30 || fail "the relaunched program did not finish its check"
grep -q 'about Жорий нашр: 1.0.2' "$report" || fail "the about text does not say 1.0.2"
grep -rq 'Ravsal 1.0.2 started' "$XDG_DATA_HOME/Vadrix/Ravsal/logs" || fail "the log does not say 1.0.2"
# Started by the updater without arguments, it still asks the local server its settings name.
grep -rqF "${url%/}/update/checks=100002" "$XDG_DATA_HOME/Vadrix/Ravsal/logs" \
    || fail "the relaunched program did not ask the local server"
# The release tree carries installed.version from the package tool, as the installation does.
diff <(checksums "$work/release-1.0.2") <(checksums "$install" | grep -v ' ./updates/' | grep -v '/vadrixupdate.txt$') \
    || fail "the installation does not match the 1.0.2 release"
[ "$(cat "$install/installed.version")" = 100002 ] || fail "the updater did not record the installed version"
click=$(sed -n 's/^\([0-9]*\) update ready; clicking$/\1/p' "$report")
window=$(awk '/ version 1.0.2$/ {v=1} v && / window up$/ {print $1; exit}' "$report")
echo "ok: relaunched as 1.0.2"

echo "== tampered package"
cp "$package" "$work/tampered.rvq"
printf 'X' | dd of="$work/tampered.rvq" bs=1 seek=$(($(stat -c %s "$work/tampered.rvq") / 2)) conv=notrunc 2>/dev/null
for served in "$data"/releases/*; do cp "$work/tampered.rvq" "$served"; done
install2="$work/install-tampered"
cp -a "$work/release-1.0.1" "$install2"
before=$(checksums "$install2")
report2="$work/report-tampered.txt"
run_program "$install2" "$report2"
grep -q 'update failed' "$report2" || fail "the tampered package was not refused: $(cat "$report2")"
sleep 2
grep -q 'version 1.0.2' "$report2" && fail "the tampered package was applied"
[ "$before" = "$(checksums "$install2")" ] || fail "the installation changed"
[ -z "$(ls -A "$install2/updates" 2>/dev/null)" ] || fail "the tampered package was kept"
echo "ok: tampered package refused, installation unchanged"

echo "== newer release signed by another key"
mkdir -p "$work/impostor"
"$package_tool" keygen "$work/impostor/other.key" "$work/impostor/other.pub" >/dev/null
stage "$work/release-1.0.3" "$ravsal_next"
"$package_tool" package --sign-key "$work/impostor/other.key" --version 1.0.3 "$work/release-1.0.1" \
    "$work/release-1.0.3" "$work/impostor/ravsal-1.0.1-1.0.3.rvq" >/dev/null
"$server_tool" add-release --data "$data" --version 100003 --package "$work/impostor/ravsal-1.0.1-1.0.3.rvq" >/dev/null
install3="$work/install-impostor"
cp -a "$work/release-1.0.1" "$install3"
before=$(checksums "$install3")
report3="$work/report-impostor.txt"
run_program "$install3" "$report3"
grep -q 'update failed' "$report3" || fail "the release signed by another key was not refused: $(cat "$report3")"
sleep 2
grep -q 'version 1.0.[23]' "$report3" && fail "the release signed by another key was applied"
[ "$before" = "$(checksums "$install3")" ] || fail "the installation changed"
[ -z "$(ls -A "$install3/updates" 2>/dev/null)" ] || fail "the release signed by another key was kept"
grep -rq "signature is not the publisher's" "$XDG_DATA_HOME/Vadrix/Ravsal/logs" \
    || fail "the log does not say why the release was refused"
echo "ok: release signed by another key refused, installation unchanged"

echo "== figures"
echo "package with deltas: $(stat -c %s "$package") bytes"
echo "package of whole files: $(stat -c %s "$work/whole/ravsal-1.0.1-1.0.2.rvq") bytes"
echo "click to relaunched window: $((window - click)) ms"
