#!/usr/bin/env bash
# 1,000 autopilot games with the balance report on two CPUs, a baseline program and the
# current one taking turns, and the median wall and CPU seconds (user + system, all threads)
# of each. The two reports must match byte for byte up to their landings by score level (which
# a fix of how landings are counted there may change without changing a game).
#   bench/headless/batch_compare.sh BASELINE [PROGRAM] [RUNS]
set -euo pipefail

base="${1:?usage: batch_compare.sh BASELINE [PROGRAM] [RUNS]}"
program="${2:-build/apps/vorla/vorla}"
runs="${3:-5}"
for p in "$base" "$program"; do [ -x "$p" ] || { echo "batch_compare.sh: no program at $p" >&2; exit 1; }; done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Appends "<wall s> <cpu s>" of one run to the file named for its program.
one_run() {
    local name="$1" program="$2"
    local TIMEFORMAT="%R %U %S"
    { time taskset -c 0,1 "$program" --headless --autopilot --games 1000 --report "$out/$name.txt" >/dev/null 2>"$out/$name.err"; } \
        2>"$out/time"
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$out/time" >>"$out/$name.runs"
}

for ((i = 0; i < runs; ++i)); do
    one_run base "$base"
    one_run current "$program"
done
games_part() { sed '/^Landings by score level/,$d' "$1"; }
cmp -s <(games_part "$out/base.txt") <(games_part "$out/current.txt") || { echo "batch_compare.sh: the reports differ" >&2; exit 1; }
for name in base current; do
    echo "$name: wall $(cut -d' ' -f1 "$out/$name.runs" | median) s, cpu $(cut -d' ' -f2 "$out/$name.runs" | median) s" \
         "(runs: $(cut -d' ' -f1 "$out/$name.runs" | tr '\n' ' '))"
done
