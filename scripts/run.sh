#!/usr/bin/env bash
# Builds Qeltasks and runs it on its bundled demo database.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target qeltasks-cli

cli=build/release/cli/qeltasks-cli
demo=build/release/demo/demo.qeldb
mkdir -p "$(dirname "$demo")"
now="$(date '+%Y-%m-%d %H:%M')"
"$cli" --now "$now" demo "$demo" --tasks 300
"$cli" info "$demo"
echo "Tasks due this week:"
"$cli" --now "$now" list "$demo" --preset "Due this week"
