#!/usr/bin/env bash
# CPU a page costs in a real window (Xvfb, software GL), with and without on-demand drawing.
# Plays the real executable with the mouse (xdotool), the way a person does, and reads the
# process's CPU time from /proc: all threads (the game's and the GL rasteriser's) and the
# game's main thread alone. Results: build/bench-results/idle.txt.
#   IDLE_SECONDS   seconds measured per page (default 20)
#   TUPPO_EXE      the executable (default build/release/desktop/tuppo)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${IDLE_SECONDS:-20}
exe=${TUPPO_EXE:-build/release/desktop/tuppo}
out=build/bench-results
mkdir -p "$out"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "idle-cpu: $tool is missing (apt-get install xvfb xdotool)"; exit 1; }
done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
hz=$(getconf CLK_TCK)

# Design point (1920 x 1080, y up) -> window pixel of the 1280 x 720 window.
click() { xdotool mousemove "$(($1 * 2 / 3))" "$(((1080 - $2) * 2 / 3))" click 1; }
ticks() { awk '{print $14 + $15}' "$1"; }
measure() {  # name pid
    local all0 main0 all1 main1
    all0=$(ticks "/proc/$2/stat"); main0=$(ticks "/proc/$2/task/$2/stat")
    sleep "$seconds"
    all1=$(ticks "/proc/$2/stat"); main1=$(ticks "/proc/$2/task/$2/stat")
    awk -v n="$1" -v a=$((all1 - all0)) -v m=$((main1 - main0)) -v s="$seconds" -v hz="$hz" \
        'BEGIN { printf "  %-28s all threads %6.1f %%   main thread %5.1f %%  (of one core)\n", n, 100 * a / hz / s, 100 * m / hz / s }'
}

run() {  # label, extra arguments
    local label=$1; shift
    local data; data=$(mktemp -d)
    "$exe" --window 1280x720 --assets "$PWD/assets" --data-dir "$data" "$@" >"$out/idle-$label.log" 2>&1 &
    local pid=$!
    echo "$label:"
    sleep 12                      # intro and loading
    measure "home (animated)" $pid
    xdotool key Escape; sleep 2   # the exit question, waiting for an answer
    measure "exit question (waiting)" $pid
    xdotool key Escape; sleep 1   # Back closes it
    click 1814 987; sleep 4       # the parents' page; its scroll settles
    measure "parents' page (still)" $pid
    click 110 1020; sleep 3       # home again, then level 1 (preview cards, then waves)
    click 217 467; sleep 8
    measure "level 1 (animated)" $pid
    kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true
    rm -rf "$data"
}

{
    echo "date: $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), $seconds s a page"
    run on-demand
    run every-frame --fixed-step
} | tee "$out/idle.txt"
