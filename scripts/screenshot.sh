#!/usr/bin/env bash
# Takes the documentation's screenshot of the main window on the demo database, under a virtual X
# server: docs/screenshots/main-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target qeltasks-cli qeltasks

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/release/cli/qeltasks-cli demo "$work/demo.qeldb" --tasks 300 >/dev/null
mkdir -p docs/screenshots
# A private application folder, so that the user's settings and layout stay out of the picture.
QEL_APP_DIR="$work/app" xvfb-run -a -s "-screen 0 1440x900x24" \
  build/release/app/qeltasks "$work/demo.qeldb" --screenshot docs/screenshots/main-window.png
echo "docs/screenshots/main-window.png"
