"""The bench's instruments: builds, the X server, measured child processes, statistics, the table."""
import dataclasses
import hashlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
HERE = os.path.dirname(os.path.abspath(__file__))
TICKS = os.sysconf("SC_CLK_TCK")
SCREEN = "1080x1920x24"
BUILD_TARGETS = ["vorla", "vorla_capture_bench"]


def cmake_cache(build_dir):
    """The entries of a build folder's CMakeCache.txt, name to value."""
    entries = {}
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            for line in f:
                if ":" in line and "=" in line and not line.startswith(("#", "//")):
                    name, rest = line.split(":", 1)
                    entries[name] = rest.split("=", 1)[1].strip()
    except FileNotFoundError:
        pass
    return entries


def note(text):
    print(f"[figures] {text}", file=sys.stderr, flush=True)


@dataclasses.dataclass
class Plan:
    """How much to run: the full run takes about 15 minutes, the quick one about 2."""
    games: int
    headless_runs: int
    trace_games: int
    memory_games: tuple
    frame_runs: int
    frame_seconds: float
    start_runs: int
    capture_runs: int

    @staticmethod
    def full():
        return Plan(games=1000, headless_runs=3, trace_games=100, memory_games=(100, 2000),
                    frame_runs=5, frame_seconds=6.0, start_runs=7, capture_runs=6)

    @staticmethod
    def quick():
        return Plan(games=150, headless_runs=1, trace_games=100, memory_games=(100, 300),
                    frame_runs=1, frame_seconds=3.0, start_runs=2, capture_runs=1)


# ---------------------------------------------------------------- statistics

def median(xs):
    return statistics.median(xs) if xs else None


def spread(xs, digits):
    if not xs:
        return ""
    return f"{min(xs):.{digits}f}..{max(xs):.{digits}f}"


def fmt(value, digits, unit="", signed=False):
    if value is None:
        return "n/a"
    return f"{value:{'+' if signed else ''}.{digits}f}{unit}"


def summary(xs, digits, unit="", signed=False):
    """'median unit (min..max, n runs)' of the samples."""
    if not xs:
        return "n/a"
    text = fmt(median(xs), digits, unit, signed)
    if len(xs) > 1:
        text += f" ({spread(xs, digits)}, {len(xs)} runs)"
    return text


def ratios(a, b):
    """Ratios of runs made side by side (a[i] and b[i] in the same round), or, when the runs
    do not pair up, the one ratio of the medians."""
    if not a or not b:
        return []
    if len(a) == len(b):
        return [x / y for x, y in zip(a, b) if y]
    mb = median(b)
    return [median(a) / mb] if mb else []


def ratio_text(xs):
    if not xs:
        return "n/a"
    text = f"{median(xs):.2f}x"
    if len(xs) > 1:
        text += f" ({min(xs):.2f}..{max(xs):.2f})"
    return text


def ratio(a, b):
    return ratio_text(ratios(a, b))


def load_label():
    """The machine's load averages and cores, for figures that move with them."""
    one, five, _ = os.getloadavg()
    return f"load {one:.1f} (5 min {five:.1f}), {os.cpu_count()} cores"


# ---------------------------------------------------------------- processes

