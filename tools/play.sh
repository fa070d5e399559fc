#!/usr/bin/env bash
# Sets up, builds and launches the game in a desktop window.
# Extra arguments go to the executable (e.g. --window 1280x720, --data-dir DIR).
#   --web [PORT]  builds the browser version instead and serves it on 127.0.0.1
#                 (default port 8080); open the printed address in a browser.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/setup.sh
if [ -x tools/assets/generate.sh ]; then
  bash tools/assets/generate.sh "$root/assets"
fi
if [ "${1:-}" = "--web" ]; then
  port=${2:-8080}
  cmake --preset web >/dev/null
  cmake --build --preset web -j "${JOBS:-$(nproc)}"
  echo "play: the game in a browser: open the address below (Ctrl+C stops the server)"
  exec python3 tools/web/serve.py build/web/web/site --port "$port"
fi

cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target tuppo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display found; set DISPLAY (or run under xvfb-run) to see the window" >&2
fi
exec build/release/desktop/tuppo --assets "$root/assets" "$@"
