#!/usr/bin/env bash
# Builds the data file format's fuzz target with clang in build-fuzz and runs it for a while
# over its committed corpus; exits non-zero when reading or writing the format crashes or
# breaks a check. The test suite replays the corpus itself; this script looks for new inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
cc=$(command -v clang-14 || command -v clang)
cxx=$(command -v clang++-14 || command -v clang++)
CC="$cc" CXX="$cxx" cmake -S . -B build-fuzz -G Ninja -DTALLIMO_FUZZ=ON \
    -DTALLIMO_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake --build build-fuzz --target fuzz_load
# New inputs go to a scratch folder, so the committed corpus stays as it is; a crashing input
# is written to build-fuzz/.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build-fuzz/bin/fuzz_load -max_total_time="${FUZZ_SECONDS:-25}" -max_len=8192 -timeout=10 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/ "$scratch" tests/fuzz/corpus
