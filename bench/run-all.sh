#!/usr/bin/env bash
# Every benchmark of one release build, one after another, for the performance report
# (bench/README.md). Results: build/bench-results/<area>.json and .txt, the machine and its load
# in machine.txt, and the autoplay bot's per-page memory table in autoplay.txt.
#   BENCH_REPETITIONS   repetitions per benchmark (default 3)
#   BENCH_WHOLE_LEVELS  1 also runs the word-shooting game's whole-level runs (~1.5 min a level)
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${BENCH_REPETITIONS:-3}
out=build/bench-results
mkdir -p "$out"

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "cores: $(nproc)"
    grep -m1 'model name' /proc/cpuinfo || true
    grep -m1 MemTotal /proc/meminfo || true
    echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
} >"$out/machine.txt"

for exe in build/release/bench/bench_*; do
    area=$(basename "$exe")
    area=${area#bench_}
    filter=()
    if [ "$area" = flygame ] && [ "${BENCH_WHOLE_LEVELS:-0}" != 1 ]; then
        filter=(--benchmark_filter=-WholeLevel)
    fi
    echo "== $area (load $(cut -d' ' -f1 /proc/loadavg))"
    "$exe" "${filter[@]}" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$area.json" --benchmark_out_format=json | tee "$out/$area.txt"
done

if [ -x build/release/tests/e2e/autoplay/tuppo_autoplay_tests ]; then
    echo "== autoplay (per-page textures and memory)"
    build/release/tests/e2e/autoplay/tuppo_autoplay_tests --gtest_filter='AutoplayTest.*' --gtest_brief=1 >"$out/autoplay.txt" 2>&1 || true
    grep -E '^  [a-z0-9-]+ +[A-Za-z]+ +[0-9]+ textures' "$out/autoplay.txt" || true
fi

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/machine.txt"
cat "$out/machine.txt"
