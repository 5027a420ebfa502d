"""The web build in Debian's headless Chromium as a phone (portrait, pixel ratio above 1,
touch), served with its leaderboard on loopback.

    python3 tests/web/test_web.py LEADERBOARD_PROGRAM SITE_DIR GOLDEN_DIR [unittest args]
"""
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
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
from services import Collector, Services  # noqa: E402

LEADERBOARD, SITE, GOLDEN = (sys.argv.pop(1) for _ in range(3)) if len(sys.argv) > 3 else (None, None, None)

# A portrait phone whose canvas is exactly the desktop golden images' 540 x 960 pixels.
GOLDEN_PHONE = {"width": 360, "height": 640, "deviceScaleFactor": 1.5, "mobile": True}
SEED = 7
# The name on the menu, in CSS pixels of the golden phone (a third of the 1080-wide canvas).
NAME_CONTROL = (223, 157)
FAIL_REASONS = {"Fell", "Spiked", "Time Out"}
ROOT = Path(__file__).resolve().parents[2]
# What a first visit may transfer, compressed as the server sends it.
FIRST_VISIT_LIMIT = 3_000_000
QUIET_LEVELS = {"log", "info", "debug"}


def stamp(site):
    """Stamps the site as one version, as a deploy does; returns the version."""
    return subprocess.run(["bash", str(ROOT / "scripts/web-stamp"), str(site)], check=True, capture_output=True,
                          text=True).stdout.strip()


def deploy_new_build(site):
    """Changes a file of the site and stamps it again, as a deploy of a new build does;
    returns the new version."""
    manifest = Path(site) / "manifest.webmanifest"
    changed = manifest.with_suffix(".new")
    changed.write_text(manifest.read_text() + "\n")
    changed.replace(manifest)  # whole, as a deploy writes it
    return stamp(site)


def name_a_collector(site, url):
    """Rewrites the scene packed in the site's data file so that it names `url` as the
    analytics collector. The scene's services block is written again without its indents and
    padded to its old length, so every other file in the package stays where it was."""
    data = Path(site) / "vorla.data"
    blob = data.read_bytes()
    start = blob.index(b'"services": {')
    end = blob.index(b"}", start) + 1  # the block holds no objects of its own
    services = json.loads(blob[start + len(b'"services": '):end])
    services["collectorurl"] = url
    packed = b'"services":' + json.dumps(services, separators=(",", ":")).encode()
    if len(packed) > end - start:
        raise RuntimeError("the collector's address does not fit in the scene's services block")
    data.write_bytes(blob[:start] + packed.ljust(end - start) + blob[end:])
    stamp(site)


def notice(page):
    """The page's notice as the player sees it: (shown, text, whether it offers a new game)."""
    return page.evaluate("[getComputedStyle(document.getElementById('notice')).display !== 'none',"
                         " document.getElementById('notice-text').textContent,"
                         " getComputedStyle(document.getElementById('notice-button')).display !== 'none']")


def noise(page):
    """Console warnings and errors (and uncaught exceptions) so far."""
    with page._lock:
        return [(level, text) for level, text, _ in page.console if level not in QUIET_LEVELS] + \
            [("exception", text) for text in page.exceptions]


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


