#!/usr/bin/env bash
# Fails when any C++ source of the project differs from its clang-format layout.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')
[ ${#files[@]} -eq 0 ] && exit 0
"$fmt" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files checked"
