"""The web build in Debian's headless Chromium as a phone (portrait, pixel ratio above 1,
touch), served with its leaderboard on loopback.

    python3 tests/web/test_web.py LEADERBOARD_PROGRAM SITE_DIR GOLDEN_DIR [unittest args]
"""
import os
import signal
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from browser import Browser, BrowserError  # noqa: E402
from png_compare import block_means, differing_share, read_png  # noqa: E402
from services import Services  # noqa: E402

LEADERBOARD, SITE, GOLDEN = (sys.argv.pop(1) for _ in range(3)) if len(sys.argv) > 3 else (None, None, None)

# A portrait phone whose canvas is exactly the desktop golden images' 540 x 960 pixels.
GOLDEN_PHONE = {"width": 360, "height": 640, "deviceScaleFactor": 1.5, "mobile": True}
SEED = 7
FAIL_REASONS = {"Fell", "Spiked", "Time Out"}


def probe(page):
    return page.evaluate("Module.vorlaProbe()")


def wait_probe(page, condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        state = probe(page)
        if condition(state):
            return state
        time.sleep(0.05)
    raise BrowserError(f"no {what} within {timeout} s (last: {state})")


def open_game(browser, services, query=f"?trace&seed={SEED}", metrics=None):
    page = browser.new_phone_page()
    if metrics:
        page.call("Emulation.setDeviceMetricsOverride", metrics)
    page.navigate(services.url + query)
    page.wait_for_first_frame()
    # The scene starts on the menu; the probe answers once the game is built.
    wait_probe(page, lambda s: "name" in s, 10, "the game on its menu")
    return page


def play_until_the_end(page):
    """Starts a game with a tap and steers nowhere: the game ends by itself. Returns gameend."""
    page.tap(200, 500)
    page.wait_for_trace(lambda e: e["ev"] == "hop", what="the first hop")
    return page.wait_for_trace(lambda e: e["ev"] == "gameend", timeout=60, what="the game's end")


class WebGame(unittest.TestCase):
    def setUp(self):
        self.services = Services(LEADERBOARD, SITE)
        self.addCleanup(self.services.close)

    def browser(self, profile=None):
        browser = Browser(profile)
        self.addCleanup(browser.close)
        return browser

    def test_a_touch_plays_a_whole_game_and_the_server_keeps_its_record(self):
        page = open_game(self.browser(), self.services)
        # Before any touch: no sound yet, and nothing went wrong.
        self.assertEqual(page.evaluate("Module.SDL2.audioContext.state"), "suspended")
        time.sleep(0.5)
        self.assertEqual(page.errors(), [])
        self.assertFalse(any("sound on" in line for _, line, _ in page.console))

        page.tap(200, 500)
        page.wait_for_trace(lambda e: e["ev"] == "screen" and e["panel"] == "game", what="the game panel")
        page.wait_for_console("vorla: sound on")
        self.assertEqual(page.evaluate("Module.SDL2.audioContext.state"), "running")

        page.wait_for_trace(lambda e: e["ev"] == "hop", what="the first hop")
        # Drags steer: 50 canvas pixels move the target one lane (the scene's drag
        # sensitivity), so the ball heads for the left lane.
        ratio = page.evaluate("devicePixelRatio")
        page.drag(200, 500, -50 / ratio)
        wait_probe(page, lambda s: s["ball_x"] < -2, 2, "the ball steering left")

        end = page.wait_for_trace(lambda e: e["ev"] == "gameend", timeout=60, what="the game's end")
        self.assertIn(end["reason"], FAIL_REASONS)
        page.wait_for_trace(lambda e: e["ev"] == "screen" and e["panel"] == "endcard", what="the end card")
        page.wait_for_trace(lambda e: e["ev"] == "screen" and e["panel"] == "restart", what="the restart menu")
        self.assertEqual(probe(page)["failreason"], end["reason"])

        # The record on the server is this player's best, and the menu shows its rank.
        state = wait_probe(page, lambda s: s["best"] == str(end["score"]), 5, "the best score on the menu")
        players = self.services.players()
        mine = [p for p in players if p.get("Name") == state["name"]]
        self.assertEqual(len(mine), 1, players)
        self.assertEqual(mine[0]["Score"], -end["score"])
        wait_probe(page, lambda s: s["rank"].startswith("1"), 5, "the rank on the menu")
        self.assertEqual(page.errors(), [])

    def test_best_score_and_name_survive_a_reload_and_a_killed_browser(self):
        browser = self.browser()
        page = open_game(browser, self.services)
        name = probe(page)["name"]
        self.assertRegex(name, r"^G-\d{5}$")
        page.tap(200, 500)
        page.wait_for_trace(lambda e: e["ev"] == "hop", what="the first hop")
        # A second finger that lands while the first is down steers nothing: the ball, which
        # nobody steers, keeps to the middle lane.
        page.touch("touchStart", [(200, 500)])
        page.touch("touchStart", [(200, 500), (300, 500)])
        page.touch("touchMove", [(200, 500), (380, 500)])
        page.touch("touchEnd", [])
        state = probe(page)
        self.assertTrue(state["gameactive"])
        self.assertAlmostEqual(state["ball_x"], 0, delta=0.01)
        end = page.wait_for_trace(lambda e: e["ev"] == "gameend", timeout=60, what="the game's end")
        self.assertGreater(end["score"], 0, "the first rows hold a tile under the ball")
        wait_probe(page, lambda s: s["best"] == str(end["score"]), 5, "the new best on the menu")
        page.reload()
        page.wait_for_first_frame()
        state = wait_probe(page, lambda s: "best" in s, 5, "the game after the reload")
        self.assertEqual((state["best"], state["name"]), (str(end["score"]), name))

        # A killed browser gets no chance to save anything: what it shows must be stored already.
        profile = browser.profile
        browser._own_profile = False
        os.kill(browser.process.pid, signal.SIGKILL)
        browser.process.wait()
        again = Browser(profile)
        self.addCleanup(lambda: __import__("shutil").rmtree(profile, ignore_errors=True))
        self.addCleanup(again.close)
        state = probe(open_game(again, self.services))
        self.assertEqual((state["best"], state["name"]), (str(end["score"]), name))

    def test_with_the_server_stopped_the_game_starts_from_its_offline_copy(self):
        page = open_game(self.browser(), self.services)
        self.assertTrue(page.evaluate("navigator.serviceWorker.ready.then(r => !!r.active)"))
        # The first visit's page is not controlled yet; a reload makes the worker serve it.
        page.reload()
        page.wait_for_first_frame()
        self.assertTrue(page.evaluate("!!navigator.serviceWorker.controller"))

        self.services.stop()
        page.reload()
        page.wait_for_first_frame()
        wait_probe(page, lambda s: "name" in s, 10, "the menu offline")
        end = play_until_the_end(page)
        self.assertIn(end["reason"], FAIL_REASONS)
        # The leaderboard fails as it does on a desktop with no network, and says so.
        page.wait_for_console("Leaderboard fetch failed")

    def test_menu_and_play_look_like_the_desktop_golden_images(self):
        page = open_game(self.browser(), self.services, metrics=GOLDEN_PHONE)
        time.sleep(0.5)  # the menu's fade-ins are over
        menu = read_png(page.screenshot())
        golden_menu = read_png((Path(GOLDEN) / "menu.png").read_bytes())
        # The same text path (FreeType through SDL2_ttf) and geometry: pixels differ only
        # along edges, where SwiftShader's multisampling resolves otherwise than Mesa's.
        # Measured: 0.4 % of the pixels differ by more than 64 levels, 0.7 % by more than 8.
        self.assertLess(differing_share(menu, golden_menu, 64), 0.01)
        self.assertLess(differing_share(menu, golden_menu, 8), 0.02)

        page.tap(180, 400)
        page.wait_for_trace(lambda e: e["ev"] == "landing", what="the first landing")
        play = read_png(page.screenshot())
        golden_play = read_png((Path(GOLDEN) / "play.png").read_bytes())
        # Play runs on the browser's clock, so the ball, camera and score are never at the
        # golden frame's moment: compare the picture's layout (sky, track, HUD) as the mean
        # colour of each of 9 x 16 blocks. Measured: up to 60 levels where the ball and tiles
        # stand elsewhere, at most 12 on average; a missing HUD or a wrong sky passes 25.
        ours, theirs = block_means(play, 9, 16), block_means(golden_play, 9, 16)
        gaps = [max(abs(x - y) for x, y in zip(a, b)) for a, b in zip(ours, theirs)]
        self.assertLess(sum(gaps) / len(gaps), 20, gaps)


if __name__ == "__main__":
    if LEADERBOARD is None:
        sys.exit(__doc__)
    unittest.main()
