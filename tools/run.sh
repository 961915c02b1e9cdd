#!/usr/bin/env bash
# Sets up, builds and starts the calculator: `bash tools/run.sh [OPTION...]`, the options being
# the program's own (tallimo --help). Only what building and running need is installed; the
# tests' tools come with tools/test.sh.
#
# The tape is kept where an installed calculator keeps it, $XDG_STATE_HOME/tallimo (by default
# ~/.local/state/tallimo), not beside the freshly built program, so that removing the build
# folder or cloning afresh never takes the tape with it. A --data-dir of the caller's, or
# TALLIMO_DATA_DIR, names another folder as with the program itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

# A build folder that tools/test.sh has set up keeps its tests (they need GoogleTest, which
# only the tests' set-up brings); a new one builds the program alone.
tests=OFF
if grep -qx 'TALLIMO_BUILD_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null &&
    dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q 'install ok installed'; then
    tests=ON
fi
cmake -S . -B build -G Ninja -DTALLIMO_BUILD_TESTS="$tests"
cmake --build build --target tallimo

# The caller's own choice of folder comes first: the program's options up to --eval (what
# follows it are lines to evaluate), then the environment.
chosen=0
for arg in "$@"; do
    case "$arg" in
        --eval) break ;;
        --data-dir | --data-dir=*) chosen=1 ;;
    esac
done
[ -n "${TALLIMO_DATA_DIR:-}" ] && chosen=1
if [ "$chosen" -eq 1 ]; then
    exec build/bin/tallimo "$@"
fi

# The folder of the installed program: an absolute XDG_STATE_HOME, or else the home folder's
# .local/state (the account's home when HOME is unset).
if [[ "${XDG_STATE_HOME:-}" == /* ]]; then
    state=$XDG_STATE_HOME/tallimo
else
    home=${HOME:-}
    [ -n "$home" ] || home=$(getent passwd "$(id -u)" | cut -d: -f6)
    state=${home:-}/.local/state/tallimo
fi
# Private from the start, as the program makes the folders of its first save.
(umask 077 && mkdir -p "$state")

# A tape that an earlier run.sh kept in the build folder moves along once, as a copy, while
# the state folder has none; a link, a pipe or a file too large to be a tape is left alone.
old=build/bin/tallimo10.txt
if [ -f "$old" ] && [ ! -L "$old" ] && [ ! -e "$state/tallimo10.txt" ] &&
    [ ! -L "$state/tallimo10.txt" ] && [ "$(stat -c %s "$old")" -le 1048576 ]; then
    (umask 077 && cp "$old" "$state/tallimo10.txt")
    echo "run.sh: copied the tape of the build folder ($old) to $state" >&2
fi
echo "run.sh: the tape is kept in $state/tallimo10.txt (another folder: --data-dir DIR)" >&2
exec build/bin/tallimo --data-dir "$state" "$@"
