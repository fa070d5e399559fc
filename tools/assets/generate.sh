#!/usr/bin/env bash
# Builds the asset folder: bash tools/assets/generate.sh <out-dir> [--force]
# Skips the work when nothing the generator reads has changed since the last run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ ! -d "$here/node_modules/@twemoji/svg" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec /usr/bin/python3 "$here/generate.py" "$@"
