#!/usr/bin/env bash
# Starts a private PostgreSQL 15 in a temporary folder, runs the server's test suites
# against it (each test on a database of its own), then two ravsal-server instances on
# one database behind nginx, once for the server's cluster test and once for readers
# syncing one account (tests/network/tst_accountsync). Usage: postgres.sh TEST-BINARY-FOLDER
set -euo pipefail
tests=$1
bin=/usr/lib/postgresql/15/bin
[ -x "$bin/postgres" ] || { echo "FAIL: PostgreSQL 15 is missing; run scripts/setup-deps.sh"; exit 1; }
command -v nginx >/dev/null || { echo "FAIL: nginx is missing; run scripts/setup-deps.sh"; exit 1; }

work=$(mktemp -d /tmp/ravsal-postgres-XXXXXX)
chmod 755 "$work"
data="$work/pg"
mkdir "$data"
as_owner=()
if [ "$(id -u)" = 0 ]; then
    # PostgreSQL refuses to run as root.
    chown postgres:postgres "$data"
    as_owner=(runuser -u postgres --)
fi

# A free port: one that nothing answers on.
port=0
for _ in $(seq 1 50); do
    candidate=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ "$port" != 0 ] || { echo "FAIL: no free port"; exit 1; }

"${as_owner[@]}" "$bin/initdb" -D "$data" -A trust -U postgres >/dev/null
"${as_owner[@]}" "$bin/postgres" -D "$data" -k "$data" -p "$port" -c listen_addresses=127.0.0.1 \
    -c fsync=off -c max_connections=200 >"$work/postgres.log" 2>&1 &
postgres_pid=$!
cleanup() {
    # runuser does not pass signals on: stop the server by the pid it wrote (fast shutdown).
    if [ -f "$data/postmaster.pid" ]; then kill -INT "$(head -1 "$data/postmaster.pid")" 2>/dev/null || true; fi
    wait "$postgres_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" && break
    sleep 0.1
done
"$bin/pg_isready" -q -h 127.0.0.1 -p "$port" || { echo "FAIL: PostgreSQL did not start"; cat "$work/postgres.log"; exit 1; }

export RAVSAL_TEST_DATABASE="postgresql://postgres@127.0.0.1:$port/postgres"
status=0
for suite in account catalogue social badinput sync security cluster; do
    "$tests/server_${suite}_tests" || { echo "FAIL: server_${suite}_tests on PostgreSQL"; status=1; }
done
# Readers syncing one account through two instances behind nginx on this database.
sync_readers="$tests/../network/tst_accountsync"
[ -x "$sync_readers" ] || { echo "FAIL: $sync_readers is not built"; exit 1; }
QT_QPA_PLATFORM=offscreen "$sync_readers" || { echo "FAIL: tst_accountsync on PostgreSQL behind nginx"; status=1; }
exit $status
