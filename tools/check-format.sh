#!/usr/bin/env bash
# Fails when any C++ source of the project differs from its clang-format 14 layout, and fails
# as loudly when the check cannot run: without clang-format 14, without git (which names the
# sources: those it tracks and the new ones it does not ignore) or outside a git work tree.
# bash tools/setup.sh --tests installs both tools.
set -euo pipefail
cd "$(dirname "$0")/.."
cannot() {
    echo "check-format.sh: cannot check the layout: $*" >&2
    exit 2
}

# Another major version of clang-format lays some constructs out differently.
fmt=$(command -v clang-format-14) || fmt=$(command -v clang-format) ||
    cannot "clang-format-14 is missing (bash tools/setup.sh --tests)"
"$fmt" --version | grep -q 'version 14\.' ||
    cannot "$fmt is not clang-format 14: $("$fmt" --version)"
command -v git >/dev/null || cannot "git is missing (bash tools/setup.sh --tests)"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    cannot "$PWD is not a git work tree, so no list of its sources"

listed=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp') ||
    cannot "git cannot list the sources"
mapfile -t files <<<"$listed"
[ -n "$listed" ] || cannot "git lists no C++ sources"
"$fmt" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files checked"