def open_game(browser, services, query=f"?trace&seed={SEED}", metrics=None, bypass_policy=False):
    page = browser.new_phone_page()
    if metrics:
        page.call("Emulation.setDeviceMetricsOverride", metrics)
    if bypass_policy:
        page.call("Page.setBypassCSP", {"enabled": True})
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

    def browser(self, profile=None, flags=()):
        browser = Browser(profile, flags)
        self.addCleanup(browser.close)
        return browser

    def own_site(self):
        """A copy of the site served in place of the built one, so a test can deploy to it."""
        folder = tempfile.mkdtemp(prefix="vorla-site-")
        self.addCleanup(shutil.rmtree, folder, True)
        site = Path(folder) / "site"
        shutil.copytree(SITE, site)
        self.services.close()
        self.services = Services(LEADERBOARD, site)
        self.addCleanup(self.services.close)
        return site

    def test_a_first_visit_downloads_the_game_once(self):
        browser = self.browser()
        network = browser.watch_network()
        page = open_game(browser, self.services)
        self.assertTrue(page.evaluate("navigator.serviceWorker.ready.then(r => !!r.active)"))
        # The offline copy is complete: every file of the build is in it.
        files = page.evaluate("caches.keys().then(k => caches.open(k[0])).then(c => c.keys())"
                              ".then(r => r.map(q => new URL(q.url).pathname))")
        for name in ("/vorla.wasm", "/vorla.data", "/vorla.js", "/index.html"):
            self.assertIn(name, files)
        received = network.by_url()
        for name in ("vorla.wasm", "vorla.data", "vorla.js"):
            sent = (Path(SITE) / f"{name}.gz").stat().st_size
            got = sum(size for _, url, size, _ in received if url.split("?")[0].endswith("/" + name))
            # Once, compressed: the file's gzip and its headers; not twice, not uncompressed.
            self.assertGreater(got, sent, (name, received))
            self.assertLess(got, sent + 2000, (name, received))
        self.assertLess(network.total(), FIRST_VISIT_LIMIT, received)

    def test_a_new_build_found_mid_game_takes_over_at_the_restart_menu_keeping_best_and_name(self):
        site = self.own_site()
        page = open_game(self.browser(), self.services)
        wait_evaluate(page, "!!navigator.serviceWorker.controller", True, 10, "the offline copy in charge")
        name, best = probe(page)["name"], int(probe(page)["best"])
        # The browser's update check takes anywhere from a moment to half a minute here, so a
        # game may end before the new build is in: then the switch is on the restart menu at
        # once, and the next game tries again, until one has seen a build arrive in play.
        arrived_in_play = False
        for _ in range(3):
            mark = len(page.trace)
            loads = page.loads
            page.tap(200, 500)
            page.wait_for_trace(lambda e: e["ev"] == "hop", after=mark, what="the first hop")
            new = deploy_new_build(site)
            # As the page does when it comes back into view (not waited for: it ends with the install).
            page.evaluate("navigator.serviceWorker.getRegistration().then(r => { r.update().catch(() => {}); return true; })")
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not self.game_ended(page, mark):
                if page.evaluate(f"caches.keys().then(k => k.includes('vorla-{new}'))"):
                    arrived_in_play = not self.game_ended(page, mark)
                    break
                time.sleep(0.2)
            end = page.wait_for_trace(lambda e: e["ev"] == "gameend", after=mark, timeout=60, what="the game's end")
            page.wait(lambda: page.loads > loads, 60, "the switch to the new build")
            # Never in the middle of a game: before the page reloaded, the game it played had
            # ended and the restart menu was up (events in the order the browser sent them).
            with page._lock:
                played = [(e["ev"], e.get("panel")) for e in page.trace[mark:page.trace_at_load[loads + 1]]]
            self.assertIn(("gameend", None), played)
            self.assertIn(("screen", "restart"), played[played.index(("gameend", None)):])
            self.assertEqual(page.loads, loads + 1)
            page.wait_for_first_frame(timeout=60)
            self.assertEqual(page.evaluate("Module.vorlaBuild"), new)
            best = max(best, end["score"])
            state = wait_probe(page, lambda s: "name" in s, 10, "the new build's menu")
            self.assertEqual((state["best"], state["name"]), (str(best), name))
            self.assertEqual(noise(page), [])
            if arrived_in_play:
                break
        self.assertTrue(arrived_in_play, "in three games no new build arrived during play")

    @staticmethod
    def game_ended(page, mark):
        with page._lock:
            return any(e["ev"] == "gameend" for e in page.trace[mark:])

    def test_a_visit_after_a_deploy_is_on_the_new_build_before_its_first_game(self):
        site = self.own_site()
        page = open_game(self.browser(), self.services)
        wait_evaluate(page, "navigator.serviceWorker.ready.then(r => !!r.active)", True, 10, "the offline copy")
        new = deploy_new_build(site)
        # The next visit starts from the offline copy (the old build) and finds the new one.
        page.navigate(self.services.url + f"?trace&seed={SEED}")
        # The player stays on the menu; the browser's update check takes up to half a minute here.
        wait_evaluate(page, "typeof Module !== 'undefined' && Module.vorlaBuild", new, 60, "the new build")
        page.wait_for_first_frame()
        wait_probe(page, lambda s: "name" in s, 10, "the new build's menu")
        end = play_until_the_end(page)
        self.assertIn(end["reason"], FAIL_REASONS)
        self.assertEqual(page.evaluate("Module.vorlaBuild"), new)

    def test_escape_ends_the_game_and_the_page_offers_a_new_one(self):
        page = open_game(self.browser(), self.services)
        before = probe(page)
        self.assertEqual(notice(page), [False, "", False])
        for kind in ("keyDown", "keyUp"):
            page.call("Input.dispatchKeyEvent", {"type": kind, "key": "Escape", "code": "Escape",
                                                 "windowsVirtualKeyCode": 27})
        wait_evaluate(page, "getComputedStyle(document.getElementById('notice')).display", "flex", 5, "the notice")
        self.assertEqual(notice(page), [True, "Vorla has ended.", True])
        box = page.evaluate("(() => { const r = document.getElementById('notice-button').getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2, r.width, r.height]; })()")
        self.assertGreaterEqual(min(box[2], box[3]), 48)  # a finger's size
        loads = page.loads
        page.tap(box[0], box[1])
        page.wait(lambda: page.loads > loads, 10, "the page starting anew")
        page.wait_for_first_frame()
        state = wait_probe(page, lambda s: "name" in s, 10, "the menu again")
        self.assertEqual((state["best"], state["name"]), (before["best"], before["name"]))
        self.assertEqual(notice(page)[0], False)

    def test_a_load_and_the_first_touch_leave_the_console_quiet(self):
        page = open_game(self.browser(), self.services)
        time.sleep(1.5)  # the leaderboard's first answers and the offline copy's install
        self.assertEqual(noise(page), [])
        self.assertEqual(page.evaluate("Module.SDL2.audioContext.state"), "suspended")
        page.tap(200, 500)
        page.wait_for_console("vorla: sound on")
        self.assertEqual(page.evaluate("Module.SDL2.audioContext.state"), "running")
        # The worklet plays what SDL mixes: it keeps asking for buffers (a second is many).
        fed = page.evaluate("Module.SDL2.audioContext.fed")
        page.wait_for_trace(lambda e: e["ev"] == "hop", what="the first hop")
        time.sleep(1)
        self.assertGreater(page.evaluate("Module.SDL2.audioContext.fed"), fed + 4)
        self.assertEqual(noise(page), [])

    def test_without_webgl_2_the_page_says_so_in_one_sentence(self):
        browser = self.browser(flags=["--disable-webgl2"])
        page = browser.new_phone_page()
        page.navigate(self.services.url)
        time.sleep(1)
        self.assertEqual(notice(page), [True, "Vorla needs WebGL 2, which this browser does not have.", False])
        # The game is not even downloaded, and nothing else is said.
        self.assertFalse(page.evaluate("!!document.querySelector('script[src=\"vorla.js\"]')"))
        self.assertEqual(noise(page), [])

    def test_the_reference_phone_starts_at_the_capped_ratio_filling_its_screen(self):
        page = open_game(self.browser(), self.services)
        self.assertEqual(page.evaluate("Module.vorlaResolution()"),
                         {"ratio": 2, "scale": 1, "canvas": [824, 1830], "view": [824, 1830]})
        # 2 pixels per CSS pixel where the screen has 2.625: the canvas is stretched to fill it.
        self.assertEqual(page.evaluate("(() => { const r = document.getElementById('canvas')"
                                       ".getBoundingClientRect(); return [r.width, r.height]; })()"), [412, 915])

    def test_the_3d_resolution_falls_when_frames_run_long_and_climbs_back(self):
        # A tiny phone, and 30 frames a second to hold (what this shared machine can promise).
        page = open_game(self.browser(), self.services, query=f"?trace&seed={SEED}&frame-ms=33.3",
                         metrics={"width": 180, "height": 320, "deviceScaleFactor": 1.5, "mobile": True})
        def resolution():
            return page.evaluate("Module.vorlaResolution()")

        start = resolution()
        self.assertEqual((start["ratio"], start["canvas"], start["scale"]), (1.5, [270, 480], 1))
        # The CPU throttled, so frames come at half that rate or less: the 3D view loses pixels,
        # the canvas none.
        page.call("Emulation.setCPUThrottlingRate", {"rate": 40})
        deadline = time.monotonic() + 40
        low = start
        while time.monotonic() < deadline and low["scale"] > 0.7:
            time.sleep(0.5)
            low = resolution()
        self.assertLess(low["scale"], start["scale"])
        self.assertEqual(low["canvas"], [270, 480])
        self.assertLess(low["view"][0], 270)
        # On time again: it climbs back.
        page.call("Emulation.setCPUThrottlingRate", {"rate": 1})
        deadline = time.monotonic() + 60
        high = resolution()
        while time.monotonic() < deadline and high["scale"] <= low["scale"]:
            time.sleep(0.5)
            high = resolution()
        self.assertGreater(high["scale"], low["scale"])

    def test_offline_the_analytics_wait_quietly_and_go_out_when_the_network_returns(self):
        collector = Collector()
        self.addCleanup(collector.close)
        name_a_collector(self.own_site(), collector.url)
        # A collector of another origin is one a deploy adds to the page's connect-src; this
        # one's port is only known now, so the test sets the page's policy aside instead.
        page = open_game(self.browser(), self.services, bypass_policy=True)
        page.wait(lambda: collector.posts, 20, "the first batch of events")
        time.sleep(2)  # what is on its way (the rest of the batches, the first save's reads) lands
        # No network, and the browser knows it: a game's events are kept, nothing is tried.
        page.call("Network.enable")
        offline = {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
        page.call("Network.emulateNetworkConditions", offline)
        self.assertFalse(page.evaluate("navigator.onLine"))
        went = time.monotonic()
        sent, before = len(collector.posts), len(noise(page))
        play_until_the_end(page)
        time.sleep(max(1, went + 25 - time.monotonic()))  # the sender looks every 10 s
        said = noise(page)[before:]
        self.assertEqual([text for _, text in said if collector.url in text], [])
        # The board's reads after the game fail once each, and nothing says so again.
        self.assertLessEqual(len(said), 2, said)
        self.assertEqual(len(collector.posts), sent)
        # Back online: the game's events reach the collector at the sender's next look.
        page.call("Network.emulateNetworkConditions", dict(offline, offline=False))
        page.wait(lambda: any("Fail Score" in json.dumps(post) for post in collector.posts[sent:]), 20,
                  "the kept events")
        self.assertEqual(noise(page)[before + len(said):], [])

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
        end = None
        for attempt in range(4):
            if attempt:  # see first_hop_fell; a game that scored nothing is listed nowhere
                wait_probe(page, lambda s: not s["gameactive"], 5, "the restart menu")
                page.tap(200, 500)
            mark = len(page.trace)
            page.wait_for_trace(lambda e: e["ev"] == "hop", after=mark, what="the first hop")
            page.drag(200, 500, -50 / ratio)
            state = wait_probe(page, lambda s: s["ball_x"] < -2 or not s["gameactive"] or s["failreason"], 3,
                               "the ball steering left")
            if state["ball_x"] >= -2 and first_hop_fell(state):
                continue
            end = page.wait_for_trace(lambda e: e["ev"] == "gameend", timeout=60, after=mark, what="the game's end")
            if end["score"] > 0:
                break
        self.assertLess(state["ball_x"], -2)
        self.assertIsNotNone(end, "every game fell at its first hop")
        self.assertGreater(end["score"], 0, "four games scored nothing")
        self.assertIn(end["reason"], FAIL_REASONS)
        page.wait_for_trace(lambda e: e["ev"] == "screen" and e["panel"] == "endcard", after=mark, what="the end card")
        page.wait_for_trace(lambda e: e["ev"] == "screen" and e["panel"] == "restart", after=mark,
                            what="the restart menu")
        self.assertEqual(probe(page)["failreason"], end["reason"])

        # The record on the server is this player's best, and the menu shows its rank.
        state = wait_probe(page, lambda s: s["best"] == str(end["score"]), 5, "the best score on the menu")
        # The save lands once the server has checked its replay: a moment on a busy machine.
        deadline = time.monotonic() + 10
        while True:
            players = self.services.players()
            mine = [p for p in players if p.get("Name") == state["name"]]
            if mine or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(len(mine), 1, players)
        self.assertEqual(mine[0]["Score"], -end["score"])
        self.assertIs(mine[0]["HasReplay"], True, "the board lists its game as one to watch")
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
        # The leaderboard fails as it does on a desktop with no network, and says so, once.
        page.wait_for_console("Leaderboard fetch failed")
        time.sleep(1)  # the reads after the game have failed too (at once: nothing listens)
        said = noise(page)
        time.sleep(12)  # longer than any of the page's own intervals
        self.assertEqual(noise(page), said)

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
