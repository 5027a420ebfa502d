#!/usr/bin/env python3
"""Start to the first drawn frame in a real X11 window (Xvfb), cold (an empty Mesa shader
cache) and warm (the cache a start before filled), starts interleaved, medians and spread.

  python3 bench/frame/start_time.py [--program build/apps/vorla/vorla] [--starts 9] [--baseline OTHER]

With --baseline another build of the game (an earlier commit) starts in turn with it.

"outside" is from starting the process to its "first frame after" log line; "logged" is
the game's own count from main() to the first frame's swap."""
import argparse, os, random, re, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.dirname(__file__))
from window_cpu import start_xvfb  # noqa: E402


def one_start(program, env):
    started = time.monotonic()
    game = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    logged = None
    try:
        deadline = started + 20
        for line in game.stdout:
            match = re.search(r"first frame after (\d+) ms", line)
            if match:
                logged = int(match.group(1))
                break
            if time.monotonic() > deadline:
                break
        seen = (time.monotonic() - started) * 1e3
    finally:
        game.kill()
        game.wait()
    if logged is None:
        sys.exit("start_time.py: the game showed no first frame")
    return logged, seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="build/apps/vorla/vorla")
    parser.add_argument("--starts", type=int, default=9)
    parser.add_argument("--baseline")
    args = parser.parse_args()
    programs = {"": args.program}
    if args.baseline:
        programs["baseline "] = args.baseline
    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="vorla-start-")
    base = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", HOME=home,
                XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"))
    results = {}
    try:
        for name, program in programs.items():  # fills each program's warm cache
            one_start(program, dict(base, MESA_SHADER_CACHE_DIR=os.path.join(home, f"warm-{len(name)}")))
        for i in range(args.starts):
            runs = [(name, kind) for name in programs for kind in ("cold", "warm")]
            random.shuffle(runs)
            for name, kind in runs:
                cache = os.path.join(home, f"cold-{len(name)}-{i}" if kind == "cold" else f"warm-{len(name)}")
                results.setdefault(name + kind, []).append(one_start(programs[name], dict(base, MESA_SHADER_CACHE_DIR=cache)))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)
    print(f"start to the first drawn frame, X11 window under Xvfb, {args.starts} starts each, interleaved:")
    for kind, runs in results.items():
        outside = sorted(r[1] for r in runs)
        logged = sorted(r[0] for r in runs)
        print(f"  {kind}: outside median {statistics.median(outside):.0f} ms (min {outside[0]:.0f}, max {outside[-1]:.0f}); "
              f"logged median {statistics.median(logged):.0f} ms")


if __name__ == "__main__":
    main()
