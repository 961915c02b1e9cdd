#!/usr/bin/env bash
# Sets up, builds and runs every test of the calculator headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --tests
cmake -S . -B build -G Ninja
cmake --build build
bash tools/check-format.sh
if [ -f tools/fuzz.sh ]; then bash tools/fuzz.sh; fi
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
