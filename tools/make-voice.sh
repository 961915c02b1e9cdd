#!/usr/bin/env bash
# Regenerates the calculator's English voice set in data/tallimowave with espeak-ng and sox.
# Every sample comes out as 16-bit mono 22050 Hz WAV, so the player never has to reopen the
# sound device between samples. Needs: bash tools/setup.sh --voice
set -euo pipefail
cd "$(dirname "$0")/.."
out=data/tallimowave
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One format for all; -D turns dithering off so that a rerun gives the same bytes.
fmt=(-D -r 22050 -c 1 -b 16 -e signed-integer)

# The spoken words: file name, then the words espeak-ng says.
words=(
    "0:zero" "1:one" "2:two" "3:three" "4:four" "5:five" "6:six" "7:seven" "8:eight" "9:nine"
    "ten:point" "tasu:plus" "hiku:minus" "minus:negative" "kakeru:times" "waru:divided by"
    "kakko:bracket"
)
for entry in "${words[@]}"; do
    name=${entry%%:*}
    text=${entry#*:}
    espeak-ng -v en-us -s 175 -w "$tmp/$name.wav" "$text"
    # Trim the silence at both ends (trim the head, reverse, trim again, reverse back); the
    # length is known again only in a second pass, which brings the peak to -1 dBFS and fades
    # 5 ms in and out so that samples played back to back do not click.
    sox "$tmp/$name.wav" "$tmp/$name-trim.wav" \
        silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse
    sox "$tmp/$name-trim.wav" "${fmt[@]}" "$out/$name.wav" norm -1 fade t 0.005 -0 0.005
done

# The pause: 150 ms of silence.
sox -n "${fmt[@]}" "$out/ma.wav" trim 0 0.150

# The error sound: a low square-wave buzz of two tones, 100 ms each, at half strength.
sox -n "${fmt[@]}" "$tmp/hi.wav" synth 0.100 square 440 vol 0.35
sox -n "${fmt[@]}" "$tmp/lo.wav" synth 0.100 square 330 vol 0.35
sox "$tmp/hi.wav" "$tmp/lo.wav" "${fmt[@]}" "$out/err.wav" fade t 0.005 -0 0.005

ls -l "$out"
