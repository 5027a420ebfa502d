"""The game's site and leaderboard on loopback, as a player's phone would reach them: one
vorla-leaderboard with a fresh store, serving the web build beside its API (--web DIR) and
storing a best only when its replay, played on the server's copy of the scene, backs it."""
import http.server
import json
import re
import subprocess
import tempfile
import threading
import urllib.parse
import urllib.request
from pathlib import Path

SCENE = Path(__file__).resolve().parents[2] / "assets" / "scene.json"


class Services:
    def __init__(self, leaderboard, site):
        self.leaderboard = leaderboard
        self.site = Path(site)
        self.folder = tempfile.TemporaryDirectory(prefix="vorla-web-test-")
        self.db = Path(self.folder.name) / "leaderboard.sqlite"
        self.process = None
        self.start()

    def start(self):
        command = [self.leaderboard, "--db", str(self.db), "--host", "127.0.0.1", "--port", "0",
                   "--web", str(self.site), "--verify-replays", str(SCENE)]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        found = re.search(r":(\d+)", line)
        if not found:
            self.process.kill()
            raise RuntimeError(f"vorla-leaderboard did not start: {line!r}")
        self.port = int(found.group(1))

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}/"

    def stop(self):
        """Stops the server: nothing answers on the game's origin any more."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        if self.process:
            self.process.stdout.close()

    def close(self):
        self.stop()
        self.folder.cleanup()

    def players(self):
        """The leaderboard's records, best first: [{"Name", "Score", "Rank", "HasReplay"}, ...]."""
        query = urllib.parse.urlencode({"orderBy": '"Score"', "limitToFirst": "40"})
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/Vorla/Users.json?{query}", timeout=5) as r:
            body = json.load(r)
        records = body.values() if isinstance(body, dict) else body
        return sorted(records, key=lambda record: record.get("Score", 0))


class Collector:
    """An analytics collector on loopback that keeps the body of every post it is sent (from
    any origin: the page's fetch asks first, as a cross-origin post of JSON must)."""

    def __init__(self):
        self.posts = []
        collector = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self, status):
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "POST")
                self.send_header("Access-Control-Allow-Headers", "Content-Type")
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_OPTIONS(self):  # noqa: N802
                self.answer(204)

            def do_POST(self):  # noqa: N802
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                collector.posts.append(json.loads(body))
                self.answer(200)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server.server_port}/events"

    def close(self):
        self.server.shutdown()
        self.server.server_close()
