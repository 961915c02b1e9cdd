#!/usr/bin/env bash
# Times `tallimo --eval`: one call beside `bc` and `/bin/true` answering the same line, then the
# throughput over generated lines read from standard input (a benchmark that prints figures,
# not a test). Run it under `taskset -c 0` or `taskset -c 0,1` to see fewer processors.
# Usage: tools/bench-eval.sh [PROGRAM]   (default: build/bin/tallimo; LINES=n sets the count,
# a million by default; bc comes with bash tools/setup.sh --bench)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/bin/tallimo}"
lines="${LINES:-1000000}"
if [ ! -x "$program" ]; then
    echo "no program at $program: build it first" >&2
    exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One call: each command reads the line 12-(1+2*3)/2+4*5 from a file and prints its answer.
# The three take turns, a round of calls each, so that a busy moment of the machine falls on
# all of them alike; the figure is the median round's time per call.
echo '12-(1+2*3)/2+4*5' > "$work/one.txt"
calls=100
rounds=7
time_round() {
    local start end i
    start=$(date +%s%N)
    for ((i = 0; i < calls; i++)); do "$@" < "$work/one.txt" > /dev/null; done
    end=$(date +%s%N)
    echo $(((end - start) / calls))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > "$work/tallimo.ns"
: > "$work/bc.ns"
: > "$work/true.ns"
have_bc=0
command -v bc > /dev/null && have_bc=1
for ((r = 0; r < rounds; r++)); do
    time_round "$program" --eval >> "$work/tallimo.ns"
    [ "$have_bc" -eq 0 ] || time_round bc >> "$work/bc.ns"
    time_round /bin/true >> "$work/true.ns"
done
t_ns=$(median < "$work/tallimo.ns")
true_ns=$(median < "$work/true.ns")
if [ "$have_bc" -eq 1 ]; then
    bc_ns=$(median < "$work/bc.ns")
    awk -v t="$t_ns" -v b="$bc_ns" -v z="$true_ns" 'BEGIN {
        printf "one call: tallimo --eval %.2f ms, bc %.2f ms, /bin/true %.2f ms (tallimo %.2f times bc)\n",
            t / 1e6, b / 1e6, z / 1e6, t / b
    }'
else
    awk -v t="$t_ns" -v z="$true_ns" 'BEGIN {
        printf "one call: tallimo --eval %.2f ms, /bin/true %.2f ms (no bc: bash tools/setup.sh --bench)\n",
            t / 1e6, z / 1e6
    }'
fi

# Throughput: a mix of accepted and refused lines of the usual shapes.
awk -v n="$lines" 'BEGIN {
    srand(1)
    split("%d+%d|%d.%02d*3|(%d-%d)/7|-%d(%d)|%d/%d-1.5|%d+(%d*2)|%d*/%d|%d.%d.5", shape, "|")
    for (i = 0; i < n; i++) printf shape[i % 8 + 1] "\n", int(rand() * 100000), int(rand() * 100000)
}' > "$work/lines.txt"

start=$(date +%s.%N)
rc=0
"$program" --eval < "$work/lines.txt" > "$work/out.txt" || rc=$?
end=$(date +%s.%N)
printed=$(wc -l < "$work/out.txt")
awk -v s="$start" -v e="$end" -v n="$lines" -v p="$printed" -v rc="$rc" 'BEGIN {
    t = e - s
    printf "%d lines in %.3f s: %.0f lines per second (%d lines printed, exit %d)\n", n, t, n / t, p, rc
}'
# Many lines are typed on several workers at once, so the figure depends on the processors.
echo "on $(nproc) processors"
