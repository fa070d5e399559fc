#!/usr/bin/env bash
# The whole test suite: set-up, assets, release tests, sanitizer tests (ASan, TSan), short fuzz runs.
#   FUZZ_SECONDS  seconds per fuzz target (default 60, 30 on a machine of fewer than 8 cores,
#                 where the targets run one or two at a time; 0 skips fuzzing)
#   JOBS          parallel build jobs (default: all cores)
#   WEB_TESTS     0 skips the browser build and its walk in Chromium (default 1)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}
if [ "$(nproc)" -ge 8 ]; then fuzz_seconds=${FUZZ_SECONDS:-60}; else fuzz_seconds=${FUZZ_SECONDS:-30}; fi

bash tools/setup.sh

if [ -x tools/assets/generate.sh ]; then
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
for preset in release asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  log="build/$preset/ctest.log"
  if ! ctest --preset "$preset" -j "$jobs" --timeout 600 2>&1 | tee "$log"; then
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
echo "== tsan: configure and build the threaded suites"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target "${tsan_targets[@]}"
echo "== tsan: tests"
log="build/tsan/ctest.log"
if ! ctest --preset tsan -j "$jobs" --timeout 600 -R "$tsan_tests" 2>&1 | tee "$log"; then
  status=1
fi
count_ctest "$log"

# The browser build, played in headless Chromium: one count per check of the walk.
if [ "${WEB_TESTS:-1}" != 0 ]; then
  echo "== web: configure and build"
  web_log="build/web-walk.log"
  if cmake --preset web >/dev/null && cmake --build --preset web -j "$jobs"; then
    echo "== web: the browser walk"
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

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzz: configure and build"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  # Targets run side by side, a few at a time; each writes its own log.
  parallel=$(( $(nproc) / 2 )); [ "$parallel" -ge 1 ] || parallel=1
  pids=(); names=()
  for target in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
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
    echo "== fuzz: $name for ${fuzz_seconds}s"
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

echo "== summary: release, asan and tsan test cases, the browser walk's checks, and one line per fuzz target"
echo "tests: $passed passed, $failed failed"
exit $status
