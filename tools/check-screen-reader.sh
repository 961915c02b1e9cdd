#!/usr/bin/env bash
# Runs the real calculator window with the Orca screen reader under a private X server and a
# private D-Bus session, types a short session of sums, subtotal, tax, Clr and moves, and
# prints what Orca said after each input (from its debug log).
# Usage: tools/check-screen-reader.sh [PROGRAM]. Needs `tools/setup.sh --a11y`. The X server
# picks a free display itself.
# Takes about 45 seconds; it is not part of the test gate.
set -euo pipefail

# Inside the private D-Bus session: the accessibility bus, a window manager, Orca and the
# calculator, then the inputs.
session() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    openbox >/dev/null 2>&1 &
    sleep 1
    local log=$WORK/orca.log
    orca --replace --debug-file="$log" -u "$WORK/orca-prefs" >"$WORK/orca.out" 2>&1 &
    local orca_pid=$!
    sleep 3
    # Orca writes its log only when it ends, so each input's time is noted and the speech is
    # sorted under the inputs afterwards.
    local marks=$WORK/marks
    mark() { printf '%s\t%s\n' "$(date +%H:%M:%S.%6N)" "$1" >>"$marks"; }
    mark "(window opens)"
    "$PROGRAM" --data-dir "$WORK/tape" >"$WORK/tallimo.out" 2>&1 &
    local app_pid=$!
    local win=""
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --pid "$app_pid" --name '^Tallimo$' 2>/dev/null |
            head -n1) || true
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { echo "the window did not appear" >&2; exit 1; }
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    sleep 2
    # Buttons by the middle of their place in the window (pixels at 96 dots per inch).
    declare -A button=([Up]="296 188" [Dn]="296 236" [Clr]="32 156")
    local step what arg
    for step in "type 12+3" "key Return" "type 5*2" "key Left" "key Right" "key Return" \
        "type 7" "key equal" "key Up" "key Up" "click Up" "key Home" "key Down" "click Dn" \
        "key End" "key t" "key Up" "key t" "key x" "key c" "key f" "key Page_Up" \
        "key Page_Down" "key Escape" "type 4" "key Return" "click Clr"; do
        what=${step%% *}
        arg=${step#* }
        mark "$([ "$what" = click ] && echo "button $arg" || echo "$arg")"
        if [ "$what" = click ]; then
            # shellcheck disable=SC2086
            xdotool mousemove --window "$win" ${button[$arg]} click 1
        else
            xdotool "$what" "$arg"
        fi
        sleep "${SETTLE:-1}"
    done
    mark "(end)"
    kill "$app_pid" 2>/dev/null || true
    kill -TERM "$orca_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.1; done
    # Each spoken text under the last input noted before it.
    awk -F'\t' 'NR == FNR { t[++n] = $1; what[n] = $2; next }
        /SPEECH OUTPUT: / {
            at = substr($0, 1, 15)
            text = $0; sub(/^.*SPEECH OUTPUT: \047/, "", text); sub(/\047 ?\{.*$/, "", text)
            for (i = n; i >= 1 && t[i] > at; --i) {}
            if (i >= 1 && text != "") said[i] = said[i] (said[i] == "" ? "" : " | ") text
        }
        END { for (i = 1; i < n; ++i) printf "%-16s %s\n", what[i], said[i] }' "$marks" "$log"
}

if [ "${1:-}" = "--session" ]; then
    session
    exit 0
fi

cd "$(dirname "$0")/.."
program=${1:-build/bin/tallimo}
for tool in Xvfb xdotool orca openbox dbus-run-session; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: run tools/setup.sh --a11y" >&2
        exit 77
    }
done
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }

# The reader, the window manager and the calculator keep their files in the work folder.
source "$(dirname "$0")/private_desktop.sh"
private_desktop 1024x768
mkdir -p "$work/tape"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY TALLIMO_DATA_DIR
export PROGRAM=$(realpath "$program") WORK=$work
# The toolkit turns its accessibility bridge on when a screen reader runs; say so at once.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

dbus-run-session -- bash "$(realpath "$0")" --session
