"""The figures, one function a row group; each interleaves its programs run by run."""
import json
import os
import shutil
import subprocess
import tempfile
import time

import figures_lib as fl
from figures_lib import median, summary

VORLA = "build/apps/vorla/vorla"
WINDOW = (540, 960)
FRAME_SIZES = ((540, 960), (1080, 1920))
SEED = "1"          # the same games for both builds
TRACE_SEED = "7"
# With this seed and no steering the first game is in play from about 1.5 s to 8.8 s after the
# click: the frame window sits inside it.
PLAY_STARTS_AFTER_CLICK = 2.0


def _check(result, what):
    if result.rc != 0:
        raise RuntimeError(f"{what} failed ({result.rc}): {result.stderr.strip()[-400:]}")


# ---------------------------------------------------------------- 1: headless games

def headless(b):
    p = b.plan
    walls = {"current": [], "baseline": []}
    cpus = {"current": [], "baseline": []}
    report = os.path.join(b.scratch("headless"), "report.txt")
    load = fl.load_label()
    for _ in range(p.headless_runs):
        for name, build in b.builds():
            cmd = ["taskset", "-c", "0,1", b.vorla(build), "--headless", "--autopilot", "--games", str(p.games),
                   "--seed", SEED, "--report", report]
            result = fl.run_measured(cmd)
            _check(result, f"{name}: {p.games} headless games")
            walls[name].append(result.wall)
            cpus[name].append(result.cpu)
            fl.note(f"headless {name}: {result.wall:.2f} s wall, {result.cpu:.2f} s CPU")
    b.raw["headless"] = {"wall": walls, "cpu": cpus}
    cmd = f"`taskset -c 0,1 {VORLA} --headless --autopilot --games {p.games} --seed {SEED} --report r.txt`"
    goal = "3 s" if p.games == 1000 else f"{3 * p.games / 1000:.2f} s (3 s per 1,000)"
    b.add(f"{p.games} headless autopilot games with the report, 2 cores: wall", cmd, walls["current"],
          walls["baseline"], digits=2, unit=" s", goal=goal, load=load)
    b.add("the same runs: CPU, all threads", "(rusage of the child)", cpus["current"], cpus["baseline"], digits=2,
          unit=" s", load=load)
    _traces(b)


def _traces(b):
    games = b.plan.trace_games
    digests = {}
    for name, build in b.builds():
        path = os.path.join(b.scratch("headless"), f"trace-{name}.jsonl")
        result = fl.run_measured([b.vorla(build), "--headless", "--autopilot", "--games", str(games),
                                  "--seed", TRACE_SEED, "--trace", path])
        _check(result, f"{name}: the {games}-game trace")
        digests[name] = fl.sha256(path)
    same = digests["current"] == digests["baseline"]
    b.raw["trace"] = digests
    cmd = f"`{VORLA} --headless --autopilot --games {games} --seed {TRACE_SEED} --trace t.jsonl`, then `cmp`"
    b.add(f"{games}-game seeded trace byte-identical to the baseline's", cmd, None, goal="yes",
          text={"vorla": "yes" if same else "no", "baseline": f"sha256 {digests['baseline'][:12]}"})


# ---------------------------------------------------------------- 2: memory

def memory(b):
    first, last = b.plan.memory_games
    load = fl.load_label()
    samples = {}
    for name, build in b.builds():
        samples[name] = _rss_by_games(b, name, build, first, last)
        fl.note(f"memory {name}: {samples[name]}")
    b.raw["memory"] = samples
    cmd = (f"`{VORLA} --headless --autopilot --games {last + EXTRA_GAMES} --seed {SEED} --report r.txt --trace t.jsonl`"
           ", VmRSS when the trace shows N games ended")
    for games in (first, last):
        cur, base = samples["current"].get(games), samples["baseline"].get(games)
        b.add(f"RSS after {games} games (sampled from /proc, one session)", cmd,
              [cur / 1024] if cur else None, [base / 1024] if base else None, unit=" MiB", load=load)
    growth = {name: _growth(s, first, last) for name, s in samples.items()}
    b.add(f"RSS growth per game, {first} to {last} games", "the two rows above", None, goal="~0 (flat)", load=load,
          text={"vorla": _kb(growth["current"]), "baseline": _kb(growth["baseline"])})


