#!/usr/bin/env bash
# Sets up, builds and runs every test of the calculator headless. Nothing here is timed or
# random beyond fixed seeds; the timed fuzz run is tools/fuzz.sh, on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests' own tools (GoogleTest, clang, clang-format, git, the X server...) come on top of
# what building and running need.
bash tools/setup.sh --tests
# CI treats every compiler warning as an error; a user's build only shows them.
werror=OFF
[ "${CI:-}" = true ] && werror=ON
# The tests are asked for by name: a build folder that tools/run.sh set up has them off.
cmake -S . -B build -G Ninja -DTALLIMO_WERROR="$werror" -DTALLIMO_BUILD_TESTS=ON
cmake --build build -j"$(nproc)"
bash tools/check-format.sh
# No test may hang the gate: every one without a limit of its own gets two minutes.
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --timeout 120 -j"$(nproc)"
