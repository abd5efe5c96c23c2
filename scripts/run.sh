#!/usr/bin/env bash
# Builds Qeltasks and opens its main window on a freshly made demo database.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target qeltasks-cli qeltasks

cli=build/release/cli/qeltasks-cli
demo=build/release/demo/demo.qeldb
mkdir -p "$(dirname "$demo")"
now="$(date '+%Y-%m-%d %H:%M')"
"$cli" --now "$now" demo "$demo" --tasks 300
"$cli" info "$demo"

# The program keeps its settings and layout files in build/release/app/Dsk/.
app=build/release/app/qeltasks
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the Qeltasks window cannot open." >&2
  echo "Run this on a desktop session, or under a virtual X server:" >&2
  echo "  xvfb-run -a $app $demo" >&2
  exit 1
fi
exec "$app" "$demo"
