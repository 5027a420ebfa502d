#!/usr/bin/env python3
"""CPU per frame in play over every thread of the process, in a real X11 window (Xvfb):
anti-aliasing choices and frame capture side by side, runs interleaved in random order,
medians and spread; with --peer, the engine peer's scene in the same Xvfb.

  python3 bench/frame/window_cpu.py [--build build] [--rounds 5] [--frames 600] [--peer DIR]

The peer (a Godot 3 project) runs for two frame counts; the difference of its process CPU
over the difference of frames is its CPU per frame, start-up left out."""
import argparse, json, os, random, resource, shutil, statistics, subprocess, sys, tempfile, time

CONFIGS = [
    ("540x960", "msaa", "off"), ("540x960", "fxaa", "off"), ("540x960", "auto", "off"), ("540x960", "auto", "on"),
    ("1080x1920", "auto", "off"), ("1080x1920", "auto", "on"),
]


def start_xvfb():
    # Numbers well above those xvfb-run and desktops take; a server that did not come up
    # (the number was taken meanwhile) is passed over.
    for display in random.sample(range(300, 900), 40):
        if os.path.exists(f"/tmp/.X11-unix/X{display}") or os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x2048x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if server.poll() is not None:
                break
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                time.sleep(0.2)
                if server.poll() is None:
                    return server, f":{display}"
            time.sleep(0.1)
        server.kill()
        server.wait()
    sys.exit("window_cpu.py: no Xvfb display could be started")


def vorla_run(program, env, size, aa, capture, frames):
    out = subprocess.run([program, "--size", size, "--aa", aa, "--capture", capture, "--frames", str(frames)],
                         env=env, capture_output=True, text=True, timeout=600)
    if out.returncode != 0:
        sys.exit(f"window_cpu.py: {program} failed: {out.stderr.strip()}")
    return json.loads(out.stdout.strip().splitlines()[-1])


def child_cpu_seconds(command, env, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def peer_run(peer, env, frames):
    short, long_ = 120, 120 + frames
    command = lambda n: ["godot3", "--path", peer, f"--frames={n}"]
    return (child_cpu_seconds(command(long_), env, peer) - child_cpu_seconds(command(short), env, peer)) * 1e3 / frames


def summary(values):
    values = sorted(values)
    return f"median {statistics.median(values):6.2f} ms  (min {values[0]:.2f}, max {values[-1]:.2f}, n {len(values)})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--peer", help="the engine peer's Godot project folder")
    args = parser.parse_args()
    program = os.path.join(args.build, "bench/frame/vorla_window_frames")
    if not os.access(program, os.X_OK):
        sys.exit(f"window_cpu.py: no {program} (build it first)")
    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="vorla-window-cpu-")
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", HOME=home,
               XDG_CACHE_HOME=os.path.join(home, "cache"))
    peer = None
    if args.peer:
        peer = os.path.join(home, "peer")
        shutil.copytree(args.peer, peer)
    cpu, wall, chosen = {}, {}, {}
    try:
        for _ in range(args.rounds):
            jobs = list(CONFIGS) + ([("peer",)] if peer else [])
            random.shuffle(jobs)
            for job in jobs:
                if job[0] == "peer":
                    cpu.setdefault(job, []).append(peer_run(peer, env, args.frames))
                    continue
                result = vorla_run(program, env, *job, args.frames)
                cpu.setdefault(job, []).append(result["cpu_ms"])
                wall.setdefault(job, []).append(result["wall_ms"])
                chosen[job] = result["aa"]
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)
    print(f"CPU per frame in play, every thread of the process ({args.rounds} rounds of {args.frames} frames, interleaved):")
    for job in CONFIGS + ([("peer",)] if peer else []):
        if job not in cpu:
            continue
        name = "engine peer (Godot 3), 540x960" if job[0] == "peer" else \
            f"vorla {job[0]:>9}, aa {job[1]}{' (' + chosen[job] + ')' if job[1] == 'auto' else ''}, capture {job[2]}"
        line = f"  {name:<46} cpu {summary(cpu[job])}"
        if job in wall:
            line += f"   wall {statistics.median(wall[job]):.2f} ms"
        print(line)
    for size in ("540x960", "1080x1920"):
        off, on = cpu.get((size, "auto", "off")), cpu.get((size, "auto", "on"))
        if off and on:
            ratios = [b / a - 1 for a, b in zip(off, on)]
            print(f"  capture at {size}: {100 * statistics.median(ratios):+.1f} % of a frame's CPU "
                  f"(per round: {', '.join(f'{100 * r:+.1f}' for r in ratios)})")
    if peer and ("540x960", "auto", "off") in cpu:
        ratios = [a / b for a, b in zip(cpu[("540x960", "auto", "off")], cpu[("peer",)])]
        print(f"  vorla / peer at 540x960: {statistics.median(ratios):.2f} (per round: {', '.join(f'{r:.2f}' for r in ratios)})")


if __name__ == "__main__":
    main()
