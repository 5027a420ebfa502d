#!/usr/bin/env python3
"""One Google Benchmark figure of this build beside a baseline build's, in one run.

    python3 bench/figures/paired.py --baseline-build BASE_BUILD [--rounds 6] [--cores 10-12]
        --figure NAME [--figure NAME...] -- bench/game/game_bench --benchmark_filter=frame_during_play

The program (a path inside a build folder, the same for both builds) runs once a round for
each build, the first build of a round alternating, pinned with `taskset` to the cores
given. A figure is a benchmark's counter or `real_time` / `cpu_time`, named
`BENCHMARK:FIELD` (BENCHMARK a regular expression the benchmark's name must match); with
--benchmark_repetitions a process's figure is the median of its repetitions. Each round
gives the ratio this build / baseline; the output is the median with the range of the
rounds for each build and for the ratio, the load at the start and the end and the cores.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(REPO, "build"), help="this build's folder (default: build)")
    p.add_argument("--baseline-build", required=True, help="the baseline's build folder")
    p.add_argument("--rounds", type=int, default=6)
    p.add_argument("--cores", default="0-2", help="taskset -c cores (default 0-2)")
    p.add_argument("--figure", action="append", required=True, help="BENCHMARK:FIELD, e.g. frame_during_play:cpu_time")
    p.add_argument("--out", help="where the samples go as JSON")
    p.add_argument("program", nargs=argparse.REMAINDER, help="-- PROGRAM ARGS..., PROGRAM relative to a build folder")
    args = p.parse_args(argv)
    if args.program and args.program[0] == "--":
        args.program = args.program[1:]
    if not args.program:
        p.error("no program given")
    return args


def load():
    one, five, _ = os.getloadavg()
    return f"{one:.1f} (5 min {five:.1f})"


def figures_of(output, wanted):
    """{figure: value} from one process's JSON output: the median over its repetitions."""
    found = {}
    for bench in json.loads(output)["benchmarks"]:
        if bench.get("run_type") == "aggregate" or bench.get("error_occurred"):
            continue
        for figure in wanted:
            name, field = figure.rsplit(":", 1)
            if re.search(name, bench["run_name"]) and field in bench:
                found.setdefault(figure, []).append(float(bench[field]))
    missing = [f for f in wanted if f not in found]
    if missing:
        raise RuntimeError(f"no {', '.join(missing)} in the output")
    return {f: statistics.median(xs) for f, xs in found.items()}


def run_once(build, args):
    cmd = ["taskset", "-c", args.cores, os.path.join(build, args.program[0]), *args.program[1:],
           "--benchmark_format=json"]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=1800)
    if out.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed ({out.returncode}): {out.stderr.strip()[-400:]}")
    return figures_of(out.stdout, args.figure)


def spread(xs, digits=3):
    return f"{statistics.median(xs):.{digits}g} ({min(xs):.{digits}g}..{max(xs):.{digits}g})"


def main(argv):
    args = parse_args(argv)
    builds = {"current": os.path.abspath(args.build), "baseline": os.path.abspath(args.baseline_build)}
    samples = {name: {f: [] for f in args.figure} for name in builds}
    load_at_start = load()
    for round_ in range(args.rounds):
        order = list(builds) if round_ % 2 == 0 else list(reversed(builds))
        for name in order:
            for figure, value in run_once(builds[name], args).items():
                samples[name][figure].append(value)
        print(f"[paired] round {round_ + 1} of {args.rounds} done", file=sys.stderr, flush=True)
    load_at_end = load()
    result = {"load_at_start": load_at_start, "load_at_end": load_at_end, "cores": args.cores,
              "cpu_count": os.cpu_count(), "samples": samples, "program": args.program}
    for figure in args.figure:
        cur, base = samples["current"][figure], samples["baseline"][figure]
        ratios = [c / b for c, b in zip(cur, base) if b]
        result.setdefault("ratios", {})[figure] = ratios
        print(f"{figure}: this build {spread(cur)}, baseline {spread(base)}, ratio {spread(ratios)} "
              f"({args.rounds} rounds)")
    print(f"load {load_at_start} at the start, {load_at_end} at the end, {os.cpu_count()} cores; "
          f"pinned to cores {args.cores}")
    if args.out:
        with open(args.out, "w") as f:
            json.dump(result, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
