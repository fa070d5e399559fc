#!/usr/bin/env bash
# Texture memory and resident memory on every page, in a real window (Xvfb, software GL), on
# both texture paths: the compressed copies (ASTC, where the GL takes them) and the PNGs alone
# (RGBA8, large opaque pictures RGB565; the executable's --png-textures). One visit
# (bench/memory/pages.txt) is played by each path, one after the other, in fresh processes
# with fresh data folders; each "memory" line of the visit gives one row.
# Results: build/bench-results/page-memory.md (a markdown table) and the two logs beside it.
#   TUPPO_EXE      the executable (default build/release/desktop/tuppo)
#   MEMORY_WINDOW  window size (default 1920x1080, the design size)
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=${TUPPO_EXE:-build/release/desktop/tuppo}
size=${MEMORY_WINDOW:-1920x1080}
out=build/bench-results
mkdir -p "$out"
command -v Xvfb >/dev/null || { echo "page-memory: Xvfb is missing (apt-get install xvfb)"; exit 1; }
[ -x "$exe" ] || { echo "page-memory: no executable at $exe (build the release preset)"; exit 1; }

display=:$((200 + RANDOM % 100))
Xvfb "$display" -screen 0 "${size}x24" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1

run() {  # label, extra arguments
    local label=$1; shift
    local data; data=$(mktemp -d)
    "$exe" --window "$size" --assets "$PWD/assets" --data-dir "$data" --script bench/memory/pages.txt "$@" \
        >"$out/page-memory-$label.log" 2>&1 || { echo "page-memory: the $label run failed (see $out/page-memory-$label.log)"; exit 1; }
    rm -rf "$data"
}

started=$(date -u '+%Y-%m-%d %H:%M:%S UTC')
run astc
run png --png-textures

# "memory home: 11 textures 3.2 MiB (ASTC copies); resident 171.6 MiB, peak 171.6 MiB"
rows() {
    sed -n 's/^memory \(.*\): \([0-9]*\) textures \([0-9.]*\) MiB ([^)]*); resident \([0-9.]*\) MiB, peak \([0-9.]*\) MiB$/\1|\2|\3|\4|\5/p' "$1"
}
paste -d'|' <(rows "$out/page-memory-astc.log") <(rows "$out/page-memory-png.log") >"$out/page-memory.rows"
[ -s "$out/page-memory.rows" ] || { echo "page-memory: no memory lines in the logs"; exit 1; }
{
    echo "Run $started, window $size (Xvfb), load $(cut -d' ' -f1-3 /proc/loadavg); $(grep -m1 '^GL: compressed textures' "$out/page-memory-astc.log" || echo 'GL: ?')"
    echo
    echo "| page | textures ASTC / PNG | ASTC MiB | resident (ASTC) | peak (ASTC) | PNG MiB | resident (PNG) | peak (PNG) |"
    echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
    awk -F'|' '{
        if ($1 != $6) { printf "page-memory: the two visits parted at %s / %s\n", $1, $6 > "/dev/stderr"; exit 1 }
        printf "| %s | %s / %s | %s | %s MiB | %s MiB | %s | %s MiB | %s MiB |\n", $1, $2, $7, $3, $4, $5, $8, $9, $10
    }' "$out/page-memory.rows"
} | tee "$out/page-memory.md"
