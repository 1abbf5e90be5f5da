#!/usr/bin/env bash
# Builds the updater's libFuzzer targets with clang and runs each for SECONDS
# (default 600), printing how many inputs each ran. Not part of the test run.
#   scripts/fuzz-updater.sh [SECONDS [TARGETS]]     TARGETS: some of "patch rules extract"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
targets=${2:-patch rules extract}
build=${RAVSAL_FUZZ_BUILD_DIR:-$root/build-fuzz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRAVSAL_FUZZ=ON >/dev/null
cmake --build "$build" --target updater_fuzz_patch updater_fuzz_rules updater_fuzz_extract -j "$(nproc)"

# Seeds: real packages in several 7z variants, rule files and a manifest.
mkdir -p "$work/extract" "$work/rules" "$work/patch" "$work/pkg/sub"
printf '[{"name": "sub", "oper": 4}, {"name": "sub/a.txt", "oper": 1}]\n' >"$work/pkg/update.rule"
printf 'payload\n' >"$work/pkg/sub/a.txt"
head -c 3000 /dev/urandom >"$work/pkg/b.bin"
for variant in "-ms=on" "-ms=off" "-mx=0" "-m0=lzma2" "-m0=bzip2" "-m0=deflate" "-m0=ppmd"; do
    (cd "$work" && 7zz a -t7z -bso0 -bsp0 "$variant" "extract/seed$variant.7z" pkg)
done
cp "$work/pkg/update.rule" "$work/rules/rule.json"
printf '{"format": 1, "files": [{"name": "a", "sha256": "%s", "old_sha256": "%s"}]}\n' \
    "$(printf a | sha256sum | cut -c1-64)" "$(printf b | sha256sum | cut -c1-64)" >"$work/rules/manifest.json"

# vadrixupdate caps its memory at 2 GiB, so a larger request fails like a refused
# malloc; the fuzzers see the same (ASan returns null instead of reporting it).
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=2048
for target in $targets; do
    echo "== updater_fuzz_$target for $seconds s"
    "$build/tests/updater/fuzz/updater_fuzz_$target" "$work/$target" -max_total_time="$seconds" \
        -max_len=65536 -rss_limit_mb=3072 -malloc_limit_mb=1048576 -print_final_stats=1 2>"$work/$target.log" || {
        grep -v "^    #[0-9]* 0x.* in fuzzer::" "$work/$target.log" | head -60
        exit 1
    }
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:" "$work/$target.log" | tail -3
done
