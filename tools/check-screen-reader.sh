#!/usr/bin/env bash
# Runs the real calculator window with the Orca screen reader and prints, after each input,
# what Orca said and what its braille line showed (both from Orca's debug log). The session
# starts on a saved tape of three rows and covers two commits, a refusal, a move, Clr, Ctrl+Z,
# F1's key reference read line by line with Down, and Escape.
#
# Everything runs in private places that the script makes and removes: an X server on a display
# it picks itself, a D-Bus session with its own accessibility bus, a sound server whose only
# outputs are null sinks, a speech server that speaks through the espeak-ng module into one of
# them, and Orca with preferences of its own. Orca runs without --replace, so it ends no other
# Orca; since Orca refuses to start while another Orca of the same user runs anywhere on the
# machine, the session gets a process namespace of its own when the system allows one.
#
# Usage: tools/check-screen-reader.sh [PROGRAM]   (default build/bin/tallimo)
# Needs `bash tools/setup.sh --a11y`. SETTLE=seconds sets the wait after each input (1);
# KEEP_WORK=DIR copies the work folder with every log there before it is removed.
# Takes about 25 seconds; it is not part of the test gate.
set -euo pipefail

# ---- Inside the private D-Bus session ----------------------------------------------------

# The sound server: a null sink for speech, whose monitor is recorded to show that speech
# reached it, and the default null sink for everything else (the calculator's own samples).
start_sound() {
    export PULSE_RUNTIME_PATH=$WORK/pulse PULSE_STATE_PATH=$WORK/pulse-state
    export PULSE_CONFIG_PATH=$WORK/pulse-config PULSE_COOKIE=$WORK/pulse-cookie
    export PULSE_SERVER=unix:$WORK/pulse/native
    unset PULSE_SINK PULSE_SOURCE
    mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH" "$PULSE_CONFIG_PATH"
    cat >"$WORK/pulse.pa" <<EOF
load-module module-native-protocol-unix socket=$WORK/pulse/native auth-anonymous=1
load-module module-null-sink sink_name=speech rate=22050 channels=1 format=s16le
load-module module-null-sink sink_name=calculator
set-default-sink calculator
EOF
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit=no \
        -F "$WORK/pulse.pa" --log-target=file:"$WORK/pulse.log" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pactl info >/dev/null 2>&1 || fail "the sound server did not start ($WORK/pulse.log)"
    parec -d speech.monitor --raw --format=s16le --rate=22050 --channels=1 \
        >"$WORK/speech.raw" 2>/dev/null &
    pids+=($!)
}

# The speech server, on a socket in the work folder, with espeak-ng as its only module; Orca
# finds it through SPEECHD_ADDRESS.
start_speech() {
    local conf=$WORK/speechd
    mkdir -p "$conf/modules" "$WORK/speechd-log"
    cp /etc/speech-dispatcher/modules/espeak-ng.conf "$conf/modules/"
    cat >"$conf/speechd.conf" <<EOF
CommunicationMethod "unix_socket"
SocketPath "$WORK/speechd.sock"
LogLevel 4
LogDir "$WORK/speechd-log"
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
DefaultVolume 100
EOF
    PULSE_SINK=speech speech-dispatcher -s -t 0 -C "$conf" -P "$WORK/speechd.pid" \
        >"$WORK/speechd.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do
        [ -S "$WORK/speechd.sock" ] && break
        sleep 0.1
    done
    [ -S "$WORK/speechd.sock" ] || fail "speech-dispatcher did not start ($WORK/speechd.out)"
    export SPEECHD_ADDRESS=unix_socket:$WORK/speechd.sock
}

# Orca's preferences: speech through speech-dispatcher's espeak-ng module, braille on (with no
# braille display Orca still composes and logs each braille line), no braille monitor window.
write_orca_prefs() {
    mkdir -p "$WORK/orca-prefs"
    cat >"$WORK/orca-prefs/user-settings.conf" <<'EOF'
{
    "general": {
        "firstStart": false,
        "enableSpeech": true,
        "speechServerFactory": "speechdispatcherfactory",
        "speechServerInfo": ["espeak-ng", "espeak-ng"],
        "enableBraille": true,
        "enableBrailleMonitor": false
    },
    "profiles": {
        "default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {}}
    },
    "pronunciations": {},
    "keybindings": {}
}
EOF
}

