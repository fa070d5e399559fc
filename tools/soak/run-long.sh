#!/usr/bin/env bash
# The long forms of the whole-game proof, in the ASan + UBSan build:
# a 30-minute (game time) monkey soak per seed and the kill tests with 100 kills each
# (the game process, and the desktop executable playing a generated script).
#   SEEDS          monkey seeds (default "1 2 3 20261223"), run side by side
#   SOAK_SECONDS   game seconds per soak (default 1800)
#   KILL_RUNS      kills per kill test (default 100)
#   BUILD          build directory (default build/asan, the asan preset's)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
build=${BUILD:-build/asan}
seeds=${SEEDS:-"1 2 3 20261223"}
seconds=${SOAK_SECONDS:-1800}
kills=${KILL_RUNS:-100}

if [ "$build" = build/asan ]; then
  cmake --preset asan >/dev/null
fi
cmake --build "$build" --target tuppo_soak_tests tuppo_kill_tests -j "$(nproc)"
logs="$build/soak-logs"
mkdir -p "$logs"
# As every test runs (tests/CMakeLists.txt): without intercept_tls_get_addr=0 GCC 12's leak
# checker can die at exit scanning a thread-local block of Mesa's.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1

pids=(); names=()
for seed in $seeds; do
  TUPPO_SOAK_SEED=$seed TUPPO_SOAK_SECONDS=$seconds \
    "$build/tests/e2e/soak/tuppo_soak_tests" >"$logs/soak-$seed.log" 2>&1 &
  pids+=($!); names+=("soak seed $seed")
done
TUPPO_KILL_RUNS=$kills TUPPO_EXE_KILL_RUNS=$kills "$build/tests/e2e/kill/tuppo_kill_tests" >"$logs/kill.log" 2>&1 &
pids+=($!); names+=("kill test")

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then echo "${names[$i]}: passed"; else echo "${names[$i]}: FAILED"; status=1; fi
done
for log in "$logs"/soak-*.log "$logs/kill.log"; do
  echo "== $log"
  grep -E "seed .*game time|textures:|resident|pages|error lines|kill test:|Failure|ERROR: |runtime error" "$log" || true
done
exit $status
