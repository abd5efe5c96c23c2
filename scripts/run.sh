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
"$cli" demo "$demo" --tasks 300
"$cli" info "$demo"

# The program keeps its settings and layout files in build/release/app/Dsk/.
app=build/release/app/qeltasks
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop here: the program runs under a virtual X server, long enough to take a picture of its
  # main window on the demo database.
  shot="$(pwd)/build/release/demo/main-window.png"
  rm -f "$shot"
  xvfb-run -a -s "-screen 0 1440x900x24" "$app" "$demo" --screenshot "$shot"
  if [ ! -s "$shot" ]; then
    echo "Qeltasks ran under a virtual X server, but no screenshot was written." >&2
    exit 1
  fi
  echo
  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so Qeltasks ran under a"
  echo "virtual X server and took a picture of its main window on the demo database:"
  echo "  $shot"
  echo "To work in the program, run this command again on a desktop session, or open the database"
  echo "there with:"
  echo "  $(pwd)/$app $(pwd)/$demo"
  exit 0
fi
exec "$app" "$demo"