fail() {
    echo "check-screen-reader: $*" >&2
    exit 1
}

# "BackSpace x3" for a key pressed three times, the keys themselves otherwise.
label() {
    local key
    for key in "$@"; do
        [ "$key" = "$1" ] || { echo "$*"; return; }
    done
    if [ $# -gt 1 ]; then echo "$1 x$#"; else echo "$1"; fi
}

# Ends what the session started, each by its process id.
end_session() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}

session() {
    # The session bus daemon's notes go to a file, the session's own words to the terminal.
    exec 2>&4 4>&-
    pids=()
    trap end_session EXIT
    start_sound
    start_speech
    write_orca_prefs
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    pids+=($!)
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    local log=$WORK/orca.log
    orca --debug-file="$log" -u "$WORK/orca-prefs" >"$WORK/orca.out" 2>&1 &
    local orca_pid=$!
    sleep 3
    kill -0 "$orca_pid" 2>/dev/null || fail "Orca ended at start: $(cat "$WORK/orca.out")"

    # Orca writes its log in blocks, all of it only when it ends, so each input's time is
    # noted and the log is sorted under the inputs afterwards.
    local marks=$WORK/marks
    mark() { printf '%s\t%s\n' "$(date +%H:%M:%S.%6N)" "$1" >>"$marks"; }
    mark "(window opens)"
    "$PROGRAM" --data-dir "$WORK/tape" >"$WORK/tallimo.out" 2>&1 &
    local app_pid=$!
    pids+=("$app_pid")
    local win
    win=$(desktop_window "$app_pid" '^Tallimo') || fail "the window did not appear"
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    sleep 2
    # Buttons by the middle of their place in the window (pixels at 96 dots per inch).
    declare -A button=([Up]="296 188" [Dn]="296 236" [Clr]="32 156")
    local step what arg
    for step in "key End" "type 7*2" "key Return" "type 5" "key Return" "type 12+" \
        "key Return" "key BackSpace BackSpace BackSpace" "key Up" "click Clr" "key ctrl+z" \
        "key F1" "key Down" "key Down" "key Down" "key Down" "key Escape"; do
        what=${step%% *}
        arg=${step#* }
        # shellcheck disable=SC2086
        case "$what" in
            click) mark "button $arg" ;;
            type) mark "type $arg" ;;
            *) mark "$(label $arg)" ;;
        esac
        if [ "$what" = click ]; then
            # shellcheck disable=SC2086
            xdotool mousemove --window "$win" ${button[$arg]} click 1
        elif [ "$what" = key ]; then
            # shellcheck disable=SC2086
            xdotool key $arg
        else
            xdotool type "$arg"
        fi
        sleep "${SETTLE:-1}"
    done
    mark "(end)"
    kill "$app_pid" 2>/dev/null || true
    kill -TERM "$orca_pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$orca_pid" 2>/dev/null || break
        sleep 0.1
    done

    # Each spoken text and each new braille line under the last input noted before it. When a
    # notification appears, Orca speaks it and then shows its braille message, the next braille
    # line it logs while it handles that event.
    awk -F'\t' '
        function text_of(line, tag) {
            sub("^[0-9:.]+ - " tag " *\047", "", line)
            sub("\047 ?\\[?\\{.*$", "", line)
            sub("\047$", "", line)
            sub(/ +$/, "", line)
            return line
        }
        function at_input(stamp,    i) {
            for (i = n; i >= 1 && t[i] > stamp; --i) {}
            return i
        }
        function add(list, item) { return list (list == "" ? "" : " | ") item }
        NR == FNR { t[++n] = $1; what[n] = $2; next }
        /^[0-9:.]+ - SPEECH OUTPUT: / {
            i = at_input(substr($0, 1, 15))
            s = text_of($0, "SPEECH OUTPUT:")
            if (i >= 1 && s != "") said[i] = add(said[i], s)
        }
        / - OBJECT EVENT: / { notice = 0 }
        / - OBJECT EVENT: object:state-changed:showing \(1, 0, \[notification / { notice = 1 }
        /^[0-9:.]+ - BRAILLE LINE: / {
            i = at_input(substr($0, 1, 15))
            b = "\047" text_of($0, "BRAILLE LINE:") "\047"
            if (i < 1) next
            if (notice) {
                flashed[i] = add(flashed[i], b)
                notice = 0
            } else if (!(i in last) || b != last[i]) {
                shown[i] = add(shown[i], b)
                last[i] = b
            }
        }
        END {
            for (i = 1; i < n; ++i) {
                printf "%-16s said:    %s\n", what[i], said[i]
                if (shown[i] != "") printf "%-16s braille: %s\n", "", shown[i]
                if (flashed[i] != "") printf "%-16s notice:  %s\n", "", flashed[i]
            }
        }' "$marks" "$log"

    # The speech path: the speech server's one module and what it was given, and what reached
    # the sound server's speech sink.
    local sd_log=$WORK/speechd-log/speech-dispatcher.log started
    started=$(grep -o -m1 "Module espeak-ng started successfully" "$sd_log") ||
        started="module espeak-ng did NOT start"
    echo
    echo "speech-dispatcher: $started; $(grep -c "Module speak!" "$sd_log") texts spoken by it"
    /usr/bin/python3 - "$WORK/speech.raw" <<'EOF'
import array, sys
data = array.array("h")
with open(sys.argv[1], "rb") as f:
    raw = f.read(64 << 20)
data.frombytes(raw[: len(raw) // 2 * 2])
loud = sum(1 for x in data if abs(x) > 300)
print("sound: %.1f s of speech in the %.1f s recorded from the speech sink, peak %d of 32767"
      % (loud / 22050, len(data) / 22050, max((abs(x) for x in data), default=0)))
EOF
}

if [ "${1:-}" = "--session" ]; then
    # For desktop_window; the X server is the outer script's, and the session's exit trap
    # takes the place of the one this sets.
    source "$(dirname "$0")/private_desktop.sh"
    session
    [ -n "${KEEP_WORK:-}" ] && cp -r "$WORK" "$KEEP_WORK"
    exit 0
fi

# ---- Outside: the tools, the X server, the saved tape --------------------------------------

cd "$(dirname "$0")/.."
program=${1:-build/bin/tallimo}
for tool in Xvfb xdotool orca openbox dbus-run-session speech-dispatcher pulseaudio pactl \
    parec espeak-ng; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: run tools/setup.sh --a11y" >&2
        exit 77
    }
done
[ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] || {
    echo "speech-dispatcher-espeak-ng is missing: run tools/setup.sh --a11y" >&2
    exit 77
}
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }

# A process namespace of its own, where this Orca is the only one; without it, any other Orca
# of this user would stop ours from starting, and this script ends none.
own_pids=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
    own_pids=(unshare --pid --fork --mount-proc)
elif unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
    own_pids=(unshare --user --map-root-user --pid --fork --mount-proc)
elif pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "another Orca of this user runs and no process namespace can be had:" \
        "Orca would not start beside it" >&2
    exit 77
fi

# The reader, the window manager and the calculator keep their files in the work folder.
source "$(dirname "$0")/private_desktop.sh"
private_desktop 1024x768
# The saved tape: 12+3, 30 and 10/3 at 5 %, total 48.33 (rate, last row index, each row's
# equation and answer, the total).
mkdir -p "$work/tape"
printf '%s\r\n' 5 ' 2 ' 12+3 ' 15 ' 30 ' 30 ' 10/3 ' 3.3333 ' ' 48.3333 ' \
    >"$work/tape/tallimo10.txt"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY TALLIMO_DATA_DIR SPEECHD_ADDRESS
PROGRAM=$(realpath "$program")
export PROGRAM WORK=$work
# The toolkit turns its accessibility bridge on when a screen reader runs; say so at once.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

exec 4>&2
"${own_pids[@]}" dbus-run-session -- bash "$(realpath "$0")" --session 2>"$work/dbus.log"
