#!/usr/bin/env bash
# Starts the game on the offscreen driver again and again and reports the median time to
# its first frame: as the game logs it ("first frame after N ms", counted from the start
# of the window loop's setup) and as seen from outside, from starting the process to that
# line. One warm-up start is left out. Every start uses the same fresh data folder.
#   bench/frame/first_frame.sh [program] [starts]
set -euo pipefail

program="${1:-build/apps/vorla/vorla}"
starts="${2:-15}"
[ -x "$program" ] || { echo "first_frame.sh: no program at $program (build it first)" >&2; exit 1; }
[[ "$starts" =~ ^[1-9][0-9]*$ ]] || { echo "first_frame.sh: starts must be a positive number" >&2; exit 1; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One start: prints "<logged ms> <outside ms>", then ends the game it started.
one_start() {
    local started logged="" line
    started="$(now_ms)"
    coproc GAME { exec env HOME="$data" XDG_DATA_HOME="$data" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        "$program" 2>&1; }
    local pid="$GAME_PID"
    while IFS= read -r -t 10 line <&"${GAME[0]}"; do
        if [[ "$line" =~ first\ frame\ after\ ([0-9]+)\ ms ]]; then
            logged="${BASH_REMATCH[1]}"
            break
        fi
    done
    local seen
    seen="$(now_ms)"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$logged" ] || { echo "first_frame.sh: the game showed no first frame within 10 s" >&2; return 1; }
    echo "$logged $(( seen - started ))"
}

one_start >/dev/null
results=()
for ((i = 0; i < starts; i++)); do results+=("$(one_start)"); done

logged="$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | median)"
outside="$(printf '%s\n' "${results[@]}" | cut -d' ' -f2 | median)"
echo "starts: $starts"
echo "first frame, as logged by the game: median $logged ms"
echo "process start to first frame line:   median $outside ms"
