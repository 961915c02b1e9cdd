#!/usr/bin/env bash
# Measures how a read-back sounds: plays a fixed tape through the real sample player into a
# private PulseAudio server's null sink, records the sink's monitor and prints the gaps between
# samples, any cut or overlapping sample, and the time from a stop request to silence.
# A benchmark, not a test: it fails only when the measurement itself cannot be made.
# Needs: bash tools/setup.sh --bench
# Usage: tools/bench-readback.sh [BUILD_DIR [VOICE_DIR [NAME.wav...]]]
#   (defaults: build, and the voice folder beside the built program; given sample names, it
#   plays those in a row instead of a read-back)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
voice="${2:-$build/bin/tallimowave}"
shift $(( $# > 2 ? 2 : $# ))
bench="$build/bin/bench_readback"
rate=22050

fail() { echo "bench-readback: cannot measure: $*" >&2; exit 2; }
[ -x "$bench" ] || fail "no $bench: build the project first"
[ -d "$voice" ] || fail "no voice folder $voice"
for tool in pulseaudio parec pactl; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/setup.sh --bench"
done

# Everything of the private server lives in one folder: its socket, its state, its cookie. It
# never looks at, or is seen by, any other sound server of this machine.
work="$(mktemp -d /tmp/tallimo-bench-XXXXXX)"
server_pid=""
recorder_pid=""
cleanup() {
    [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null && wait "$recorder_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/runtime" "$work/state" "$work/config"
export HOME="$work" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export PULSE_RUNTIME_PATH="$work/runtime" PULSE_STATE_PATH="$work/state"
export PULSE_CONFIG_PATH="$work/config" PULSE_COOKIE="$work/cookie"
export PULSE_SERVER="unix:$work/runtime/native"
unset PULSE_SINK PULSE_SOURCE

# The null sink takes the samples' own format, so nothing is resampled on the way; without
# rewinds what the monitor records is what was played.
cat > "$work/server.pa" <<EOF
load-module module-native-protocol-unix socket=$work/runtime/native auth-anonymous=1
load-module module-null-sink sink_name=bench rate=$rate channels=1 format=s16le norewinds=1
set-default-sink bench
EOF
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit=no \
    -F "$work/server.pa" --log-target=file:"$work/server.log" &
server_pid=$!
for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$server_pid" 2>/dev/null || fail "the sound server did not start ($work/server.log)"
    sleep 0.1
done
pactl info >/dev/null 2>&1 || fail "the sound server does not answer"

parec -d bench.monitor --raw --format=s16le --rate="$rate" --channels=1 \
    --latency-msec=20 > "$work/recording.raw" &
recorder_pid=$!
sleep 0.5
kill -0 "$recorder_pid" 2>/dev/null || fail "parec did not start"

"$bench" play "$voice" "$work/play.log" "$@" || fail "the read-back did not run"
sleep 0.5
kill "$recorder_pid"
wait "$recorder_pid" 2>/dev/null || true
recorder_pid=""

"$bench" analyse "$voice" "$work/play.log" "$work/recording.raw" "$rate"
