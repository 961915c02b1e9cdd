#!/usr/bin/env bash
# Times `tallimo --eval` over a million generated lines read from standard input (a benchmark
# that prints figures, not a test).
# Usage: tools/bench-eval.sh [PROGRAM]   (default: build/bin/tallimo)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/bin/tallimo}"
lines=1000000
if [ ! -x "$program" ]; then
    echo "no program at $program: build it first" >&2
    exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A mix of accepted and refused lines of the usual shapes.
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
# The lines are typed on several workers at once, so the figure depends on the processors.
echo "on $(nproc) processors"
