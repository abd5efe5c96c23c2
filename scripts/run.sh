#!/usr/bin/env bash
# Builds Qeltasks and runs it on its sample data.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)" --target qeltasks-cli

sample=build/release/sample
mkdir -p "$sample"
build/release/cli/qeltasks-cli sample-rules "$sample/Recurrence.dsk"
build/release/cli/qeltasks-cli rules "$sample/Recurrence.dsk"
