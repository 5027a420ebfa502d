#!/usr/bin/env python3
"""Figures of the web build beside the desktop build's, on this machine:

  transfer size   what a first visit downloads (page, program, assets; gzip -9), beside the
                  desktop program and its assets compressed the same way
  first frame     navigation to the first drawn frame in headless Chromium (a cold browser,
                  and a reload from the service worker's copy), beside the desktop program's
                  start to its first frame (bench/frame/first_frame.sh)
  frame time      the main thread's work per frame in play (events, logic, drawing) in a
                  phone page of 1080 x 1920 pixels, beside the desktop's logic + draw CPU per
                  frame in play at 1080 x 1920 (vorla_frame_bench)

    bench/web/figures.py [--runs N] [--play-seconds S]
(run from the repository after scripts/web-build and a desktop build in build/)
"""
import argparse
import gzip
import json
import re
import statistics
import subprocess
import sys
import tarfile
import tempfile
import io
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "web"))
from browser import Browser  # noqa: E402
from services import Services  # noqa: E402

SITE = ROOT / "build-web" / "site"
BUILD = ROOT / "build"
FIRST_VISIT = ["index.html", "vorla.js", "vorla.wasm", "vorla.data", "manifest.webmanifest", "sw.js",
               "icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png"]


def gz_size(data):
    return len(gzip.compress(data, 9))


def web_transfer():
    parts = {name: gz_size((SITE / name).read_bytes()) for name in FIRST_VISIT}
    return sum(parts.values()), parts


def desktop_transfer():
    with tempfile.TemporaryDirectory() as folder:
        stripped = Path(folder) / "vorla"
        subprocess.run(["strip", "-o", str(stripped), str(BUILD / "apps/vorla/vorla")], check=True)
        program = stripped.read_bytes()
    archive = io.BytesIO()
    with tarfile.open(fileobj=archive, mode="w") as tar:
        tar.add(ROOT / "assets", arcname="assets")
    return gz_size(program) + gz_size(archive.getvalue())


def first_frames(services, runs):
    cold, warm = [], []
    for _ in range(runs):
        with Browser() as browser:
            page = browser.new_phone_page()
            page.navigate(services.url)
            page.wait_for_first_frame()
            cold.append(page.evaluate("Module.vorlaFirstFrame"))
            page.evaluate("navigator.serviceWorker.ready.then(() => true)")
            page.reload()
            page.wait_for_first_frame()
            warm.append(page.evaluate("Module.vorlaFirstFrame"))
    return statistics.median(cold), statistics.median(warm)


def desktop_first_frame(runs):
    out = subprocess.run(["bash", str(ROOT / "bench/frame/first_frame.sh"), str(BUILD / "apps/vorla/vorla"),
                          str(runs)], capture_output=True, text=True, check=True).stdout
    return float(re.search(r"process start to first frame line: +median ([\d.]+) ms", out).group(1))


def web_frame_time(services, seconds):
    """Median work per frame in play over games started one after another, nobody steering."""
    frames, rates = [], []
    with Browser() as browser:
        page = browser.new_phone_page()
        # A portrait phone whose canvas has the desktop bench's 1080 x 1920 pixels.
        page.call("Emulation.setDeviceMetricsOverride", {"width": 360, "height": 640, "deviceScaleFactor": 3,
                                                         "mobile": True})
        # The full ratio and the whole 3D view: the canvas's cap and the adaptive share would
        # otherwise draw fewer pixels than the desktop figure.
        page.navigate(services.url + "?trace&ratio=3&scale=1")
        page.wait_for_first_frame()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            page.tap(200, 500)
            time.sleep(1.0)
            before = page.evaluate("performance.now()")
            count = page.evaluate("new Promise(r => { let n = 0; const t = performance.now();"
                                  " const f = () => (++n, performance.now() - t < 1000 ? requestAnimationFrame(f) : r(n));"
                                  " requestAnimationFrame(f); })")
            rates.append(count * 1000 / (page.evaluate("performance.now()") - before))
            frames += page.evaluate("Module.vorlaFrames()")
    if not frames:
        raise RuntimeError("no frames in play were recorded")
    return statistics.median(frames), len(frames), statistics.median(rates)


def desktop_frame_time():
    out = subprocess.run([str(BUILD / "bench/frame/vorla_frame_bench"), "--benchmark_format=json",
                          "--benchmark_filter=BM_PlayFrame/w:1080/h:1920"], capture_output=True, text=True, check=True).stdout
    run = [b for b in json.loads(out)["benchmarks"] if "draw_ms" in b][0]
    return run["logic_ms"] + run["draw_ms"], run["name"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--play-seconds", type=float, default=20)
    args = parser.parse_args()

    total, parts = web_transfer()
    print(f"transfer size, web (gzip -9): {total / 1e6:.2f} MB  "
          + ", ".join(f"{k} {v / 1e3:.0f} KB" for k, v in parts.items() if v > 10000))
    print(f"transfer size, desktop program + assets (gzip -9): {desktop_transfer() / 1e6:.2f} MB")

    services = Services(str(BUILD / "apps/vorla-leaderboard/vorla-leaderboard"), SITE)
    try:
        cold, warm = first_frames(services, args.runs)
        print(f"navigation to first frame, headless Chromium: cold browser median {cold:.0f} ms, "
              f"reload from the offline copy median {warm:.0f} ms ({args.runs} runs)")
        print(f"start to first frame, desktop (offscreen): median {desktop_first_frame(args.runs):.0f} ms")
        median, count, rate = web_frame_time(services, args.play_seconds)
        print(f"frame work in play, web at 1080 x 1920 pixels: median {median:.2f} ms over "
              f"{count} frames; the page ran at {rate:.0f} frames a second")
    finally:
        services.close()
    desktop, name = desktop_frame_time()
    print(f"frame CPU in play, desktop {name}: {desktop:.2f} ms (logic + draw)")


if __name__ == "__main__":
    main()