def _rss_by_games(b, name, build, first, last):
    """RSS when the trace shows `first` and `last` games ended. The session plays a few games
    more, so the last sample is taken in play, not while the program frees its memory at the
    end (the trace's buffer also reaches the file only then)."""
    folder = b.scratch("memory")
    trace = os.path.join(folder, f"trace-{name}.jsonl")
    if os.path.exists(trace):
        os.remove(trace)
    cmd = [b.vorla(build), "--headless", "--autopilot", "--games", str(last + EXTRA_GAMES), "--seed", SEED,
           "--report", os.path.join(folder, "report.txt"), "--trace", trace]
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ended, position, rss_at = 0, 0, {}
    while child.poll() is None:
        rss = fl.proc_rss_kib(child.pid)
        ended, position = _count_gameends(trace, ended, position)
        for target in (first, last):
            if ended >= target and target not in rss_at and rss and ended < last + EXTRA_GAMES:
                rss_at[target] = rss
        time.sleep(0.02)
    if child.returncode != 0:
        raise RuntimeError(f"{name}: the memory run failed ({child.returncode})")
    return rss_at


EXTRA_GAMES = 10


def _count_gameends(path, ended, position):
    try:
        with open(path, "rb") as f:
            f.seek(position)
            chunk = f.read()
    except FileNotFoundError:
        return ended, position
    whole = chunk[: chunk.rfind(b"\n") + 1]  # a line still being written waits for the next look
    return ended + whole.count(b'"ev":"gameend"'), position + len(whole)


def _growth(samples, first, last):
    if first in samples and last in samples and samples[first] and samples[last]:
        return (samples[last] - samples[first]) / (last - first)
    return None


def _kb(kib):
    return "n/a" if kib is None else f"{kib * 1.024:.1f} KB"


# ---------------------------------------------------------------- window programs

def _window_programs(b):
    programs = [(name, "vorla", build) for name, build in b.builds()]
    if b.peer:
        programs.append(("peer", "peer", None))
    return programs


def _command(b, kind, build, size=WINDOW):
    if kind == "peer":
        return b.pinned(b.peer_command(size))
    return b.pinned([b.vorla(build), "--seed", SEED, "--width", str(size[0]), "--height", str(size[1])])


