#!/usr/bin/env bash
# Seeded autopilot traces of two builds, byte for byte: an engine change must leave every game
# as it was. Ten games a run, for each seed and frame rate; the first difference is shown.
#   bench/headless/trace_compare.sh BASELINE [PROGRAM] [SEEDS] [FRAME_RATES]
# SEEDS is a count (seeds 1..N, 30 by default), FRAME_RATES a list ("25 30 60 144").
set -euo pipefail

base="${1:?usage: trace_compare.sh BASELINE [PROGRAM] [SEEDS] [FRAME_RATES]}"
program="${2:-build/apps/vorla/vorla}"
seeds="${3:-30}"
rates="${4:-25 30 60 144}"
for p in "$base" "$program"; do [ -x "$p" ] || { echo "trace_compare.sh: no program at $p" >&2; exit 1; }; done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

runs=0
differ=0
for ((seed = 1; seed <= seeds; ++seed)); do
    for fps in $rates; do
        for side in base current; do
            p="$base"
            [ "$side" = current ] && p="$program"
            "$p" --headless --autopilot --games 10 --seed "$seed" --fps "$fps" --trace "$out/$side.jsonl" \
                >/dev/null 2>"$out/$side.err"
        done
        runs=$((runs + 1))
        if ! cmp -s "$out/base.jsonl" "$out/current.jsonl"; then
            differ=$((differ + 1))
            echo "seed $seed, $fps fps: the traces differ" >&2
            diff <(cat "$out/base.jsonl") <(cat "$out/current.jsonl") | head -4 >&2 || true
        fi
    done
done
echo "$runs runs, $differ with different traces"
[ "$differ" -eq 0 ]
