#!/usr/bin/env bash
# The whole test suite: set-up, assets, release tests, sanitizer tests (ASan, TSan), the browser
# build and its walk, short fuzz runs. Each phase's time is in the summary.
#   FUZZ_SECONDS  seconds per fuzz target (default: the fuzz budget shared out, 20 to 60)
#   FUZZ_BUDGET   wall-clock seconds for all the fuzz runs together (default 180): the targets
#                 run one per core (as memory allows), each for budget x parallel / targets s
#   JOBS          parallel build and test jobs (default: all cores)
#   WEB_TESTS     0 skips the browser build and its walk in Chromium (default 1)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}

# Phase times: "== name" starts one; the summary lists them.
phase_names=()
phase_starts=()
phase() {
  echo "== $*"
  phase_names+=("$*")
  phase_starts+=("$SECONDS")
}

# Every folder's build targets but the benchmarks' (no phase runs them; bench/run-all.sh
# builds them): what the tests of a configured preset need.
test_targets() {
  ninja -C "build/$1" -t targets all | sed -n -E 's#^([^:]+/all): phony$#\1#p' | grep -v -E '^bench(/|$)' || true
}
build_tests() {
  local targets
  mapfile -t targets < <(test_targets "$1")
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build --preset "$1" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build --preset "$1" -j "$jobs"
  fi
}

phase "setup"
bash tools/setup.sh

if [ -x tools/assets/generate.sh ]; then
  phase "assets"
  bash tools/assets/generate.sh "$root/assets"
fi

status=0
passed=0
failed=0
# Adds a CTest log's closing line ("100% tests passed, 0 tests failed out of 500") to the counts;
# a log without one (the run broke off) is a failure.
count_ctest() {
  local summary total bad
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1)
  if [ -n "$summary" ]; then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  else
    status=1
  fi
}
# ASan leaves out the `pixels` cases (screenshot checks under headless GL: software rasterising
# is nearly all their time, and every line of ours they run, other ASan cases run too) and the
# `script` ones (Python and javac checks, the same run twice). The release run has them all.
for preset in release asan; do
  phase "$preset: configure and build"
  cmake --preset "$preset" >/dev/null
  build_tests "$preset"
  phase "$preset: tests"
  log="build/$preset/ctest.log"
  filter=()
  [ "$preset" = asan ] && filter=(-LE '^(pixels|script)$')
  if ! ctest --preset "$preset" -j "$jobs" --timeout 600 "${filter[@]}" 2>&1 | tee "$log"; then
    status=1
  fi
  count_ctest "$log"
done

# ThreadSanitizer: only the suites whose code runs on more than one thread
# (file access, the main-thread queue, async textures and the loading scene,
# HTTP, banners, the icon downloader and the server pictures' reducer, host call-ins, audio),
# so that the step stays short on a small CI machine.
tsan_targets=(eng_base_tests eng_core_tests eng_render_tests eng_network_tests eng_audio_tests
  tuppo_game_app_tests tuppo_game_more_tests tuppo_game_platform_tests)
tsan_tests='^(FileUtilsTest|UserDefaultDurability|UserDefaultTest|UserDefaultRecoveryTest|DirectorTest|NullRenderTest\.Async|LoadingTest|LoadingLaunchTest|HttpClientTest|HttpsClientTest|BannerTest|DownloaderTest|BoardTest|HostBridgeTest|AudioRecording|SdlAudio)\.|^HostileAnswersTest\.(TheIconCache|TheOldestCached|HugeBanners|DeepAnswers)'
phase "tsan: configure and build the threaded suites"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target "${tsan_targets[@]}"
phase "tsan: tests"
log="build/tsan/ctest.log"
if ! ctest --preset tsan -j "$jobs" --timeout 600 -R "$tsan_tests" 2>&1 | tee "$log"; then
  status=1
fi
count_ctest "$log"

