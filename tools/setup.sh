#!/usr/bin/env bash
# Installs what building, running and testing need on a fresh Debian 12 machine.
# Idempotent: packages already present are not fetched again.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

want=()
for list in "$here"/deps/*.apt; do
  [ -f "$list" ] || continue
  while read -r pkg _; do
    case "$pkg" in ''|'#'*) continue ;; esac
    want+=("$pkg")
  done <"$list"
done

missing=()
for pkg in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node.js and npm: any install will do (some machines carry a newer one than
# Debian's, which already brings npm, and the two packages conflict).
if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing nodejs and npm"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi

# npm packages of the asset generator (artwork sources).
if [ -f "$here/assets/package.json" ]; then
  if [ ! -d "$here/assets/node_modules" ] || [ "$here/assets/package-lock.json" -nt "$here/assets/node_modules" ]; then
    echo "setup: installing npm packages for the asset generator"
    (cd "$here/assets" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$here/assets/node_modules"
  fi
fi

# The browser build: puppeteer-core drives the system's Chromium (it downloads
# no browser), and the C libraries are built for Emscripten once per machine.
if [ -f "$here/../tests/web/package.json" ]; then
  web="$here/../tests/web"
  if [ ! -d "$web/node_modules" ] || [ "$web/package-lock.json" -nt "$web/node_modules" ]; then
    echo "setup: installing npm packages for the browser test"
    (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    touch "$web/node_modules"
  fi
fi
if command -v emcc >/dev/null 2>&1 && [ -f "$here/web/deps.sh" ]; then
  bash "$here/web/deps.sh" >/dev/null
fi
