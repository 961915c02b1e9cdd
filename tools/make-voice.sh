#!/usr/bin/env bash
# Regenerates the calculator's English voice set with espeak-ng and sox, by default in
# data/tallimowave. Every sample comes out as 16-bit mono 22050 Hz WAV, so the player never has
# to reopen the sound device between samples. Each word is spoken at its own rate, the fastest at
# which a listener still understands it inside a row, trimmed to the speech and brought to one
# speech level so that no word stands out. Needs: bash tools/setup.sh --voice
# Usage: tools/make-voice.sh [OUT_DIR [RATE]]
#   RATE (words a minute, 80..450) speaks every word at that one rate instead of its own, as
#   tools/check-voice.sh does for its clear-voice reference.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-data/tallimowave}
uniform=${2:-}
if [ -n "$uniform" ] && ! [[ "$uniform" =~ ^[0-9]+$ && "$uniform" -ge 80 && "$uniform" -le 450 ]]
then
    echo "make-voice: RATE is words a minute, 80 to 450, not '$uniform'" >&2
    exit 2
fi
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One format for all; -D turns dithering off so that a rerun gives the same bytes.
fmt=(-D -r 22050 -c 1 -b 16 -e signed-integer)
# The speech level every word is brought to, in dB of full scale. The word with the highest
# peak over its speech level ("plus", up to 19 dB over it) then still peaks 1.5 dB below
# full scale at any rate from 150 to 300 words a minute.
level=-20.5
# Amplitude below which the ends count as silence and are cut off (-60 dBFS): low enough
# that the soft ends of "five", "times" and "negative" stay whole.
floor=0.1%
# Fades against clicks: short enough that the ends stay within 5 ms of the speech.
fade=0.002

# The speech level of a WAV file in dBFS: the RMS over its 10 ms windows that lie within 30 dB
# of its loudest window, so that quiet ends and the pause inside "divided by" do not count.
speech_db() {
    sox "$1" -t dat - | awk '
        /^;/ { next }
        { sum += $2 * $2; if (++n == 220) { w[++k] = sum / n; sum = 0; n = 0 } }
        END {
            top = 0
            for (i = 1; i <= k; i++) if (w[i] > top) top = w[i]
            for (i = 1; i <= k; i++) if (w[i] >= top / 1000) { s += w[i]; m++ }
            printf "%.2f\n", 10 * log(s / m) / log(10)
        }'
}

# The spoken words: file name, words a minute, then the words espeak-ng says. A row is heard
# as a run of words with no gap, so a word that is too quick runs into its neighbours and is
# heard as another ("nine" as "point", "eight" as "six", "times" as "point"). Each rate is the
# fastest at which the word is still understood in rows, as tools/check-voice.sh measures it:
# "nine" needs a clear 200 and "times" 220, while "one", "three" and the operators other than
# "times", which nothing else sounds like, stand 320.
words=(
    "0:300:zero" "1:320:one" "2:240:two" "3:320:three" "4:300:four" "5:270:five"
    "6:300:six" "7:300:seven" "8:240:eight" "9:200:nine"
    "ten:300:point" "tasu:320:plus" "hiku:320:minus" "minus:320:negative" "kakeru:220:times"
    "waru:320:divided by" "kakko:320:bracket"
)
for entry in "${words[@]}"; do
    IFS=: read -r name rate text <<<"$entry"
    espeak-ng -v en-us -s "${uniform:-$rate}" -w "$tmp/$name-raw.wav" "$text"
    sox "$tmp/$name-raw.wav" "${fmt[@]}" "$tmp/$name.wav"
    # Level first, so that the silence floor below means the same for every word.
    gain=$(awk -v want="$level" -v have="$(speech_db "$tmp/$name.wav")" \
        'BEGIN { printf "%.2f", want - have }')
    # Trim the silence at both ends (trim the head, reverse, trim again, reverse back), then
    # fade in and out so that samples played back to back do not click.
    sox "$tmp/$name.wav" "${fmt[@]}" "$tmp/$name-level.wav" gain "$gain"
    sox "$tmp/$name-level.wav" "$tmp/$name-trim.wav" \
        silence 1 0 "$floor" reverse silence 1 0 "$floor" reverse
    sox "$tmp/$name-trim.wav" "${fmt[@]}" "$out/$name.wav" fade t "$fade" -0 "$fade"
    # A clipped word sounds broken: stop rather than commit it.
    peak=$(sox "$out/$name.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')
    awk -v p="$peak" 'BEGIN { exit !(p < -0.1) }' || {
        echo "make-voice: $name.wav reaches full scale ($peak dB); lower the level" >&2
        exit 1
    }
done

# The pause between rows and for characters without a word: 120 ms of silence.
sox -n "${fmt[@]}" "$out/ma.wav" trim 0 0.120

# The error sound: a low square-wave buzz of two tones, 100 ms each, 3 dB over the words so
# that it is told apart from them without startling.
sox -n "${fmt[@]}" "$tmp/hi.wav" synth 0.100 square 440
sox -n "${fmt[@]}" "$tmp/lo.wav" synth 0.100 square 330
sox "$tmp/hi.wav" "$tmp/lo.wav" "${fmt[@]}" "$tmp/err.wav"
gain=$(awk -v want="$level" -v have="$(speech_db "$tmp/err.wav")" \
    'BEGIN { printf "%.2f", want + 3 - have }')
sox "$tmp/err.wav" "${fmt[@]}" "$out/err.wav" gain "$gain" fade t 0.005 -0 0.005

for f in "$out"/*.wav; do
    printf '%-11s %4.0f ms  %6s dBFS speech  %6s dBFS peak\n' "$(basename "$f")" \
        "$(sox --i -D "$f" | awk '{ print $1 * 1000 }')" \
        "$(speech_db "$f" 2>/dev/null || echo -)" \
        "$(sox "$f" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }')"
done
