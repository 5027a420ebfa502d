"""The desktop game and the leaderboard server as separate programs, as a player meets them:
a headless game sets a best and a new name while nothing answers at the board's address;
the next start, with vorla-leaderboard up on that address and the same settings, puts both
on the board, once, with the replay that backs the best. With replays verified, the
autopilot's games land with their scores and a score no game backs does not.

    python3 offline_best_process_test.py VORLA VORLA_LEADERBOARD SCENE_JSON
"""
import json
import re
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

VORLA, LEADERBOARD, SCENE = (sys.argv.pop(1) for _ in range(3)) if len(sys.argv) > 3 else (None, None, None)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def trace(path):
    return [json.loads(line) for line in Path(path).read_text().splitlines()]


def logged(events, prefix):
    return [e["text"] for e in events if e["ev"] == "log" and e["text"].startswith(prefix)]


def calls(events, call):
    return [e for e in events if e["ev"] == "database" and e["call"] == call]


class OfflineBest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="vorla-offline-best-")
        self.addCleanup(folder.cleanup)
        self.dir = Path(folder.name)
        self.port = free_port()
        scene = json.loads(Path(SCENE).read_text())
        scene["services"]["databaseurl"] = f"http://127.0.0.1:{self.port}"
        self.scene = self.dir / "scene.json"
        self.scene.write_text(json.dumps(scene))
        self.settings = self.dir / "settings.sqlite"
        self.runs = 0

    def play(self, *args):
        """One run of the headless game on the test's settings; returns its trace."""
        self.runs += 1
        out = self.dir / f"run{self.runs}.jsonl"
        subprocess.run([VORLA, "--headless", "--settings", str(self.settings), "--scene", str(self.scene),
                        "--trace", str(out), *args], check=True, stdout=subprocess.DEVNULL, timeout=120)
        return trace(out)

    def setting(self, key):
        with sqlite3.connect(self.settings) as db:
            row = db.execute("select value from settings where key = ?", (key,)).fetchone()
        return row[0] if row else None

    def start_server(self):
        # The server's own copy of the scene, as a deployment keeps it.
        server = subprocess.Popen([LEADERBOARD, "--db", str(self.dir / "board.sqlite"), "--port", str(self.port),
                                   "--verify-replays", SCENE],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait, 10)
        self.addCleanup(server.terminate)
        line = server.stdout.readline()
        self.assertRegex(line, rf"listening on 127\.0\.0\.1:{self.port}\b")

    def board(self):
        query = urllib.parse.urlencode({"orderBy": '"Score"', "limitToFirst": "40"})
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/Vorla/Users.json?{query}", timeout=5) as reply:
            return json.load(reply)

    def save(self, values):
        """A save through the documented API with the install's own token: (status, body)."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/Vorla/Users.json", method="PATCH",
                                         data=json.dumps(values).encode(),
                                         headers={"Content-Type": "application/json",
                                                  "X-Vorla-Token": self.setting("usertoken")})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return reply.status, json.load(reply)
        except urllib.error.HTTPError as refused:
            return refused.code, json.load(refused)

    def replay(self, key):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/Vorla/Users/{key}/Replay.json", timeout=5) as r:
            return json.load(r)

    def test_a_best_and_a_name_made_offline_reach_the_board_at_the_next_start(self):
        game = self.play("--autopilot", "--games", "1", "--seed", "7")
        end = next(e for e in game if e["ev"] == "gameend")
        self.assertGreater(end["score"], 0)
        # The first save failed; the run ends with the game, before the best's save could.
        self.assertEqual(len(logged(game, "Save Data error :")), 1)
        self.assertEqual(len(calls(game, "savedata")), 2)
        script = self.dir / "rename.txt"
        script.write_text("0.5 keyboard open\n1 keyboard done Ann\n")
        rename = self.play("--script", str(script), "--seconds", "2")
        self.assertEqual(len(logged(rename, "Save Data error :")), 1)
        self.assertEqual(self.setting("username"), "Ann")
        best = int(self.setting("highestscore"))
        self.assertEqual(best, end["score"])

        self.start_server()
        self.assertEqual(self.board(), {})
        back = self.play("--seconds", "1")
        # Sent once, right after the start's reads came back, and refreshed from the save.
        self.assertEqual(len(calls(back, "resend")), 1)
        self.assertEqual(logged(back, "Save Data"), ["Save Data sent"])
        records = list(self.board().items())
        self.assertEqual(len(records), 1)
        key, record = records[0]
        self.assertEqual(key, self.setting("userid"))
        self.assertEqual((record["Name"], record["Score"]), ("Ann", -best))
        self.assertTrue(self.replay(key), "the best went with its replay")

        # Nothing is owed any more.
        again = self.play("--seconds", "1")
        self.assertEqual(calls(again, "resend"), [])
        self.assertEqual(logged(again, "Save Data"), [])

    def test_verified_autopilot_games_land_and_a_score_no_game_backs_does_not(self):
        self.start_server()
        games = self.play("--autopilot", "--games", "3", "--seed", "11")
        best = int(self.setting("highestscore"))
        self.assertEqual(best, max(e["score"] for e in games if e["ev"] == "gameend"))
        self.assertGreater(best, 0)
        # The run may end before the last best's save lands: the next start sends what is owed.
        self.play("--seconds", "1")
        key = self.setting("userid")
        self.assertEqual(self.board()[key]["Score"], -best)
        played = self.replay(key)
        self.assertTrue(played)

        # The install's own token and the documented save, with scores no game of this record backs.
        for values, says in [
            ({f"{key}/Score": -(best + 50)}, "a new best needs the replay of its game"),
            ({f"{key}/Score": -(best + 50), f"{key}/Replay": played}, "the replay does not back this score"),
            ({f"{key}/Score": -2147483648, f"{key}/Name": "Ann"}, "a new best needs the replay"),
            ({f"{key}/Score": -(best + 1), f"{key}/Replay": "AAAA"}, "the replay does not back this score"),
        ]:
            with self.subTest(values=list(values)):
                status, body = self.save(values)
                self.assertEqual(status, 422)
                self.assertIn(says, body["error"])
                self.assertEqual(self.board()[key]["Score"], -best, "the board is as it was")
                self.assertEqual(self.replay(key), played)
        # Keeping the best or renaming needs no replay.
        self.assertEqual(self.save({f"{key}/Score": -best, f"{key}/Name": "Bo"})[0], 200)
        self.assertEqual(self.board()[key]["Name"], "Bo")


if __name__ == "__main__":
    if VORLA is None:
        sys.exit(__doc__)
    unittest.main()