def proc_cpu_seconds(pid):
    """utime + stime of every thread of the process so far, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None
    return (int(fields[11]) + int(fields[12])) / TICKS


def proc_rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        return None
    return None


@dataclasses.dataclass
class Finished:
    rc: int
    wall: float
    cpu: float       # user + system of the child and every thread it had
    max_rss_kib: int
    stdout: str
    stderr: str


def run_measured(cmd, env=None, timeout=600, cwd=None):
    """Runs a command to its end; wall clock and CPU over all its threads from its rusage."""
    out_path, err_path = _scratch_pair()
    with open(out_path, "w") as out, open(err_path, "w") as err:
        start = time.monotonic()
        child = subprocess.Popen(cmd, env=env, stdout=out, stderr=err, cwd=cwd)
        rc, usage = _wait4(child, timeout)
        wall = time.monotonic() - start
    return Finished(rc, wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
                    _read_and_remove(out_path), _read_and_remove(err_path))


def _wait4(child, timeout):
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            child.returncode = os.waitstatus_to_exitcode(status)
            return child.returncode, usage
        if time.monotonic() > deadline:
            child.kill()
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            return -9, usage
        time.sleep(0.01)


_scratch = {"dir": None, "n": 0}


def _scratch_pair():
    _scratch["n"] += 1
    base = os.path.join(_scratch["dir"], f"out{_scratch['n']}")
    return base + ".stdout", base + ".stderr"


def _read_and_remove(path):
    with open(path, errors="replace") as f:
        text = f.read()
    os.remove(path)
    return text


def stop(child):
    """Ends a program the bench started, first politely."""
    if child.poll() is not None:
        return
    child.send_signal(signal.SIGTERM)
    try:
        child.wait(timeout=5)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


# ---------------------------------------------------------------- swap log

def read_swaps(path):
    """[(frame, monotonic seconds, process CPU seconds)] the swap counter wrote so far."""
    swaps = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and line.endswith("\n"):
                    swaps.append((int(parts[0]), int(parts[1]) / 1e9, int(parts[2]) / 1e9))
    except FileNotFoundError:
        pass
    return swaps


def frames_between(swaps, t0, t1):
    return sum(1 for _, t, _ in swaps if t0 < t <= t1)


# ---------------------------------------------------------------- the bench

class Bench:
    def __init__(self, args, plan):
        self.args = args
        self.plan = plan
        self.work = os.path.abspath(args.work)
        self.rows = []       # dicts made by add()
        self.raw = {}
        self.notes = []
        self.xvfb = None
        self.display = None
        self.peer = None

    # ------------------------------------------------------------ setup

    def prepare(self):
        os.makedirs(self.work, exist_ok=True)
        _scratch["dir"] = self.scratch("runs")
        self.current_build = os.path.abspath(os.path.join(REPO, self.args.build))
        self.baseline_ref = self.args.baseline or self.default_baseline()
        self.baseline_name = self.args.baseline or "the merge-base with main"
        self.baseline_sha = self.git("rev-parse", "--verify", self.baseline_ref + "^{commit}")
        self.build_current()
        self.baseline_build = self.build_baseline()
        self.swap_counter = self.compile_swap_counter()
        self.start_xvfb()
        self.peer = self.prepare_peer()
        head = self.git("rev-parse", "--short=12", "HEAD")
        dirty = " (with uncommitted changes)" if self.git("status", "--porcelain", "--untracked-files=no") else ""
        self.head = head + dirty
        self.load_at_start = load_label()
        self.header = (f"Vorla {head}{dirty} against baseline {self.baseline_name} "
                       f"({self.baseline_sha[:12]}), both {self.args.build_type}; "
                       f"{'quick' if self.args.quick else 'full'} run; window programs pinned to cores "
                       f"{self.args.cores}; {self.load_at_start} at the start")

    def scratch(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def git(self, *args):
        return subprocess.run(["git", "-C", REPO, *args], check=True, capture_output=True, text=True).stdout.strip()

    def default_baseline(self):
        head = self.git("rev-parse", "HEAD")
        try:
            base = self.git("merge-base", "HEAD", "main")
        except subprocess.CalledProcessError:
            base = ""
        if not base or base == head:
            self.args.baseline = "HEAD~1"
            return "HEAD~1"
        return base

    def build(self, source, build_dir):
        """Configures `build_dir` for the named build type (whatever it had before) and builds
        the targets the figures run; then checks the cache says that type."""
        subprocess.run(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja",
                        f"-DCMAKE_BUILD_TYPE={self.args.build_type}"], check=True, stdout=subprocess.DEVNULL)
        self.check_build_type(build_dir)
        targets = [t for t in BUILD_TARGETS if self.has_target(build_dir, t)]
        subprocess.run(["cmake", "--build", build_dir, "-j", str(self.args.jobs), "--target", *targets],
                       check=True, stdout=subprocess.DEVNULL)

    def check_build_type(self, build_dir):
        found = cmake_cache(build_dir).get("CMAKE_BUILD_TYPE", "")
        if found != self.args.build_type:
            raise RuntimeError(f"{build_dir} is a {found or 'typeless'} build, not {self.args.build_type}")

    @staticmethod
    def has_target(build_dir, target):
        out = subprocess.run(["ninja", "-C", build_dir, "-t", "targets", "all"], capture_output=True, text=True).stdout
        return any(line.split(":")[0] == target for line in out.splitlines())

    def build_current(self):
        note(f"building the current checkout in {self.current_build} ({self.args.build_type})")
        self.build(REPO, self.current_build)

    def build_baseline(self):
        """The baseline ref as an exported tree with a build folder of its own, reused when
        there; or a ready build of it (--baseline-build), checked to be of that commit, clean,
        and of the named build type."""
        if self.args.baseline_build:
            return self.checked_baseline_build(os.path.abspath(self.args.baseline_build))
        root = os.path.join(self.work, "baseline-" + self.baseline_sha[:12])
        source, build_dir = os.path.join(root, "src"), os.path.join(root, f"build-{self.args.build_type}")
        if not os.path.exists(os.path.join(source, "CMakeLists.txt")):
            note(f"exporting {self.baseline_ref} to {source}")
            os.makedirs(source, exist_ok=True)
            archive = subprocess.Popen(["git", "-C", REPO, "archive", self.baseline_sha], stdout=subprocess.PIPE)
            subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout, check=True)
            if archive.wait() != 0:
                raise RuntimeError(f"git archive {self.baseline_ref} failed")
        note(f"building the baseline in {build_dir} ({self.args.build_type})")
        self.build(source, build_dir)
        return build_dir

    def checked_baseline_build(self, build_dir):
        self.check_build_type(build_dir)
        source = cmake_cache(build_dir).get("CMAKE_HOME_DIRECTORY", "")
        git = ["git", "-C", source]
        head = subprocess.run([*git, "rev-parse", "HEAD"], capture_output=True, text=True).stdout.strip()
        if head != self.baseline_sha:
            raise RuntimeError(f"{build_dir} is built from {head[:12] or 'no git tree'}, not the baseline "
                               f"{self.baseline_sha[:12]}")
        if subprocess.run([*git, "status", "--porcelain", "--untracked-files=no"], capture_output=True,
                          text=True).stdout.strip():
            raise RuntimeError(f"the baseline's source {source} has changes of its own")
        if not os.path.exists(self.vorla(build_dir)):
            raise RuntimeError(f"{build_dir} has no vorla")
        note(f"using the baseline build {build_dir} ({self.args.build_type}, {self.baseline_sha[:12]})")
        return build_dir

    def compile_swap_counter(self):
        out = os.path.join(self.work, "swap_counter.so")
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", out, os.path.join(HERE, "swap_counter.c"), "-ldl"],
                       check=True)
        return out

    def start_xvfb(self):
        if not shutil.which("Xvfb"):
            note("Xvfb is missing (apt-get install xvfb): the window rows are skipped")
            return
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                                     pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        note(f"Xvfb on {self.display}, screen {SCREEN}")

    def prepare_peer(self):
        peer = self.args.peer
        if not peer:
            return self.skip_peer("no peer folder given (--peer DIR or VORLA_PEER_DIR)")
        if not os.path.exists(os.path.join(peer, "project.godot")):
            return self.skip_peer(f"no project.godot in the peer folder {peer}")
        if not shutil.which("godot3"):
            return self.skip_peer("godot3 is not installed (apt-get install godot3)")
        project = os.path.join(self.work, "peer", "project")
        shutil.rmtree(project, ignore_errors=True)
        shutil.copytree(peer, project)
        for folder, _, files in os.walk(project):
            os.chmod(folder, 0o755)
            for name in files:
                os.chmod(os.path.join(folder, name), 0o644)
        return project

    def skip_peer(self, why):
        self.notes.append(f"Peer rows skipped: {why}.")
        note(self.notes[-1])
        return None

    def close(self):
        if self.xvfb:
            stop(self.xvfb)

    # ------------------------------------------------------------ programs

    def vorla(self, build_dir):
        return os.path.join(build_dir, "apps", "vorla", "vorla")

    def capture_bench(self, build_dir):
        path = os.path.join(build_dir, "bench", "capture", "vorla_capture_bench")
        return path if os.path.exists(path) else None

    def builds(self):
        return [("current", self.current_build), ("baseline", self.baseline_build)]

    def window_env(self, home, swap_log, cache=None):
        """One environment for every program in a window: the same display, GL and audio.
        `cache` is the folder every cache of the program goes to (Mesa's shader cache and
        XDG_CACHE_HOME); by default the program's own lasting one (warm)."""
        env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"):
            env.pop(key, None)
        cache = cache or os.path.join(home, "cache")
        env.update(DISPLAY=self.display, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(cache, "xdg"), XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe",
                   MESA_SHADER_CACHE_DIR=os.path.join(cache, "mesa"),
                   SDL_AUDIODRIVER="dummy", LD_PRELOAD=self.swap_counter, FIGURES_SWAP_LOG=swap_log)
        for folder in (home, env["MESA_SHADER_CACHE_DIR"], env["XDG_DATA_HOME"], env["XDG_CACHE_HOME"],
                       env["XDG_CONFIG_HOME"]):
            os.makedirs(folder, exist_ok=True)
        return env

    def pinned(self, cmd):
        return ["taskset", "-c", self.args.cores, *cmd]

    def peer_command(self, size=(540, 960), frames=1_000_000):
        return ["godot3", "--path", self.peer, "--audio-driver", "Dummy", "--resolution", f"{size[0]}x{size[1]}",
                f"--frames={frames}"]

    # ------------------------------------------------------------ output

    def add(self, figure, command, vorla, baseline=None, peer=None, digits=1, unit="", goal="", signed=False,
            load=None, text=None):
        """One row: the samples of Vorla, the baseline and the peer from the same interleaved
        runs (lists, or None), their ratios run by run, and the load while they ran."""
        row = {"figure": figure, "build": self.args.build_type, "command": command, "goal": goal,
               "load": load or load_label(), "digits": digits, "unit": unit, "signed": signed,
               "vorla": vorla, "baseline": baseline, "peer": peer, "text": text or {}}
        row["ratio_baseline"] = ratios(vorla, baseline) if vorla and baseline and not signed else []
        row["ratio_peer"] = ratios(vorla, peer) if vorla and peer and not signed else []
        self.rows.append(row)

    @staticmethod
    def cells(row):
        def cell(key):
            if key in row["text"]:
                return row["text"][key]
            xs = row[key]
            return summary(xs, row["digits"], row["unit"], row["signed"]) if xs else ""
        return [row["figure"], row["build"], cell("vorla"), cell("baseline"), ratio_text(row["ratio_baseline"])
                if row["ratio_baseline"] else "", cell("peer"), ratio_text(row["ratio_peer"]) if row["ratio_peer"]
                else "", row["goal"], row["load"], row["command"]]

    HEADINGS = ["figure", "build", "Vorla", "baseline", "x baseline", "peer", "x peer", "goal", "load, cores",
                "command"]

    def table(self):
        lines = [f"_{self.header}_", "", "| " + " | ".join(self.HEADINGS) + " |",
                 "|" + "---|" * len(self.HEADINGS)]
        for row in self.rows:
            lines.append("| " + " | ".join(c.replace("|", "\\|") for c in self.cells(row)) + " |")
        if self.notes:
            lines.append("")
            lines += [f"- {n}" for n in self.notes]
        return "\n".join(lines)

    def save(self):
        path = self.args.out or os.path.join(self.work, "figures.json")
        with open(path, "w") as f:
            json.dump({"header": self.header, "head": self.head, "build_type": self.args.build_type,
                       "load_at_start": self.load_at_start, "load_at_end": load_label(), "rows": self.rows,
                       "notes": self.notes, "raw": self.raw}, f, indent=1)
        note(f"samples in {path}")
