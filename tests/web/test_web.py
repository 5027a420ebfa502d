"""The web build in Debian's headless Chromium as a phone (portrait, pixel ratio above 1,
touch), served with its leaderboard on loopback.

    python3 tests/web/test_web.py LEADERBOARD_PROGRAM SITE_DIR GOLDEN_DIR [unittest args]
"""
import functools
import http.server
import os
import shutil
import signal
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from browser import Browser, BrowserError  # noqa: E402
from png_compare import correlation, differing_share, edge_energy, read_png  # noqa: E402
from services import Services  # noqa: E402

LEADERBOARD, SITE, GOLDEN = (sys.argv.pop(1) for _ in range(3)) if len(sys.argv) > 3 else (None, None, None)

# A portrait phone whose canvas is exactly the desktop golden images' 540 x 960 pixels.
GOLDEN_PHONE = {"width": 360, "height": 640, "deviceScaleFactor": 1.5, "mobile": True}
SEED = 7
# The name on the menu, in CSS pixels of the golden phone (a third of the 1080-wide canvas).
NAME_CONTROL = (223, 157)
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


def wait_evaluate(page, expression, want, timeout, what):
    """Polls a page expression until it gives `want` (not with page.wait, whose condition runs
    under the lock that the browser's events need, so a page call inside it can stall)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if page.evaluate(expression) == want:
            return
        time.sleep(0.05)
    raise BrowserError(f"no {what} within {timeout} s")


def first_hop_fell(state):
    """Whether the game (as the probe saw it) ended at its first hop, before anything the test
    does could matter. Games on a loaded machine did so while the engine moved tweens once a
    frame (a long frame ended the fall before the tile reported its landing); such a game
    proves nothing about the page, so the tests play another, three games at most."""
    return bool(state["failreason"]) and state["score"] == 0


def play_until_the_end(page):
    """Starts a game with a tap and steers nowhere: the game ends by itself. Returns gameend."""
    page.tap(200, 500)
    page.wait_for_trace(lambda e: e["ev"] == "hop", what="the first hop")
    return page.wait_for_trace(lambda e: e["ev"] == "gameend", timeout=60, what="the game's end")


def play_a_scoring_game(page):
    """Games until one scores (three at most; see first_hop_fell). Returns its gameend."""
    end = {"score": 0}
    for attempt in range(3):
        if attempt:
            wait_probe(page, lambda s: not s["gameactive"], 5, "the restart menu")
        end = play_until_the_end(page)
        if end["score"] > 0:
            break
    return end


class QuietFiles(http.server.SimpleHTTPRequestHandler):
    """Another site's files, served without a line for each request."""
    def log_message(self, *args):
        pass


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

        # Drags steer: 50 canvas pixels move the target one lane (the scene's drag
        # sensitivity), so the ball heads for the left lane.
        ratio = page.evaluate("devicePixelRatio")
        for attempt in range(3):
            if attempt:  # see first_hop_fell
                wait_probe(page, lambda s: not s["gameactive"], 5, "the restart menu")
                page.tap(200, 500)
            mark = len(page.trace)
            page.wait_for_trace(lambda e: e["ev"] == "hop", after=mark, what="the first hop")
            page.drag(200, 500, -50 / ratio)
            state = wait_probe(page, lambda s: s["ball_x"] < -2 or not s["gameactive"] or s["failreason"], 3,
                               "the ball steering left")
            if state["ball_x"] < -2 or not first_hop_fell(state):
                break
        self.assertLess(state["ball_x"], -2)

        end = page.wait_for_trace(lambda e: e["ev"] == "gameend", timeout=60, after=mark, what="the game's end")
        self.assertIn(end["reason"], FAIL_REASONS)
        page.wait_for_trace(lambda e: e["ev"] == "screen" and e["panel"] == "endcard", after=mark, what="the end card")
        page.wait_for_trace(lambda e: e["ev"] == "screen" and e["panel"] == "restart", after=mark,
                            what="the restart menu")
        self.assertEqual(probe(page)["failreason"], end["reason"])

        # The record on the server is this player's best, and the menu shows its rank.
        state = wait_probe(page, lambda s: s["best"] == str(end["score"]), 5, "the best score on the menu")
        players = self.services.players()
        mine = [p for p in players if p.get("Name") == state["name"]]
        self.assertEqual(len(mine), 1, players)
        self.assertEqual(mine[0]["Score"], -end["score"])
        wait_probe(page, lambda s: s["rank"].startswith("1"), 5, "the rank on the menu")
        self.assertEqual(page.errors(), [])

    def play_with_a_second_finger(self, page):
        """A game nobody steers, with a second finger landing during its first hop; returns gameend."""
        def count(ev):
            return sum(1 for e in page.trace if e["ev"] == ev)

        hops, ends = count("hop"), count("gameend")
        page.tap(200, 500)
        page.wait(lambda: count("hop") > hops, 20, "the first hop")
        # A second finger that lands while the first is down steers nothing: the ball keeps
        # to the middle lane.
        page.touch("touchStart", [(200, 500)])
        page.touch("touchStart", [(200, 500), (300, 500)])
        page.touch("touchMove", [(200, 500), (380, 500)])
        page.touch("touchEnd", [])
        self.assertAlmostEqual(probe(page)["ball_x"], 0, delta=0.01)
        page.wait(lambda: count("gameend") > ends, 60, "the game's end")
        return [e for e in page.trace if e["ev"] == "gameend"][-1]

    def test_best_score_and_name_survive_a_reload_and_a_killed_browser(self):
        browser = self.browser()
        page = open_game(browser, self.services)
        name = probe(page)["name"]
        self.assertRegex(name, r"^G-\d{5}$")
        end = {"score": 0}
        for attempt in range(3):  # see first_hop_fell
            if attempt:  # the restart menu takes the next touch once the game is over
                wait_probe(page, lambda s: not s["gameactive"], 5, "the restart menu")
            end = self.play_with_a_second_finger(page)
            if not first_hop_fell({"failreason": end["reason"], "score": end["score"]}):
                break
        self.assertGreater(end["score"], 0)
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
        self.addCleanup(shutil.rmtree, profile, True)
        self.addCleanup(again.close)
        state = probe(open_game(again, self.services))
        self.assertEqual((state["best"], state["name"]), (str(end["score"]), name))

    def test_a_phone_types_its_name_through_a_text_box_of_the_page(self):
        """A phone's own keyboard opens only for a focused text box of the page: touching the
        name must focus one, what it takes must reach the game's field, and Enter and Escape
        must end the entry there."""
        page = open_game(self.browser(), self.services, metrics=GOLDEN_PHONE)
        before = probe(page)["name"]
        box_focused = "document.activeElement && document.activeElement.id === 'vorla-text-box'"

        def open_entry():
            page.tap(*NAME_CONTROL)
            wait_evaluate(page, box_focused, True, 5, "the page's text box focused")

        def key(name, code):
            for kind in ("keyDown", "keyUp"):
                page.call("Input.dispatchKeyEvent",
                          {"type": kind, "key": name, "code": name, "windowsVirtualKeyCode": code})

        open_entry()
        page.call("Input.insertText", {"text": "Bob"})
        key("Escape", 27)
        wait_evaluate(page, box_focused, False, 5, "the text box let go")
        self.assertEqual(probe(page)["name"], before)

        open_entry()
        page.call("Input.insertText", {"text": "Ada Lovelace"})  # the field takes 10 characters
        key("Enter", 13)
        wait_probe(page, lambda s: s["name"] == "Ada Lovela", 5, "the typed name on the menu")
        self.assertFalse(page.evaluate(box_focused))

    def test_with_the_server_stopped_the_game_starts_from_its_offline_copy(self):
        page = open_game(self.browser(), self.services)
        self.assertTrue(page.evaluate("navigator.serviceWorker.ready.then(r => !!r.active)"))
        # The browser would offer to install it: the manifest reads and nothing is missing.
        self.assertEqual(page.call("Page.getAppManifest")["errors"], [])
        self.assertEqual(page.call("Page.getInstallabilityErrors")["installabilityErrors"], [])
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

    def network(self, page, online, latency_ms=0):
        """The phone's network as the page sees it: offline (navigator.onLine false, the page
        told so by its offline and online events), or online with each request that late."""
        page.call("Network.enable")
        page.call("Network.emulateNetworkConditions", {"offline": not online, "latency": latency_ms,
                                                       "downloadThroughput": -1, "uploadThroughput": -1})

    def my_record(self, name):
        mine = [p for p in self.services.players() if p.get("Name") == name]
        return mine[0] if len(mine) == 1 else None

    def test_an_offline_best_reaches_the_board_when_the_page_is_back_online(self):
        page = open_game(self.browser(), self.services)
        name = probe(page)["name"]
        # The first save made a record with no score, which the board does not list.
        wait_probe(page, lambda s: s["boardnote"] == "NO SCORES YET", 10, "the first save's empty board")
        self.assertIsNone(self.my_record(name))

        self.network(page, online=False)
        end = play_a_scoring_game(page)
        self.assertGreater(end["score"], 0)
        page.wait_for_console("Save Data error :the device is offline")
        # The menu says the board is offline rather than empty.
        state = wait_probe(page, lambda s: not s["gameactive"], 10, "the restart menu")
        self.assertEqual(state["best"], str(end["score"]))
        self.assertEqual((state["boardnote"], state["boardnames"]), ("OFFLINE", ""))
        time.sleep(1)
        self.assertIsNone(self.my_record(name), "nothing reached the board while offline")

        # Back online: the page's online event sends the best, once, with no game or reload.
        mark = len(page.trace)
        self.network(page, online=True)
        page.wait_for_console("Save Data sent")
        deadline = time.monotonic() + 5
        while not self.my_record(name) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.my_record(name)["Score"], -end["score"], "the best, checked against its replay")
        state = wait_probe(page, lambda s: s["boardnote"] == "" and s["rank"] == "1.", 5, "the current board")
        resends = [e for e in page.trace[mark:] if e["ev"] == "database" and e["call"] == "resend"]
        self.assertEqual(len(resends), 1)
        self.assertEqual(page.errors(), [])

    def test_the_board_says_loading_and_offline_and_keeps_the_last_one_seen(self):
        page = open_game(self.browser(), self.services)
        name = probe(page)["name"]
        self.assertGreater(play_a_scoring_game(page)["score"], 0, "a score puts the player on the board")
        wait_probe(page, lambda s: s["boardnames"] == name and s["boardnote"] == "", 10, "the board")
        page.reload()  # the service worker serves the page from here on
        page.wait_for_first_frame()
        wait_probe(page, lambda s: s.get("boardnote") == "", 10, "the board after the reload")

        # A slow but good answer: the kept board, marked, until the answer comes.
        self.network(page, online=True, latency_ms=3000)
        page.reload()
        page.wait_for_first_frame()
        state = wait_probe(page, lambda s: "boardnote" in s, 10, "the menu")
        self.assertEqual((state["boardnote"], state["boardnames"]), ("LOADING - SCORES AS LAST SEEN", name))
        loading = read_png(page.screenshot())
        wait_probe(page, lambda s: s["boardnote"] == "", 15, "the slow answer on the board")
        current = read_png(page.screenshot())
        self.assertGreater(differing_share(loading, current, 64), 0.002, "the marked board looks the same")
        self.network(page, online=True)

        # The server is down: offline, with the last board seen.
        self.services.stop()
        page.reload()
        page.wait_for_first_frame()
        state = wait_probe(page, lambda s: s.get("boardnote", "").startswith("OFFLINE"), 10, "the offline board")
        self.assertEqual((state["boardnote"], state["boardnames"]), ("OFFLINE - SCORES AS LAST SEEN", name))
        self.assertNotIn("NO SCORES YET", state["boardnote"])
        if os.environ.get("VORLA_WEB_SHOTS"):
            Path(os.environ["VORLA_WEB_SHOTS"], "board_offline.png").write_bytes(page.screenshot())

    def test_the_page_plays_within_its_content_security_policy_and_no_site_frames_it(self):
        with urllib.request.urlopen(self.services.url, timeout=5) as r:
            headers = r.headers
        policy = headers["Content-Security-Policy"]
        self.assertIn("'wasm-unsafe-eval'", policy)
        self.assertIn("frame-ancestors 'none'", policy)
        self.assertNotIn("unsafe-inline", policy)
        self.assertEqual(headers["Referrer-Policy"], "no-referrer")
        self.assertEqual(headers["Cross-Origin-Opener-Policy"], "same-origin")

        browser = self.browser()
        page = browser.new_phone_page()
        page.call("Page.addScriptToEvaluateOnNewDocument", {"source": (
            "document.addEventListener('securitypolicyviolation', e => "
            "console.error('policy violation: ' + e.violatedDirective + ' ' + e.blockedURI))")})
        page.navigate(self.services.url + f"?trace&seed={SEED}")
        page.wait_for_first_frame()
        wait_probe(page, lambda s: "name" in s, 10, "the game on its menu")
        # A whole game with sound, its save and the board's refresh, then a page served by the
        # service worker's copy: each runs under the policy.
        play_until_the_end(page)
        page.wait_for_console("vorla: sound on")
        wait_probe(page, lambda s: s["gameactive"] is False, 10, "the restart menu")
        page.reload()
        page.wait_for_first_frame()
        wait_probe(page, lambda s: "name" in s, 10, "the game after a reload")
        self.assertTrue(page.evaluate("!!navigator.serviceWorker.controller"))
        time.sleep(0.5)
        blocked = [line for _, line, _ in page.console if "policy" in line.lower() or "refused to" in line.lower()]
        self.assertEqual(blocked, [])
        self.assertEqual(page.errors(), [])

        # A page of another site that frames the game gets an error page in the frame.
        folder = tempfile.TemporaryDirectory(prefix="vorla-framing-")
        self.addCleanup(folder.cleanup)
        Path(folder.name, "framing.html").write_text(f"<!doctype html><iframe src='{self.services.url}'></iframe>")
        other_site = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(
            QuietFiles, directory=folder.name))
        threading.Thread(target=other_site.serve_forever, daemon=True).start()
        self.addCleanup(other_site.server_close)
        self.addCleanup(other_site.shutdown)
        framing = browser.new_page()
        framing.navigate(f"http://127.0.0.1:{other_site.server_port}/framing.html")
        framing.wait(lambda: any("frame-ancestors" in line for _, line, _ in framing.console), 10,
                     "the frame refused")
        child = framing.call("Page.getFrameTree")["frameTree"]["childFrames"][0]["frame"]
        self.assertEqual(child.get("unreachableUrl"), self.services.url)

    def test_menu_and_play_look_like_the_desktop_golden_images(self):
        page = open_game(self.browser(), self.services, metrics=GOLDEN_PHONE)
        time.sleep(0.5)  # the menu's fade-ins are over
        menu = read_png(page.screenshot())
        golden_menu = read_png((Path(GOLDEN) / "menu.png").read_bytes())
        # The same text path (FreeType through SDL2_ttf) and geometry: pixels differ only
        # along edges, where SwiftShader's multisampling resolves otherwise than Mesa's.
        # Measured: 0.6 % of the pixels differ by more than 64 levels, 0.9 % by more than 8.
        self.assertLess(differing_share(menu, golden_menu, 64), 0.01)
        self.assertLess(differing_share(menu, golden_menu, 8), 0.02)

        page.tap(180, 400)
        page.wait_for_trace(lambda e: e["ev"] == "landing", what="the first landing")
        play = read_png(page.screenshot())
        golden_play = read_png((Path(GOLDEN) / "play.png").read_bytes())
        # Play runs on the browser's clock, so the ball, camera, score and background colour
        # are never at the golden frame's moment: compare where the picture has its edges
        # (track rows, HUD, hint panel) over an 18 x 32 grid. Measured: 0.61 to 0.78 for play
        # here; the golden play frame upside down scores 0.25 against itself, the golden menu 0.10.
        ours, theirs = edge_energy(play, 18, 32), edge_energy(golden_play, 18, 32)
        self.assertGreater(correlation(ours, theirs), 0.45)


if __name__ == "__main__":
    if LEADERBOARD is None:
        sys.exit(__doc__)
    if not (Path(SITE) / "vorla.wasm").is_file():
        print(f"no web build in {SITE}: run scripts/web-build", file=sys.stderr)
        # Skipped where nobody asked for the web build; a failure where it is required.
        sys.exit(1 if os.environ.get("VORLA_WEB_REQUIRED") else 77)
    unittest.main()
