#!/usr/bin/env bash
# Sets up, builds and runs every test of the calculator headless. Nothing here is timed or
# random beyond fixed seeds; the timed fuzz run is tools/fuzz.sh, on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --tests
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"
bash tools/check-format.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
