#!/usr/bin/env python3
"""Screenshots of the game's screens at the phone shapes of docs/screens.md, in the web build
(headless Chromium, phone emulation with touch) and in the window (Xvfb), shrunk for the docs.

    python3 tools/screenshots/shots.py BUILD_DIR SITE_DIR OUT_DIR

Each shape gives five frames: the menu, the countdown, play, the restart menu after a fall
and the name entry. The game runs on the real clock, so play frames differ from run to run.
"""
import base64
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "web"))
from browser import Browser  # noqa: E402
from services import Services  # noqa: E402

# name, CSS width, height, pixel ratio
WEB_SHAPES = [("360x800", 360, 800, 3.0), ("412x915", 412, 915, 2.625), ("1080x2400", 1080, 2400, 1.0),
              ("915x412", 915, 412, 2.625)]
WINDOW_SHAPES = [("360x800", 360, 800), ("412x915", 412, 915), ("1080x2400", 1080, 2400), ("960x540", 960, 540)]
SCREENS = ["menu", "countdown", "play", "restart", "name"]


def name_control(w, h):
    """The name on the best-score card: (130, -540) reference pixels from the screen's middle."""
    scale = min(w / 1080, h / 1920)
    return w / 2 + 130 * scale, h / 2 - 540 * scale


def shrink(png, out):
    subprocess.run(["convert", png, "-resize", "150x", "-quality", "72", str(out)], check=True)


def web_shots(leaderboard, site, out):
    services = Services(leaderboard, site)
    try:
        with Browser() as browser:
            for name, w, h, ratio in WEB_SHAPES:
                page = browser.new_page()
                page.call("Emulation.setDeviceMetricsOverride",
                          {"width": w, "height": h, "deviceScaleFactor": ratio, "mobile": True})
                page.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
                page.navigate(services.url)
                page.wait_for_first_frame()

                def shot(screen):
                    data = page.call("Page.captureScreenshot", {"format": "png"})["data"]
                    with tempfile.NamedTemporaryFile(suffix=".png") as f:
                        f.write(base64.b64decode(data))
                        f.flush()
                        shrink(f.name, out / f"web-{name}-{screen}.jpg")

                time.sleep(1.5)
                shot("menu")
                page.tap(w / 2, h * 0.8)
                time.sleep(0.7)
                shot("countdown")
                time.sleep(2.6)
                shot("play")
                page.drag(w / 2, h * 0.8, w * 0.2)
                time.sleep(3.5)
                shot("restart")
                page.tap(*name_control(w, h))
                time.sleep(0.6)
                shot("name")
                page.call("Target.closeTarget", {"targetId": page.target})
    finally:
        services.close()


def window_shots(build, out):
    for name, w, h in WINDOW_SHAPES:
        display = f":{150 + WINDOW_SHAPES.index((name, w, h))}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{w}x{h}x24"], stderr=subprocess.DEVNULL)
        home = tempfile.TemporaryDirectory()
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", HOME=home.name,
                   XDG_DATA_HOME=home.name)
        time.sleep(1)
        game = subprocess.Popen([str(Path(build) / "apps/vorla/vorla"), "--width", str(w), "--height", str(h)],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def run(*command):
            subprocess.run(list(command), env=env, check=True)

        def shot(screen):
            with tempfile.NamedTemporaryFile(suffix=".png") as f:
                run("import", "-window", "root", f.name)
                shrink(f.name, out / f"window-{name}-{screen}.jpg")

        try:
            time.sleep(3)
            shot("menu")
            run("xdotool", "mousemove", str(w // 2), str(int(h * 0.8)), "click", "1")
            time.sleep(0.7)
            shot("countdown")
            time.sleep(2.6)
            shot("play")
            x, y = w // 2, int(h * 0.8)
            run("xdotool", "mousemove", str(x), str(y), "mousedown", "1")
            run("xdotool", "mousemove", str(x + w // 5), str(y), "mouseup", "1")
            time.sleep(3.5)
            shot("restart")
            nx, ny = name_control(w, h)
            run("xdotool", "mousemove", str(int(nx)), str(int(ny)), "click", "1")
            time.sleep(0.6)
            shot("name")
        finally:
            game.terminate()
            game.wait(timeout=10)
            xvfb.terminate()
            xvfb.wait(timeout=10)
            home.cleanup()


def main():
    build, site, out = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    window_shots(build, out)
    web_shots(str(build / "apps/vorla-leaderboard/vorla-leaderboard"), site, out)


if __name__ == "__main__":
    main()
