#!/usr/bin/env bash
# How long the game takes to quit while an analytics collector sits on a request: a
# collector on loopback that answers each post after 5 s, a data folder holding unsent
# events (one start made them), then starts that are told to quit (SIGTERM, which SDL
# turns into a quit like Escape) 2 s in. Prints the median time from the signal to the
# end of the process. Programs given side by side run interleaved.
#   bench/frame/quit_time.sh [starts] program...
set -euo pipefail

starts="${1:-5}"
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(build/apps/vorla/vorla)
[[ "$starts" =~ ^[1-9][0-9]*$ ]] || { echo "quit_time.sh: starts must be a positive number" >&2; exit 1; }

work="$(mktemp -d)"
collector_pid=""
cleanup() {
  [ -n "$collector_pid" ] && kill "$collector_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/collector.py" <<'PY'
import http.server, socket, sys, time
class Slow(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        time.sleep(5)
        self.send_response(200)
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
python3 "$work/collector.py" > "$work/port" &
collector_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(cat "$work/port")"

scene="$work/scene.json"
python3 - "$port" "$scene" <<'PY'
import json, sys
data = json.load(open("assets/scene.json"))
data["services"]["collectorurl"] = "http://127.0.0.1:%s/collect" % sys.argv[1]
json.dump(data, open(sys.argv[2], "w"))
PY

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data"
now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

quit_ms() { # program: one start, quit 2 s in; prints ms from the signal to the exit
  "$1" --scene "$scene" > /dev/null 2>&1 &
  local pid=$!
  sleep 2
  local t0; t0=$(now_ns)
  kill -TERM "$pid"
  wait "$pid" || true
  echo $(( ($(now_ns) - t0) / 1000000 ))
}

quit_ms "${programs[0]}" > /dev/null # leaves unsent events in the data folder
for p in "${programs[@]}"; do : > "$work/$(echo "$p" | md5sum | cut -c1-8)"; done
for _ in $(seq "$starts"); do
  for p in "${programs[@]}"; do quit_ms "$p" >> "$work/$(echo "$p" | md5sum | cut -c1-8)"; done
done
for p in "${programs[@]}"; do
  f="$work/$(echo "$p" | md5sum | cut -c1-8)"
  echo "$p: median $(median < "$f") ms from quit to exit (min $(sort -n "$f" | head -1), max $(sort -n "$f" | tail -1)), $starts starts"
done