def _wait_first_swap(child, swap_log, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        swaps = fl.read_swaps(swap_log)
        if swaps:
            return swaps[0][1]
        if child.poll() is not None:
            raise RuntimeError(f"the program ended ({child.returncode}) before its first frame")
        time.sleep(0.002)
    raise RuntimeError("no first frame within 30 s")


def _click(b, pid, size):
    env = dict(os.environ, DISPLAY=b.display)
    window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(pid)], env=env, capture_output=True,
                            text=True, timeout=10, check=True).stdout.split()[0]
    # The middle of the window, clear of the menu's controls.
    subprocess.run(["xdotool", "mousemove", "--window", window, str(size[0] // 2), str(size[1] // 2), "click", "1"],
                   env=env, check=True, timeout=10)


# ---------------------------------------------------------------- 3: CPU per frame in play

def frame(b):
    if not b.display:
        return
    p = b.plan
    for size in FRAME_SIZES:
        load = fl.load_label()
        results = {name: [] for name, _, _ in _window_programs(b)}
        for run in range(p.frame_runs):
            for name, kind, build in _window_programs(b):
                results[name].append(_frame_run(b, name, kind, build, run, size))
                fl.note(f"frame {size[0]}x{size[1]} {name}: {results[name][-1]}")
        b.raw[f"frame {size[0]}x{size[1]}"] = results
        cpu = {n: [r["cpu_ms"] for r in rs] for n, rs in results.items()}
        wall = {n: [r["wall_ms"] for r in rs] for n, rs in results.items()}
        cmd = (f"`{VORLA} --seed {SEED} --width {size[0]} --height {size[1]}` (the peer: `godot3 --path PEER "
               f"--audio-driver Dummy --resolution {size[0]}x{size[1]}`) in Xvfb, llvmpipe, pinned to cores "
               f"{b.args.cores}; one click, then CPU of the process over {p.frame_seconds:g} s of play / frames "
               "presented")
        goal = "0.80x the baseline and 0.45x the peer or less"
        b.add(f"CPU per frame in play, {size[0]}x{size[1]} X11 window, all threads", cmd, cpu["current"],
              cpu["baseline"], cpu.get("peer"), unit=" ms", goal=goal, load=load)
        b.add(f"frame interval in play (wall), {size[0]}x{size[1]}", "(the same runs)", wall["current"],
              wall["baseline"], wall.get("peer"), unit=" ms", load=load)


def _frame_run(b, name, kind, build, run, size):
    home = b.scratch(f"homes/{name}")
    swap_log = os.path.join(b.scratch("runs"), f"frame-{name}-{size[0]}-{run}.swaps")
    if os.path.exists(swap_log):
        os.remove(swap_log)
    env = b.window_env(home, swap_log)
    child = subprocess.Popen(_command(b, kind, build, size), env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        _wait_first_swap(child, swap_log)
        if kind == "vorla":
            time.sleep(0.3)
            _click(b, child.pid, size)
        _sleep_until(time.monotonic() + PLAY_STARTS_AFTER_CLICK)
        t0, cpu0 = time.monotonic(), fl.proc_cpu_seconds(child.pid)
        time.sleep(b.plan.frame_seconds)
        t1, cpu1 = time.monotonic(), fl.proc_cpu_seconds(child.pid)
        if child.poll() is not None or cpu0 is None or cpu1 is None:
            raise RuntimeError(f"{name} ended during the frame window")
    finally:
        fl.stop(child)
    swaps = fl.read_swaps(swap_log)
    frames = fl.frames_between(swaps, t0, t1)
    if frames == 0:
        raise RuntimeError(f"{name} presented no frame in the window")
    return {"frames": frames, "seconds": round(t1 - t0, 3), "cpu_ms": (cpu1 - cpu0) * 1000 / frames,
            "wall_ms": (t1 - t0) * 1000 / frames, "proc_cpu_s": round(cpu1 - cpu0, 3),
            "swap_counter_cpu_ms": _swap_counter_cpu_ms(swaps, t0, t1)}


def _swap_counter_cpu_ms(swaps, t0, t1):
    """The same CPU read by the swap counter at the frames: a check on the /proc figure."""
    inside = [s for s in swaps if t0 < s[1] <= t1]
    if len(inside) < 2:
        return None
    return (inside[-1][2] - inside[0][2]) * 1000 / (inside[-1][0] - inside[0][0])


def _sleep_until(when):
    time.sleep(max(0.0, when - time.monotonic()))


# ---------------------------------------------------------------- 4: start to first drawn frame

def start(b):
    """Cold: every cache of the program (Mesa's shader cache, XDG_CACHE_HOME) in a folder made
    new for that one start and checked to be empty just before it; it is removed after.
    Warm: the program's lasting caches, filled by a first start that is not counted and
    checked to hold files before every warm start."""
    if not b.display:
        return
    programs = _window_programs(b)
    load = fl.load_label()
    for name, kind, build in programs:
        _start_once(b, name, kind, build, None)  # data folder and warm caches in place
    results = {name: {"cold": [], "warm": [], "cold_cache_files": []} for name, _, _ in programs}
    for run in range(b.plan.start_runs):
        for name, kind, build in programs:
            cold = tempfile.mkdtemp(prefix=f"cold-{name}-", dir=b.scratch("cold-caches"))
            try:
                results[name]["cold"].append(_start_once(b, name, kind, build, cold))
                results[name]["cold_cache_files"].append(_files_in(cold))
            finally:
                shutil.rmtree(cold, ignore_errors=True)
            warm = os.path.join(b.scratch(f"homes/{name}"), "cache")
            if _files_in(warm) == 0:
                raise RuntimeError(f"{name}: the warm cache {warm} is empty")
            results[name]["warm"].append(_start_once(b, name, kind, build, None))
        fl.note(f"start run {run}: " + ", ".join(f"{n} {r['cold'][-1]:.0f}/{r['warm'][-1]:.0f} ms"
                                                 for n, r in results.items()))
    b.raw["start"] = results
    for name, r in results.items():
        if not any(r["cold_cache_files"]):
            b.notes.append(f"{name}'s cold starts left nothing in their caches: the caches were not in use.")
    cmd = (f"`{VORLA} --seed {SEED}` (the peer: `godot3 --path PEER --audio-driver Dummy`), pinned to cores "
           f"{b.args.cores}: launch to the return of the first buffer swap (swap counter), X11 window under Xvfb")
    goals = {"cold": "0.50x the peer or less", "warm": ""}
    for state, how in (("cold", "every cache new and empty, checked"), ("warm", "caches filled")):
        b.add(f"start to first drawn frame, {state} ({how})", cmd, results["current"][state],
              results["baseline"][state], results.get("peer", {}).get(state), digits=0, unit=" ms",
              goal=goals[state], load=load)


def _files_in(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def _start_once(b, name, kind, build, cold_cache):
    swap_log = os.path.join(b.scratch("runs"), f"start-{name}.swaps")
    if os.path.exists(swap_log):
        os.remove(swap_log)
    env = b.window_env(b.scratch(f"homes/{name}"), swap_log, cold_cache)
    if cold_cache and _files_in(cold_cache):
        raise RuntimeError(f"{name}: the cold cache {cold_cache} is not empty")
    launched = time.monotonic()
    child = subprocess.Popen(_command(b, kind, build), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first = _wait_first_swap(child, swap_log)
    finally:
        fl.stop(child)
    return (first - launched) * 1000


# ---------------------------------------------------------------- 5: frame capture cost

CAPTURE_SIZES = ((540, 960), (1080, 1920))


def capture(b):
    """Capture on against off within one process: the capture bench plays blocks of frames
    with the game's capture switched on and off in turns and gives the median cost of the
    pairs. A process is a round; rounds of the two sizes take turns. Two processes' frames
    differ by more than capture costs on a shared machine, which made the figures of separate
    on and off processes swing from -10 % to +50 %."""
    if not b.display:
        return
    program = b.capture_bench(b.current_build)
    if not program:
        b.notes.append("Capture rows: no capture bench in the current build.")
        return
    if not b.capture_bench(b.baseline_build):
        b.notes.append("Capture rows: the baseline build has no capture bench; the rows compare capture on and off "
                       "in the current build.")
    load_at_start = fl.load_label()
    results = {}
    for run in range(b.plan.capture_runs):
        for w, h in CAPTURE_SIZES:
            sample = _capture_run(b, program, w, h, run)
            results.setdefault(f"{w}x{h}", []).append(sample)
            fl.note(f"capture {w}x{h} run {run}: {sample}")
    b.raw["capture"] = results
    load = f"{load_at_start} at the start, {fl.load_label()} at the end"
    for w, h in CAPTURE_SIZES:
        _capture_rows(b, results[f"{w}x{h}"], w, h, load)


def _capture_rows(b, samples, w, h, load):
    cmd = (f"`SDL_VIDEODRIVER=x11 build/bench/capture/vorla_capture_bench --benchmark_filter=^BM_CaptureOnOff/{w}/{h}/`"
           f" under Xvfb, llvmpipe, pinned to cores {b.args.cores}: after 300 frames of warm-up, 40 pairs of "
           "20-frame blocks, capture on and off in turns; a run is one process, its figure the median of its pairs")
    for unit, what in (("cpu_cost_pct", "CPU, all threads"), ("wall_cost_pct", "wall")):
        b.add(f"frame capture cost at {w}x{h}, X11 window: {what} of a whole frame, on against off in one process",
              cmd if unit == "cpu_cost_pct" else "(the same runs)", [s[unit] for s in samples], unit=" %",
              signed=True, goal="under 5 %", load=load)


def _capture_run(b, program, w, h, run, attempts=3):
    """One process, started again when it fails before its figures (its window can fail to
    open now and then: SDL's X11 driver does not always reach the display)."""
    for attempt in range(1, attempts + 1):
        try:
            return _capture_process(b, program, w, h, run)
        except RuntimeError as e:
            if attempt == attempts:
                raise
            fl.note(f"capture {w}x{h}: {e}; starting it again")
    return None


def _capture_process(b, program, w, h, run):
    swap_log = os.path.join(b.scratch("runs"), f"capture-{w}-{run}.swaps")
    env = b.window_env(b.scratch("homes/capture"), swap_log)
    env["SDL_VIDEODRIVER"] = "x11"
    env["TMPDIR"] = b.scratch("tmp/capture")
    cmd = b.pinned([program, f"--benchmark_filter=^BM_CaptureOnOff/{w}/{h}/", "--benchmark_format=json"])
    result = fl.run_measured(cmd, env=env, timeout=900)
    _check(result, f"the capture bench at {w}x{h}")
    try:
        bench = json.loads(result.stdout)["benchmarks"][0]
    except (ValueError, KeyError, IndexError) as e:
        raise RuntimeError(f"no figures from the capture bench ({e}): {result.stderr.strip()[-300:]}") from e
    if bench.get("error_occurred"):
        raise RuntimeError(bench.get("error_message", "the capture bench failed"))
    return {key: bench[key] for key in ("cpu_cost_pct", "wall_cost_pct", "cpu_off_ms", "pairs", "copies_while_off")}


ALL = {"headless": headless, "memory": memory, "frame": frame, "start": start, "capture": capture}


# ---------------------------------------------------------------- profile (on request)

def profile(b):
    """The ten functions with the most self time in the headless games, sampled by perf."""
    if not shutil.which("perf"):
        b.notes.append("Profile skipped: perf is not installed (apt-get install linux-perf).")
        return
    data = os.path.join(b.scratch("profile"), "perf.data")
    games = str(b.plan.games)
    record = ["perf", "record", "-F", "999", "-o", data, "--", "taskset", "-c", "0,1", b.vorla(b.current_build),
              "--headless", "--autopilot", "--games", games, "--seed", SEED]
    _check(fl.run_measured(record), "perf record")
    report = subprocess.run(["perf", "report", "-i", data, "--no-children", "--sort", "symbol", "--stdio", "-g", "none"],
                            capture_output=True, text=True, check=True).stdout
    top = [line.strip() for line in report.splitlines() if line.strip() and not line.startswith("#")][:10]
    b.notes.append(f"Self time in `perf record -F 999 -- taskset -c 0,1 {VORLA} --headless --autopilot --games {games}"
                   f" --seed {SEED}` (`perf report --no-children --sort symbol`): "
                   + "; ".join(_profile_line(line) for line in top))


def _profile_line(line):
    """'11.3% Scene::frame' out of perf's '11.34%  [.] vorla::engine::Scene::frame   -  -'."""
    words = [w for w in line.split() if w not in ("[.]", "[k]", "-")]
    return " ".join(words).replace("vorla::", "")
