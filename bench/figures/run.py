#!/usr/bin/env python3
"""Every performance figure of the game in one run, each beside its baseline.

    python3 bench/figures/run.py [--baseline REF] [--peer DIR] [--quick] [--out FILE]
    python3 bench/figures/agree.py FIRST.json SECOND.json   # the rows two runs agree on

The current checkout is built in build/ (as scripts/setup configures it), the baseline git
ref is exported and built in a folder of its own under the work folder (reused when it is
already there). Runs of the two (and of the engine peer, a Godot 3 scene) are interleaved,
A B A B ..., and each figure is the median of its runs with the spread beside it. CPU is
counted from outside over all threads of the process: /proc/PID/stat (utime + stime) while
it runs, or the rusage of the finished child. Window figures use one Xvfb server and Mesa's
llvmpipe for every program, and a preloaded swap counter (swap_counter.c) that notes each
presented frame, so frames are counted and the first one timed the same way for all.
Prints a Markdown table; the raw samples go to <work>/figures.json.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures_lib as fl  # noqa: E402
import figures_rows as rows  # noqa: E402


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--baseline", help="git ref to compare with (default: merge-base with main, or HEAD~1)")
    p.add_argument("--peer", default=os.environ.get("VORLA_PEER_DIR"),
                   help="folder of the Godot peer scene (or VORLA_PEER_DIR); its rows are skipped without it")
    p.add_argument("--quick", action="store_true", help="a short smoke run: fewer games, runs and seconds")
    p.add_argument("--work", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "vorla-figures"),
                   help="scratch folder: baseline build, logs, samples (default: $TMPDIR/vorla-figures)")
    p.add_argument("--build", default="build", help="build folder of the current checkout (default: build)")
    p.add_argument("--build-type", default="RelWithDebInfo",
                   help="CMake build type of both builds (default: RelWithDebInfo, what scripts/setup and "
                        "scripts/run give); a build folder of another type is configured again")
    p.add_argument("--baseline-build", help="a ready build folder of the baseline, used instead of building it: "
                                            "checked to be of the baseline commit, clean and of the build type")
    p.add_argument("--cores", default="0-7", help="the cores every window program is pinned to (taskset -c)")
    p.add_argument("--jobs", type=int, default=3, help="build jobs (default 3)")
    p.add_argument("--out", help="where the samples go (default: <work>/figures.json)")
    p.add_argument("--profile", action="store_true", help="also profile the headless games with perf (top 10 by self time)")
    p.add_argument("--only", default="", help="comma-separated rows to run: headless,memory,frame,start,capture")
    return p.parse_args(argv)


def main(argv):
    args = parse_args(argv)
    plan = fl.Plan.quick() if args.quick else fl.Plan.full()
    bench = fl.Bench(args, plan)
    try:
        bench.prepare()
        wanted = set(filter(None, args.only.split(","))) or set(rows.ALL)
        for name in rows.ALL:
            if name in wanted:
                rows.ALL[name](bench)
        if args.profile:
            rows.profile(bench)
    finally:
        bench.close()
    print(bench.table())
    bench.save()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