# The browser build, played in headless Chromium: one count per check of the walk.
if [ "${WEB_TESTS:-1}" != 0 ]; then
  phase "web: configure and build"
  web_log="build/web-walk.log"
  if cmake --preset web >/dev/null && cmake --build --preset web -j "$jobs"; then
    phase "web: the browser walk"
    if node tests/web/walk.mjs build/web/web/site build/web/web/shots 2>&1 | tee "$web_log"; then :; else status=1; fi
    ok=$(grep -c '^ok ' "$web_log" || true)
    bad=$(grep -c '^FAIL ' "$web_log" || true)
    grep -q '^browser walk: ' "$web_log" || bad=$((bad + 1))  # the walk itself broke off
    passed=$((passed + ok))
    failed=$((failed + bad))
    [ "$bad" -eq 0 ] || status=1
  else
    echo "web: the browser build failed"
    status=1
    failed=$((failed + 1))
  fi
fi

# Fuzzing: the targets run side by side, one per core, fewer when memory is short (each may
# grow to its 2 GB limit); each gets an equal share of the budget, so the phase's wall time
# stays near FUZZ_BUDGET on any machine.
fuzz_targets=()
for src in tests/fuzz/fuzz_*.cpp; do
  [ -f "$src" ] && fuzz_targets+=("$(basename "$src" .cpp)")
done
parallel=$(nproc)
mem_kb=$(sed -n -E 's/^MemAvailable: +([0-9]+) kB$/\1/p' /proc/meminfo 2>/dev/null || true)
if [ -n "$mem_kb" ]; then
  by_memory=$((mem_kb / (2 * 1024 * 1024)))
  [ "$by_memory" -lt "$parallel" ] && parallel=$by_memory
fi
[ "$parallel" -ge 1 ] || parallel=1
if [ -n "${FUZZ_SECONDS:-}" ]; then
  fuzz_seconds=$FUZZ_SECONDS
elif [ ${#fuzz_targets[@]} -gt 0 ]; then
  fuzz_seconds=$(( ${FUZZ_BUDGET:-180} * parallel / ${#fuzz_targets[@]} ))
  [ "$fuzz_seconds" -le 60 ] || fuzz_seconds=60
  [ "$fuzz_seconds" -ge 20 ] || fuzz_seconds=20
else
  fuzz_seconds=0
fi

if [ "$fuzz_seconds" -gt 0 ] && [ ${#fuzz_targets[@]} -gt 0 ]; then
  phase "fuzz: configure and build"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" --target "${fuzz_targets[@]}"
  phase "fuzz: ${#fuzz_targets[@]} targets, $parallel at a time, ${fuzz_seconds}s each"
  # Each target writes its own log.
  pids=(); names=()
  for name in "${fuzz_targets[@]}"; do
    target="build/fuzz/tests/fuzz/$name"
    [ -x "$target" ] || continue
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    # The JSON answers are up to 256 KB (lists) and more (advertisements): far
    # past libFuzzer's 4 KB default, and deep nesting only shows in long inputs.
    case "$name" in
      fuzz_more_json) args=(-max_len=400000 "${args[@]}") ;;
    esac
    echo "fuzz: $name for ${fuzz_seconds}s"
    "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="build/fuzz/$name-" "${args[@]}" >"build/fuzz/$name.log" 2>&1 &
    pids+=($!); names+=("$name")
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "fuzz: ${names[$i]} found a failure:"; tail -n 40 "build/fuzz/${names[$i]}.log"; status=1
      failed=$((failed + 1))
    else
      echo "fuzz: ${names[$i]}: no findings"
      passed=$((passed + 1))
    fi
  done
fi

phase "summary"
echo "phase times (wall clock):"
for i in "${!phase_names[@]}"; do
  [ "${phase_names[$i]}" = summary ] && continue
  printf '  %5ds  %s\n' $((phase_starts[i + 1] - phase_starts[i])) "${phase_names[$i]}"
done
printf '  %5ds  all\n' "$SECONDS"
echo "release, asan and tsan test cases, the browser walk's checks, and one line per fuzz target:"
echo "tests: $passed passed, $failed failed"
exit $status
