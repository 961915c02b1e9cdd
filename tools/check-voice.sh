#!/usr/bin/env bash
# Measures how well the voice set is understood: a speech recogniser that knows only the
# voice's words, standing in for a listener, decodes random money rows played as the player
# plays them (samples back to back, then the pause), beside the same rows spoken by the recipe
# at a clear 175 words a minute; it also builds the recipe at 150 to 300 words a minute to show
# that every rate stays below full scale. A measuring tool, not a test: it fails only when the
# measurement cannot be made. Needs: bash tools/setup.sh --voice
# Usage: tools/check-voice.sh [--rows N] [--seed S] [VOICE_DIR]   (default data/tallimowave)
set -euo pipefail
cd "$(dirname "$0")/.."
rows=400
seed=18
voice=data/tallimowave
while [ $# -gt 0 ]; do
    case "$1" in
        --rows) rows=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        -*) echo "usage: tools/check-voice.sh [--rows N] [--seed S] [VOICE_DIR]" >&2; exit 2 ;;
        *) voice=$1; shift ;;
    esac
done

fail() { echo "check-voice: cannot measure: $*" >&2; exit 2; }
# The recogniser's bindings are Debian's, for Debian's own Python.
python=/usr/bin/python3
for tool in espeak-ng sox "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/setup.sh --voice"
done
"$python" -c 'import pocketsphinx' 2>/dev/null ||
    fail "python3-pocketsphinx is missing: bash tools/setup.sh --voice"
[ -d /usr/share/pocketsphinx/model/en-us ] ||
    fail "pocketsphinx-en-us is missing: bash tools/setup.sh --voice"
[ -d "$voice" ] || fail "no voice folder $voice"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every uniform rate from 150 to 300 must build; the loudest peak of each shows the headroom
# left below the point where make-voice.sh refuses a word (-0.1 dBFS).
echo "the recipe at one rate for every word (loudest peak, longest sample):"
for rate in 150 175 200 250 300; do
    bash tools/make-voice.sh "$work/at$rate" "$rate" >"$work/at$rate.log" 2>&1 || {
        cat "$work/at$rate.log" >&2
        fail "make-voice.sh does not build at $rate words a minute"
    }
    awk -v rate="$rate" '
        $1 != "ma.wav" && $1 != "err.wav" {
            if (peak == "" || $7 > peak) { peak = $7; loud = $1 }
            if ($2 > len) { len = $2; long = $1 }
        }
        END { printf "  %3d wpm  %6.2f dBFS (%s)  %4d ms (%s)\n", rate, peak, loud, len, long }
    ' "$work/at$rate.log"
done
echo

"$python" tools/check_voice.py --rows "$rows" --seed "$seed" \
    "set under test=$voice" "175 wpm=$work/at175"
