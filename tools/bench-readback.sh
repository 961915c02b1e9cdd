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

. tools/private_sound_server.sh
work="$(mktemp -d /tmp/tallimo-bench-XXXXXX)"
recorder_pid=""
cleanup() {
    [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null && wait "$recorder_pid" 2>/dev/null
    private_sound_server_end
    rm -rf "$work"
}
trap cleanup EXIT
# The null sink takes the samples' own format, so nothing is resampled on the way; without
# rewinds what the monitor records is what was played.
private_sound_server "$work" rate=$rate channels=1 format=s16le norewinds=1 ||
    fail "the sound server does not answer"

parec -d null.monitor --raw --format=s16le --rate="$rate" --channels=1 \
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
