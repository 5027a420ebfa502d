"""The game's site and leaderboard on loopback, as a player's phone would reach them: one
vorla-leaderboard with a fresh store, serving the web build itself when it can
(--web DIR), else behind our own static server that passes the API on."""
import json
import re
import subprocess
import tempfile
import urllib.parse
import urllib.request
from pathlib import Path

from site_server import SiteServer


class Services:
    def __init__(self, leaderboard, site):
        self.leaderboard = leaderboard
        self.site = Path(site)
        self.folder = tempfile.TemporaryDirectory(prefix="vorla-web-test-")
        self.db = Path(self.folder.name) / "leaderboard.sqlite"
        self.serves_web = "--web" in subprocess.run([leaderboard, "--help"], capture_output=True, text=True).stdout
        self.process = None
        self.static = None
        self.start()

    def start(self, port=0):
        command = [self.leaderboard, "--db", str(self.db), "--host", "127.0.0.1", "--port", str(port)]
        if self.serves_web:
            command += ["--web", str(self.site)]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        found = re.search(r":(\d+)", line)
        if not found:
            self.process.kill()
            raise RuntimeError(f"vorla-leaderboard did not start: {line!r}")
        self.api_port = int(found.group(1))
        if not self.serves_web and self.static is None:
            self.static = SiteServer(self.site, self.api_port)
        elif self.static is not None:
            self.static.api_port = self.api_port
        self.port = self.api_port if self.serves_web else self.static.port

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}/"

    def stop(self):
        """Stops everything that answers on the game's origin."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        if self.process:
            self.process.stdout.close()
        if self.static:
            self.static.stop()
            self.static = None

    def close(self):
        self.stop()
        self.folder.cleanup()

    def players(self):
        """The leaderboard's records, best first: [{"Name", "Score", "Rank"}, ...]."""
        query = urllib.parse.urlencode({"orderBy": '"Score"', "limitToFirst": "40"})
        with urllib.request.urlopen(f"http://127.0.0.1:{self.api_port}/Vorla/Users.json?{query}", timeout=5) as r:
            body = json.load(r)
        records = body.values() if isinstance(body, dict) else body
        return sorted(records, key=lambda record: record.get("Score", 0))
