#!/usr/bin/env bash
# Runs the real program in its three placements under a private X server, saves one row with
# F, and checks where the data file lands and that nothing else is written beside it.
# Usage: placement_run.sh PROGRAM VOICE_DIR WINDOW_MODULE MODULE_DIR_FROM_BIN. Exits 77
# (skipped) without Xvfb or xdotool.
set -euo pipefail
program=$1
voice=$2
module=$3
module_dir=$4
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# Everything the desktop itself caches goes to the work folder, so only the calculator's
# files count.
source "$(dirname "$0")/../../tools/private_desktop.sh"
private_desktop 800x600
app_pid=""
on_exit=('[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null' "${on_exit[@]}")
unset TALLIMO_DATA_DIR XDG_STATE_HOME QT_QPA_PLATFORM WAYLAND_DISPLAY

fail=0
# Lists every file below the given folders, for comparing before and after.
listing() { find "$@" -mindepth 1 -printf '%P %y\n' 2>/dev/null | sort; }

# run_case NAME EXPECTED_DATA_FILE WATCHED_FOLDERS... -- PROGRAM [ARGS...]
run_case() {
    local name=$1 expected=$2
    shift 2
    local watched=()
    while [ "$1" != "--" ]; do watched+=("$1"); shift; done
    shift
    local before after
    before=$(listing "${watched[@]}")
    "$@" >/dev/null 2>&1 &
    app_pid=$!
    local win=""
    for _ in $(seq 100); do
        win=$(xdotool search --pid "$app_pid" --name '^Tallimo$' 2>/dev/null | head -n1) || true
        [ -n "$win" ] && break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        echo "FAIL $name: the window did not appear"; fail=1
        kill "$app_pid" 2>/dev/null || true; app_pid=""; return
    fi
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool type --window "$win" --delay 20 '12+3'
    xdotool type --window "$win" --delay 20 'F'
    for _ in $(seq 100); do [ -f "$expected" ] && break; sleep 0.1; done
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    if [ ! -f "$expected" ]; then
        echo "FAIL $name: no data file at $expected"; fail=1; return
    fi
    if ! grep -q '^12+3' "$expected"; then
        echo "FAIL $name: the saved file does not hold the row"; fail=1
    fi
    after=$(listing "${watched[@]}")
    # The only change: the data file (and, in the state folder, its folder).
    local added
    added=$(comm -13 <(echo "$before") <(echo "$after") | grep -v 'tallimo10.txt f$' |
            grep -v '^tallimo d$' || true)
    if [ -n "$added" ]; then
        echo "FAIL $name: also written: $added"; fail=1
    fi
    echo "ok $name: saved to $expected"
}

# Portable: the program and its voice in a folder of the user's.
portable=$work/portable
mkdir -p "$portable"
cp "$program" "$module" "$portable/"
cp -r "$voice" "$portable/tallimowave"
run_case portable "$portable/tallimo10.txt" "$portable" -- "$portable/tallimo"

# Installed: a read-only prefix, the tape in the user's state folder.
prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share/tallimo" "$prefix/bin/$module_dir"
cp "$program" "$prefix/bin/tallimo"
cp "$module" "$prefix/bin/$module_dir/"
cp -r "$voice" "$prefix/share/tallimo/tallimowave"
chmod -R a-w "$prefix"
state=$work/state
mkdir -p "$state"
XDG_STATE_HOME=$state run_case installed "$state/tallimo/tallimo10.txt" "$prefix" "$state" -- \
    "$prefix/bin/tallimo"
if [ -d "$state/tallimo" ] && [ "$(stat -c %a "$state/tallimo")" != 700 ]; then
    echo "FAIL installed: the state folder is not private"; fail=1
fi

# Chosen: --data-dir names the folder; nothing lands beside the program.
chosen=$work/chosen
mkdir -p "$chosen"
portable2=$work/portable2
mkdir -p "$portable2"
cp "$program" "$module" "$portable2/"
cp -r "$voice" "$portable2/tallimowave"
run_case data-dir "$chosen/tallimo10.txt" "$portable2" "$chosen" -- \
    "$portable2/tallimo" --data-dir "$chosen"

# Each placement reads back its own tape from the command line, without a display.
check_print() {
    local name=$1
    shift
    if ! env -u DISPLAY "$@" --print 2>/dev/null | grep -q '^  1  12+3 '; then
        echo "FAIL $name: --print does not show the saved row"; fail=1
    fi
}
check_print portable "$portable/tallimo"
XDG_STATE_HOME=$state check_print installed "$prefix/bin/tallimo"
check_print data-dir "$portable2/tallimo" --data-dir "$chosen"
exit $fail
