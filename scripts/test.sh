#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then clang-tidy; then builds the
# sanitizer tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVSAL_BUILD_DIR:-$root/build}

"$root/scripts/setup-deps.sh"
# Warnings fail the build here: the compiler reviews every change.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVSAL_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ctest --output-on-failure --no-tests=error -j "$(nproc)"

# clang-tidy with the checks of .clang-tidy over every unit of ours in this build; any finding fails.
"$root/scripts/tidy.sh" "$build"

# --- The same tests of storage, network, server and updater under ASan and UBSan ---
# In its own build folder (RAVSAL_SANITIZE=ON), only the targets these tests need
# (the target sanitizer_tests), and only the tests labelled "sanitizers":
#   storage  tst_sqlcipherdriver tst_sqlmap tst_migration tst_dbmanager tst_dbbookmanager
#            tst_dbintromanager tst_hadithaddress tst_searchscope tst_accountsyncstore tst_databasefiles
#   network  tst_networkbasics tst_networklocal tst_publisher tst_coverimage tst_hostileserver
#            tst_syncexchange tst_accountsync
#   text     tst_safehtml tst_linkpolicy
#   server   server_logic_tests server_account_tests server_catalogue_tests server_social_tests server_sync_tests
#            server_badinput_tests server_program_tests server_route_tests server_connection_tests
#   updater  updater_logic_tests updater_archive_tests updater_process_tests
# The list lives in cmake/RavsalTest.cmake (RAVSAL_SANITIZER_TESTS). Left out: the tests that
# start PostgreSQL with nginx or chromium, the QML windows and the end-to-end update.
# Qt and SQLCipher are not instrumented; tests/sanitizers/lsan.supp names the leaks of
# third-party code that are not ours. Every report, also from a program a test starts
# (ravsal-server, ravsal-book, vadrixupdate), is written under sanitizer-logs and fails the run.
asan=${RAVSAL_SANITIZE_BUILD_DIR:-$build-asan}
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRAVSAL_SANITIZE=ON >/dev/null
cmake --build "$asan" -j "$(nproc)" --target sanitizer_tests
logs=$asan/sanitizer-logs
rm -rf "$logs" && mkdir -p "$logs"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
cd "$asan"
status=0
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    ctest -L sanitizers --output-on-failure --no-tests=error -j "$(nproc)" || status=$?
if compgen -G "$logs/*" >/dev/null; then
    for report in "$logs"/*; do
        echo "=== sanitizer report $report" >&2
        cat "$report" >&2
    done
    status=1
fi
exit "$status"
