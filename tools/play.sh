#!/usr/bin/env bash
# Sets up, builds and launches the game in a desktop window.
# Extra arguments go to the executable (e.g. --window 1280x720, --data-dir DIR).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/setup.sh
if [ -x tools/assets/generate.sh ]; then
  bash tools/assets/generate.sh "$root/assets"
fi
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target tuppo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display found; set DISPLAY (or run under xvfb-run) to see the window" >&2
fi
exec build/release/desktop/tuppo --assets "$root/assets" "$@"
