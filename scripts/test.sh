#!/usr/bin/env bash
# Builds Qeltasks and runs every test. The Qt-free core is built and tested a second time under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# The one-way layer order is checked before anything is built.
/usr/bin/python3 scripts/check_layers.py

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_WARNINGS_AS_ERRORS=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_WARNINGS_AS_ERRORS=ON \
  -DQEL_SANITIZE=ON -DQEL_BUILD_BENCH=OFF -DQEL_BUILD_GUI=OFF
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -L core

# Every fuzz target runs briefly from its seeds in a clang build of its own (also runs alone).
scripts/fuzz-briefly.sh
