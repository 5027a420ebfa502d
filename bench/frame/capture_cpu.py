#!/usr/bin/env python3
"""What frame capture costs in a real X11 window (Xvfb): CPU per frame in play over every
thread of the process, capture off and on, drawn straight into the window (as the game
does) or into a screen buffer of our own that is then copied into the window; runs
interleaved in random order, medians and per-round ratios.

  python3 bench/frame/capture_cpu.py [--build build] [--rounds 3] [--frames 300] [--sizes 540x960,1080x1920]
                                     [--baseline OTHER/bench/frame/vorla_window_frames]

--baseline: another build's vorla_window_frames (an earlier commit), run in the same rounds
with capture off and on in the window."""
import argparse, os, random, shutil, statistics, subprocess, sys, tempfile

sys.path.insert(0, os.path.dirname(__file__))
from window_cpu import start_xvfb  # noqa: E402


def run(program, env, size, capture, buffer, frames):
    command = [program, "--size", size, "--capture", capture, "--frames", str(frames), "--warmup", "300"]
    if buffer:
        command += ["--buffer", buffer]
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=900)
    if out.returncode != 0:
        sys.exit(f"capture_cpu.py: {program} failed: {out.stderr.strip()}")
    import json
    return json.loads(out.stdout.strip().splitlines()[-1])["cpu_ms"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--sizes", default="540x960,1080x1920")
    parser.add_argument("--baseline")
    args = parser.parse_args()
    program = os.path.join(args.build, "bench/frame/vorla_window_frames")
    if not os.access(program, os.X_OK):
        sys.exit(f"capture_cpu.py: no {program} (build it first)")
    jobs = []
    for size in args.sizes.split(","):
        for capture in ("off", "on"):
            for buffer in ("window", "own"):
                jobs.append(("vorla", size, capture, buffer))
            if args.baseline:
                jobs.append(("baseline", size, capture, None))
    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="vorla-capture-cpu-")
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", HOME=home,
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    cpu = {}
    try:
        for _ in range(args.rounds):
            random.shuffle(jobs)
            for job in jobs:
                binary = program if job[0] == "vorla" else args.baseline
                cpu.setdefault(job, []).append(run(binary, env, job[1], job[2], job[3], args.frames))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)
    print(f"CPU per frame in play, every thread ({args.rounds} rounds of {args.frames} frames, interleaved):")
    for job in sorted(cpu):
        values = sorted(cpu[job])
        name = f"{job[0]} {job[1]:>9} capture {job[2]:<3} {'into ' + job[3] if job[3] else ''}"
        print(f"  {name:<44} median {statistics.median(values):6.2f} ms (min {values[0]:.2f}, max {values[-1]:.2f})")

    def versus(a, b, label):
        if a in cpu and b in cpu:
            ratios = [y / x - 1 for x, y in zip(cpu[a], cpu[b])]
            print(f"  {label}: {100 * statistics.median(ratios):+.1f} % "
                  f"(per round: {', '.join(f'{100 * r:+.1f}' for r in ratios)})")

    for size in args.sizes.split(","):
        versus(("vorla", size, "off", "window"), ("vorla", size, "on", "window"), f"capture in the window, {size}")
        versus(("vorla", size, "off", "window"), ("vorla", size, "on", "own"),
               f"capture from our own buffer against the plain window, {size}")
        versus(("vorla", size, "off", "window"), ("vorla", size, "off", "own"), f"our own buffer alone, {size}")
        versus(("baseline", size, "off", None), ("vorla", size, "off", "window"), f"this build against the baseline, capture off, {size}")
        versus(("baseline", size, "on", None), ("vorla", size, "on", "window"), f"this build against the baseline, capture on, {size}")


if __name__ == "__main__":
    main()
