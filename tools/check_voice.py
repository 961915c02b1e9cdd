#!/usr/bin/python3
"""Measures how well voice sets are understood: plays random money rows as the calculator's
player plays them and decodes them with a speech recogniser that knows only the voice's words.

Run through tools/check-voice.sh, which builds the clear-voice reference beside the set under
test. Usage: check_voice.py [--rows N] [--seed S] [--jobs J] LABEL=VOICE_DIR...
"""

import argparse
import array
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile
import wave

RATE = 22050
DECODE_RATE = 16000
MODEL = "/usr/share/pocketsphinx/model/en-us"

# The word each sample speaks; "divided by" counts as one word, as it is one sample.
WORDS = {
    "0.wav": "zero", "1.wav": "one", "2.wav": "two", "3.wav": "three", "4.wav": "four",
    "5.wav": "five", "6.wav": "six", "7.wav": "seven", "8.wav": "eight", "9.wav": "nine",
    "ten.wav": "point", "tasu.wav": "plus", "hiku.wav": "minus", "minus.wav": "negative",
    "kakeru.wav": "times", "waru.wav": "divided_by", "kakko.wav": "bracket",
}
ORDER = list(WORDS.values())


def sample_of(text, p):
    """The sample the player plays for the character at p of text (the calculator's table)."""
    ch = text[p]
    if ch.isdigit():
        return ch + ".wav"
    if ch == "-":
        return "minus.wav" if p == 0 or text[p - 1] in "+-*/(" else "hiku.wav"
    return {".": "ten.wav", "+": "tasu.wav", "*": "kakeru.wav", "/": "waru.wav",
            "(": "kakko.wav", ")": "kakko.wav"}.get(ch, "ma.wav")


def money_rows(count, seed):
    """Rows of a till roll: amounts of up to four figures, mostly with cents, one or two to a
    row, now and then negative or a bracketed pair."""
    rng = random.Random(seed)

    def amount():
        whole = str(rng.randint(0, 10 ** rng.randint(1, 4) - 1))
        return whole + "." + "%02d" % rng.randint(0, 99) if rng.random() < 0.8 else whole

    def term():
        if rng.random() < 0.05:
            return "(" + amount() + rng.choice("+-") + amount() + ")"
        return ("-" if rng.random() < 0.1 else "") + amount()

    rows = []
    for _ in range(count):
        row = term()
        for _ in range(rng.choice((0, 1, 1))):
            row += rng.choice("++--*/") + term()
        rows.append(row)
    return rows


def read_wav(path):
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 2, RATE):
            sys.exit("check-voice: %s is not 16-bit mono %d Hz" % (path, RATE))
        return w.readframes(w.getnframes())


def decoder():
    from pocketsphinx import Decoder
    config = Decoder.default_config()
    config.set_string("-hmm", os.path.join(MODEL, "en-us"))
    config.set_string("-dict", os.path.join(MODEL, "cmudict-en-us.dict"))
    config.set_string("-jsgf", GRAMMAR_PATH)
    config.set_float("-samprate", DECODE_RATE)
    # The model normalises each row over itself (its own settings ask for it), so a row
    # decodes the same whatever was decoded before it and in whichever worker. Nothing is
    # taken out as noise or silence, so that what is decoded is what was played.
    config.set_boolean("-remove_noise", False)
    config.set_boolean("-remove_silence", False)
    config.set_boolean("-dither", False)
    # A word costs more than the decoder's default: otherwise it hears a stray "two" in every
    # "t" and breaks a clear "seven" into "two one". At this penalty the clear voice reaches
    # the recogniser's best (about 1.5 % of words wrong) and nothing heard is dropped yet.
    config.set_float("-wip", 0.01)
    config.set_string("-logfn", os.devnull)
    return Decoder(config)


GRAMMAR_PATH = ""
WORKER = None


def start_worker(grammar_path):
    global GRAMMAR_PATH, WORKER
    GRAMMAR_PATH = grammar_path
    WORKER = decoder()


def decode(job):
    """Decodes one row: 16 kHz audio with a faint noise floor, as a whole utterance."""
    index, raw, seed = job
    audio = subprocess.run(
        ["sox", "-D", "-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "1", "-",
         "-t", "raw", "-r", str(DECODE_RATE), "-e", "signed", "-b", "16", "-c", "1", "-"],
        input=raw, capture_output=True, check=True).stdout
    speech = array.array("h", audio)
    # A third of a second before and after, and under everything a noise floor of about
    # -50 dBFS: digital silence throws off the recogniser's normalisation.
    pad = DECODE_RATE // 3
    rng = random.Random(seed)
    noise_rms = 32768 * 10 ** (-50 / 20)
    padded = array.array("h", bytes(2 * pad)) + speech + array.array("h", bytes(2 * pad))
    for i in range(len(padded)):
        padded[i] = max(-32768, min(32767, padded[i] + round(rng.gauss(0, noise_rms))))
    WORKER.start_utt()
    WORKER.process_raw(padded.tobytes(), False, True)
    WORKER.end_utt()
    hyp = WORKER.hyp()
    text = hyp.hypstr if hyp is not None else ""
    return index, text.replace("divided by", "divided_by").split()


