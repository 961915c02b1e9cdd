#!/usr/bin/env bash
# Measures how long quitting the real calculator window takes, from the key that quits (or the
# window's close, or the answer to the close question) to the program's end, 100 times in each
# state: a read-back running (Ctrl+Q at a random moment of it), the same closed by the window's
# close button (the window manager's WM_DELETE_WINDOW), a sample waiting on a sound server that
# accepts connections and never answers (the server stopped, S pressed, Ctrl+Q while the
# read-back's first sample still waits for it), a sample given up on such a server (Ctrl+Q
# after the read-back has given up), and the close question answered (Close without saving or
# Save, in turn). The window runs under a private X server, its sound goes to a private
# PulseAudio server with a null sink of PulseAudio's own defaults. A benchmark, not a test.
# Needs: bash tools/setup.sh --bench --desktop
# Usage: tools/bench-quit-window.sh [BUILD_DIR [COUNT [STATE...]]]
#   (defaults: build, 100, and every state: reading closing waiting no-answer question)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
count="${2:-100}"
shift $(( $# > 2 ? 2 : $# ))
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(reading closing waiting no-answer question)
program="$(realpath "$build/bin/tallimo")"

fail() { echo "bench-quit-window: cannot measure: $*" >&2; exit 2; }
[ -x "$program" ] || fail "no $program: build the project first"
for tool in pulseaudio pactl Xvfb xdotool bc python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/setup.sh --bench --desktop"
done

. tools/private_desktop.sh
private_desktop 800x600
. tools/private_sound_server.sh
on_exit=(private_sound_server_end "${on_exit[@]}")
private_sound_server "$work/sound" || fail "the sound server does not answer"

now() { date +%s.%N; }
# A saved tape of three rows, so that only an unsaved change asks the question.
tape() {
    rm -rf "$work/tape"
    mkdir -p "$work/tape"
    printf '8\n3\n12+3\n15\n4*5\n20\n7-1\n6\n41\n' >"$work/tape/tallimo10.txt"
}
# Starts the window and waits until it shows; sets app and win.
open_window() {
    "$program" --data-dir "$work/tape" >"$work/program.out" 2>&1 &
    app=$!
    win=$(desktop_window "$app" '^Tallimo$') || fail "the window did not appear"
    xdotool windowfocus --sync "$win"
}
# Waits for the program's end; prints the seconds since $1.
quit_time() {
    wait "$app" || true
    echo "$(now) - $1" | bc
}
# What the window manager sends when the close button is pressed: WM_DELETE_WINDOW to window
# $1. Prints the moment it was sent (there is no window manager on the private X server).
wm_close() {
    python3 - "$1" <<'EOP'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = time.time()
x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x11.XFlush(display)
print("%.6f" % sent)
EOP
}
random_wait() { sleep "$(awk -v m="$1" -v s="$RANDOM" 'BEGIN { srand(s); printf "%.3f", rand() * m }')"; }

report() {
    sort -n "$work/times" | awk -v state="$1" '
        { t[NR] = $1 * 1000; if ($1 > 0.2) over++ }
        END { printf "%-10s %d quits: least %.1f ms, median %.1f ms, 90%% %.1f ms, longest %.1f ms; over 0.2 s: %d\n",
              state, NR, t[1], t[int((NR + 1) / 2)], t[int(NR * 0.9 + 0.5)], t[NR], over + 0 }'
}

for state in "${states[@]}"; do
    : >"$work/times"
    for i in $(seq "$count"); do
        tape
        open_window
        case "$state" in
            reading)
                xdotool key s
                random_wait 2.5
                t0=$(now)
                xdotool key ctrl+q
                ;;
            closing)
                xdotool key s
                random_wait 2.5
                t0=$(wm_close "$win")
                ;;
            waiting)
                kill -STOP "$server_pid"
                xdotool key s
                # Within the three seconds the read-back's first sample waits for the device.
                random_wait 2.5
                t0=$(now)
                xdotool key ctrl+q
                ;;
            no-answer)
                kill -STOP "$server_pid"
                xdotool key s
                # The read-back's first sample waits three seconds for the device, then the
                # read-back ends with the error sample; the worker still waits on the server.
                sleep 3.5
                t0=$(now)
                xdotool key ctrl+q
                ;;
            question)
                xdotool type --delay 10 "5+5"
                xdotool key ctrl+q
                q=$(desktop_window "$app" '^Tallimo$' "$win") ||
                    fail "the close question did not come"
                xdotool windowfocus "$q"
                random_wait 1
                if (( i % 2 )); then
                    xdotool key Tab  # to Close without saving
                    t0=$(now)
                    xdotool key space
                else
                    t0=$(now)
                    xdotool key Return  # Save
                fi
                ;;
            *) fail "no state $state" ;;
        esac
        quit_time "$t0" >>"$work/times"
        if [ "$state" = no-answer ] || [ "$state" = waiting ]; then
            kill -CONT "$server_pid"
            sleep 0.3
        fi
    done
    report "$state"
done
