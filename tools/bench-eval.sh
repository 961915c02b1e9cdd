#!/usr/bin/env bash
# Times `tallimo --eval`: one call beside `bc` and `/bin/true` answering the same line, then the
# throughput over generated lines read from standard input, beside a getline loop that only
# reads and writes them back (the floor), and beside another build of the program when one is
# given (a benchmark that prints figures, not a test). Run it under `taskset -c 0` for one
# processor.
# Usage: tools/bench-eval.sh [PROGRAM [OTHER]]   (PROGRAM: build/bin/tallimo by default; OTHER:
# a program of another tree, e.g. an earlier commit built in a folder of its own; LINES=n sets
# the count, a million by default; bc comes with bash tools/setup.sh --bench)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/bin/tallimo}"
other="${2:-}"
floor="${FLOOR:-$(dirname "$program")/bench_getline_floor}"
lines="${LINES:-1000000}"
for p in "$program" $other; do
    if [ ! -x "$p" ]; then
        echo "no program at $p: build it first" >&2
        exit 2
    fi
done
[ -x "$floor" ] || floor=""
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The figure of a round is in the file of its name; the median round's figure is printed, so that
# a busy moment of the machine, which falls on one round of each, moves no figure.
median() { sort -n "$work/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One call: each command reads the line 12-(1+2*3)/2+4*5 from a file and prints its answer.
# The commands take turns, a round of calls each; a figure is the time per call.
echo '12-(1+2*3)/2+4*5' > "$work/one.txt"
calls=200
rounds=7
time_calls() {
    local name=$1 start end i
    shift
    start=$(date +%s%N)
    for ((i = 0; i < calls; i++)); do "$@" < "$work/one.txt" > /dev/null; done
    end=$(date +%s%N)
    echo $(((end - start) / calls)) >> "$work/$name.call"
}
have_bc=0
command -v bc > /dev/null && have_bc=1
for ((r = 0; r < rounds; r++)); do
    time_calls tallimo "$program" --eval
    [ -z "$other" ] || time_calls other "$other" --eval
    [ "$have_bc" -eq 0 ] || time_calls bc bc
    time_calls true /bin/true
done
call_ms() { awk -v t="$(median "$1.call")" 'BEGIN { printf "%.3f", t / 1e6 }'; }
echo "one call, median of $rounds rounds of $calls calls:"
echo "  tallimo --eval  $(call_ms tallimo) ms  ($program)"
[ -z "$other" ] || echo "  other --eval    $(call_ms other) ms  ($other)"
if [ "$have_bc" -eq 1 ]; then
    echo "  bc              $(call_ms bc) ms"
else
    echo "  bc              not installed (bash tools/setup.sh --bench)"
fi
echo "  /bin/true       $(call_ms true) ms"
if [ "$have_bc" -eq 1 ]; then
    awk -v t="$(median tallimo.call)" -v b="$(median bc.call)" \
        'BEGIN { printf "  tallimo --eval takes %.2f times as long as bc\n", t / b }'
fi

# Throughput: a mix of accepted and refused lines of the usual shapes, read from a file.
awk -v n="$lines" 'BEGIN {
    srand(1)
    split("%d+%d|%d.%02d*3|(%d-%d)/7|-%d(%d)|%d/%d-1.5|%d+(%d*2)|%d*/%d|%d.%d.5", shape, "|")
    for (i = 0; i < n; i++) printf shape[i % 8 + 1] "\n", int(rand() * 100000), int(rand() * 100000)
}' > "$work/lines.txt"
time_lines() {
    local name=$1 start end rc=0
    shift
    start=$(date +%s%N)
    "$@" < "$work/lines.txt" > "$work/$name.out" || rc=$?
    end=$(date +%s%N)
    echo $((end - start)) >> "$work/$name.run"
    echo "$rc" > "$work/$name.rc"
}
runs=5
for ((r = 0; r < runs; r++)); do
    time_lines tallimo "$program" --eval
    [ -z "$other" ] || time_lines other "$other" --eval
    [ -z "$floor" ] || time_lines floor "$floor"
done
throughput() {
    awk -v t="$(median "$1.run")" -v n="$lines" -v p="$(wc -l < "$work/$1.out")" \
        -v rc="$(cat "$work/$1.rc")" -v label="$2" 'BEGIN {
        printf "  %-15s %.3f s, %.0f lines per second (%d lines printed, exit %d)\n",
            label, t / 1e9, n / (t / 1e9), p, rc
    }'
}
echo "$lines lines, median of $runs runs, on $(nproc) processors:"
throughput tallimo "tallimo --eval"
if [ -n "$other" ]; then
    throughput other "other --eval"
    cmp -s "$work/tallimo.out" "$work/other.out" && echo "  both printed the same answers" ||
        echo "  the two printed different answers"
fi
if [ -n "$floor" ]; then
    throughput floor "getline floor"
else
    echo "  getline floor   not built (the target bench_getline_floor)"
fi
