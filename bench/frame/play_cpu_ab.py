#!/usr/bin/env python3
"""CPU of two builds' games over the same 5 s of play, taking turns: a quick check of whether
a frame grew dearer between two commits.

    xvfb-run -a -s "-screen 0 540x960x24" python3 bench/frame/play_cpu_ab.py A/vorla B/vorla [--rounds 7]

Each start gets caches of its own; one click starts the game, CPU over every thread of the
process is counted from /proc over the 5 s after a second of play. Prints each build's rounds,
their medians and the median of the round-by-round ratios A/B."""
import argparse, os, shutil, statistics, subprocess, tempfile, time


def cpu_seconds(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        fields = open(f"/proc/{pid}/task/{task}/stat").read().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def play(program, cores):
    folder = tempfile.mkdtemp()
    env = dict(os.environ, XDG_CACHE_HOME=folder + "/cache", XDG_DATA_HOME=folder + "/data",
               MESA_SHADER_CACHE_DIR=folder + "/mesa")
    game = subprocess.Popen(["taskset", "-c", cores, program, "--seed", "1", "--width", "540", "--height", "960"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2.5)
        subprocess.run(["xdotool", "mousemove", "270", "700", "click", "1"], check=True)
        time.sleep(1.0)
        before = cpu_seconds(game.pid)
        time.sleep(5)
        return (cpu_seconds(game.pid) - before) / 5
    finally:
        game.kill()
        game.wait()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cores", default="4-11")
    args = parser.parse_args()
    a, b = [], []
    for _ in range(args.rounds):
        a.append(play(args.a, args.cores))
        b.append(play(args.b, args.cores))
    for name, runs in (("A", a), ("B", b)):
        print(name, " ".join(f"{x:.3f}" for x in runs), f"median {statistics.median(runs):.3f} cores busy")
    print(f"A/B {statistics.median(x / y for x, y in zip(a, b)):.3f} (median of the rounds' ratios)")


if __name__ == "__main__":
    main()