def align(ref, hyp):
    """Pairs of (reference word or None, heard word or None) of a least-edit alignment."""
    n, m = len(ref), len(hyp)
    cost = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        cost[i][0] = i
    for j in range(m + 1):
        cost[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            cost[i][j] = min(cost[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]),
                             cost[i - 1][j] + 1, cost[i][j - 1] + 1)
    pairs = []
    i, j = n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and cost[i][j] == cost[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            pairs.append((ref[i - 1], hyp[j - 1]))
            i, j = i - 1, j - 1
        elif i > 0 and cost[i][j] == cost[i - 1][j] + 1:
            pairs.append((ref[i - 1], None))
            i -= 1
        else:
            pairs.append((None, hyp[j - 1]))
            j -= 1
    return pairs[::-1]


def measure(voice_dir, rows, pool):
    """What the recogniser heard of the rows spoken by the set in voice_dir, word by word."""
    samples = {name: read_wav(os.path.join(voice_dir, name))
               for name in list(WORDS) + ["ma.wav"]}
    longest = max((len(data), name) for name, data in samples.items())
    jobs, refs, seconds = [], [], 0.0
    for index, row in enumerate(rows):
        names = [sample_of(row, p) for p in range(len(row))] + ["ma.wav"]
        raw = b"".join(samples[name] for name in names)
        seconds += len(raw) / 2 / RATE
        refs.append([WORDS[name] for name in names if name in WORDS])
        jobs.append((index, raw, 1000 + index))
    heard = dict(pool.map(decode, jobs))
    result = {"words": 0, "errors": 0, "exact": 0, "seconds": seconds / len(rows),
              "longest": "%s %.0f ms" % (longest[1], 1000.0 * longest[0] / 2 / RATE),
              "said": {w: 0 for w in ORDER}, "right": {w: 0 for w in ORDER}, "confused": {}}
    for index, ref in enumerate(refs):
        pairs = align(ref, heard[index])
        errors = sum(r != h for r, h in pairs)
        result["words"] += len(ref)
        result["errors"] += errors
        result["exact"] += errors == 0
        for r, h in pairs:
            if r is not None:
                result["said"][r] += 1
                result["right"][r] += r == h
            if r != h:
                key = (r or "(nothing)", h or "(lost)")
                result["confused"][key] = result["confused"].get(key, 0) + 1
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=400)
    parser.add_argument("--seed", type=int, default=18)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("sets", nargs="+", metavar="LABEL=VOICE_DIR")
    args = parser.parse_args()
    sets = [s.split("=", 1) for s in args.sets]
    rows = money_rows(args.rows, args.seed)

    with tempfile.TemporaryDirectory() as work:
        grammar = os.path.join(work, "voice.gram")
        with open(grammar, "w") as f:
            f.write("#JSGF V1.0;\ngrammar voice;\npublic <row> = <word>+;\n<word> = %s;\n"
                    % " | ".join(w.replace("_", " ") for w in ORDER))
        with multiprocessing.Pool(args.jobs, start_worker, (grammar,)) as pool:
            results = [(label, measure(path, rows, pool)) for label, path in sets]

    print("%d money rows from seed %d, e.g. %s" % (len(rows), args.seed, "  ".join(rows[:4])))
    width = max(18, max(len(label) for label, _ in results) + 2)
    print("%-16s" % "" + "".join("%*s" % (width, label) for label, _ in results))
    lines = [
        ("word error rate", lambda r: "%.2f %%" % (100.0 * r["errors"] / r["words"])),
        ("rows heard right", lambda r: "%.1f %%" % (100.0 * r["exact"] / len(rows))),
        ("seconds a row", lambda r: "%.3f s" % r["seconds"]),
        ("longest sample", lambda r: r["longest"]),
    ]
    for name, show in lines:
        print("%-16s" % name + "".join("%*s" % (width, show(r)) for _, r in results))
    print("right in rows:")
    for word in ORDER:
        cells = []
        for _, r in results:
            said = r["said"][word]
            cells.append("%5.1f %% of %3d" % (100.0 * r["right"][word] / said, said)
                         if said else "-")
        print("  %-14s" % word.replace("_", " ") + "".join("%*s" % (width, c) for c in cells))
    for label, r in results:
        top = sorted(r["confused"].items(), key=lambda kv: (-kv[1], kv[0]))
        print("confusions, %s: %s" % (label, ", ".join(
            "%s as %s %d" % (a.replace("_", " "), b.replace("_", " "), n)
            for (a, b), n in top[:12]) or "none"))


if __name__ == "__main__":
    main()
