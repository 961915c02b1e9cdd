#!/usr/bin/env bash
# Measures how long quitting takes in the states a user may quit in: the sound player's close,
# which the window's end waits for, timed 100 times in each state through a private PulseAudio
# server with a null sink of PulseAudio's own defaults (44.1 kHz stereo with rewinds, as on a
# machine without a sound card). A benchmark, not a test: it fails only when the measurement
# itself cannot be made.
# Needs: bash tools/setup.sh --bench
# Usage: tools/bench-quit.sh [BUILD_DIR [COUNT [STATE...]]]
#   (defaults: build, 100, and every state: no-answer stopped reading question; see
#   tools/bench_quit.cpp for what each is)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
count="${2:-100}"
shift $(( $# > 2 ? 2 : $# ))
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(no-answer stopped reading question)
bench="$build/bin/bench_quit"
voice="$build/bin/tallimowave"

fail() { echo "bench-quit: cannot measure: $*" >&2; exit 2; }
[ -x "$bench" ] || fail "no $bench: build the project first"
[ -d "$voice" ] || fail "no voice folder $voice"
for tool in pulseaudio pactl; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/setup.sh --bench"
done

. tools/private_sound_server.sh
work="$(mktemp -d /tmp/tallimo-quit-XXXXXX)"
cleanup() {
    private_sound_server_end
    rm -rf "$work"
}
trap cleanup EXIT
private_sound_server "$work" || fail "the sound server does not answer"

for state in "${states[@]}"; do
    "$bench" "$voice" "$state" "$count" "$server_pid" || fail "the $state quits did not run"
done
