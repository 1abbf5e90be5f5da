#!/usr/bin/env bash
# Builds the reader and the publisher's server, starts the server with the demo
# catalogue on a free loopback port and the reader pointed at it through its
# settings. The SMS codes and e-mails the server sends are printed here as they
# appear. The server stops when the reader exits (after an update, when the
# reader started again exits).
#   scripts/run.sh [reader arguments]
# The server's data (accounts, purchases, books) stays in
# ${XDG_STATE_HOME:-~/.local/state}/ravsal-server between runs; delete that
# folder to start over.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVSAL_BUILD_DIR:-$root/build}

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target ravsal ravsal-server ravsal-book ravsal-package
server="$build/server/ravsal-server"
# The reader takes only updates signed with the publisher key beside it: the demo's own.
"$root/scripts/demo-publisher-key.sh" "$build"
# The general introduction is read from the installation folder.
if [ ! -f "$build/app/muqaddima.db" ]; then
    "$build/tools/ravsal-book/ravsal-book" intro "$root/resources/demo/muqaddima.json" "$build/app/muqaddima.db"
fi

state=${XDG_STATE_HOME:-$HOME/.local/state}/ravsal-server
data="$state/data"
mkdir -p "$state"
if [ ! -f "$data/tls/ca.crt" ]; then
    echo "Making the demo catalogue in $data (once; this takes a minute) ..."
    rm -rf "$data"
    "$server" init-demo --data "$data"
fi

log="$state/serve.log"
server_pid=
outbox_pid=
stop() {
    [ -n "$outbox_pid" ] && kill "$outbox_pid" 2>/dev/null || true
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap stop EXIT
trap 'exit 130' INT TERM

"$server" serve --data "$data" --listen 127.0.0.1:0 >"$log" 2>&1 &
server_pid=$!
url=
for _ in $(seq 1 100); do
    url=$(sed -n 's/^listening on \(https:\/\/[^ ]*\/\).*/\1/p' "$log" | head -n 1)
    [ -n "$url" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$url" ]; then
    echo "The server did not start:" >&2
    cat "$log" >&2
    exit 1
fi
echo "Publisher server at $url (log: $log)"
echo "Register in the reader with a phone number: the SMS code shows up here."

# The outbox: every message the server sent, printed once.
(
    shown=$("$server" outbox --data "$data" 2>/dev/null | wc -l)
    while sleep 1; do
        all=$("$server" outbox --data "$data" 2>/dev/null) || continue
        count=$(printf '%s\n' "$all" | sed '/^$/d' | wc -l)
        if [ "$count" -gt "$shown" ]; then
            printf '%s\n' "$all" | sed '/^$/d' | tail -n $((count - shown)) |
                while IFS=$'\t' read -r to text; do echo ">>> message to $to: $text"; done
            shown=$count
        fi
    done
) &
outbox_pid=$!

# The reader keeps the server in its settings, so that every start talks to it,
# the one after an update too (the updater starts the reader without arguments);
# --server and --ca-file given to this script still override them.
"$build/tools/ravsal-book/ravsal-book" use-server --server "$url" --ca-file "$data/tls/ca.crt"

# The installation folder is the working directory: the intro database template
# "muqaddima.db" is looked for there.
cd "$build/app"
app=$(pwd -P)
# The updater, and the reader it starts again, run from the installation folder.
running_here() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        case "$(readlink "$exe" 2>/dev/null)" in
        "$app/ravsal" | "$app/vadrixupdate") return 0 ;;
        esac
    done
    return 1
}
status=0
./ravsal "$@" || status=$?
# The reader quits to be updated: the server stays while the update and the
# reader it starts again run.
while running_here; do sleep 1; done
exit "$status"
