#!/usr/bin/env bash
# The vorla program as testers use it: a scripted headless game, its trace, its exit codes.
set -uo pipefail
vorla="$1"
source "$(dirname "$0")/../../support/checks.sh"

printf '1.0 down\n' > "$dir/game.txt"
"$vorla" --headless --seed 3 --script "$dir/game.txt" --settings "$dir/s.sqlite" --trace "$dir/a.jsonl" > "$dir/out.txt"
check "a scripted game exits 0" test $? -eq 0
"$vorla" --headless --seed 3 --script "$dir/game.txt" --settings "$dir/s2.sqlite" --trace "$dir/b.jsonl" > /dev/null
check "the same seed and script give the same trace, byte for byte" cmp -s "$dir/a.jsonl" "$dir/b.jsonl"
check "the trace has the first hop from row 0 to row 1" grep -q '"ev":"hop","T":0.49[0-9]*,"from":0,"to":1' "$dir/a.jsonl"
check "the trace has a game end" grep -q '"ev":"gameend"' "$dir/a.jsonl"
check "the summary names the game" grep -q '^game 1: ' "$dir/out.txt"
check "playcount 1 in the settings file" test "$(sqlite3 "$dir/s.sqlite" "select value from settings where key='playcount'")" = 1
"$vorla" --headless --seed 3 --script "$dir/game.txt" --settings "$dir/s.sqlite" > /dev/null
check "a second game in the same file leaves playcount 2" test "$(sqlite3 "$dir/s.sqlite" "select value from settings where key='playcount'")" = 2

# The clip is drawn offscreen by the real renderer; the game itself is the same. Mesa's software
# driver leaks at exit in ways no suppression can single out (as in the render tests), so a
# sanitizer build looks for leaks everywhere but in these two runs.
gl_run=(env "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0")
"${gl_run[@]}" "$vorla" --headless --seed 3 --script "$dir/game.txt" --settings "$dir/s3.sqlite" --trace "$dir/c.jsonl" --clip "$dir/clip.webp" > "$dir/clip.txt"
check "a run with --clip exits 0" test $? -eq 0
check "and plays the same game, byte for byte" cmp -s "$dir/a.jsonl" "$dir/c.jsonl"
check "it says what it saved" grep -q "^clip of [0-9]* frames, 270 x 480, saved to $dir/clip.webp" "$dir/clip.txt"
check "an animated WebP file" test "$(head -c 4 "$dir/clip.webp")$(tail -c +9 "$dir/clip.webp" | head -c 4)" = RIFFWEBP
check "with its animation frames" grep -q ANMF "$dir/clip.webp"
"$vorla" --headless --seed 3 --script "$dir/game.txt" --trace "$dir/unplayed.jsonl" --clip "$dir/no/such/folder/clip.webp" > /dev/null 2> "$dir/clip_err.txt"
check "a clip that cannot be written exits non-zero" test $? -ne 0
check "and says why" grep -q "clip.webp: clip not saved: the folder is not there" "$dir/clip_err.txt"
check "before it plays or opens anything" test ! -e "$dir/unplayed.jsonl"

printf '1 down\n2 hop\n' > "$dir/bad.txt"
"$vorla" --headless --script "$dir/bad.txt" 2> "$dir/err.txt"
check "a bad script line exits non-zero" test $? -ne 0
check "and names its line" grep -q 'bad.txt:2: unknown command "hop"' "$dir/err.txt"

printf '{"manager": 3}' > "$dir/scene.json"
"$vorla" --headless --scene "$dir/scene.json" 2> "$dir/err2.txt"
check "a broken scene exits non-zero" test $? -ne 0
check "with one line naming file, field and problem" test "$(grep -c . "$dir/err2.txt")" -eq 1
check "that names the field" grep -q 'scene.json: manager: expected an object, found a number' "$dir/err2.txt"

"$vorla" --headless --autopilot --games 20 --report "$dir/report.txt" > /dev/null
check "the balance report is written" grep -q 'Balance report: 20 games' "$dir/report.txt"
check "with its chart" grep -q '<svg' "$dir/report.svg"

"$vorla" --headless --autopilot --games 6 --bot-skill blind,expert --report "$dir/skills.txt" > /dev/null
check "a batch at two skill levels plays both" grep -q 'Balance report: 12 games' "$dir/skills.txt"
check "and reports each level's fates and length" test "$(grep -cE '^  (blind|expert) +6 ' "$dir/skills.txt")" -eq 2
"$vorla" --headless --autopilot --games 1 --bot-skill blind,expert --report "$dir/one.txt" > /dev/null
check "one game at two skill levels plays one at each" grep -q 'Balance report: 2 games' "$dir/one.txt"
# Several levels play a batch each; what a single session would keep is refused, not dropped.
for extra in "--trace $dir/t.jsonl" "--settings $dir/s4.sqlite" "--script $dir/game.txt" "--seconds 30" \
  "--replays $dir/replays"; do
  flag="${extra%% *}"
  "$vorla" --headless --autopilot --games 2 --bot-skill blind,expert $extra > /dev/null 2> "$dir/err4.txt"
  check "two skill levels with $flag exit 2" test $? -eq 2
  check "and say that $flag cannot go with them" grep -q -- "more than one level .*cannot take $flag" "$dir/err4.txt"
done
"$vorla" --headless --bot-skill blind,expert --games 2 > /dev/null 2> "$dir/err5.txt"
check "two skill levels without the autopilot exit 2 and say what they need" \
  grep -q -- "more than one level needs --autopilot and --games" "$dir/err5.txt"
"$vorla" --headless --autopilot --bot-skill wizard 2> "$dir/err3.txt"
check "an unknown skill level exits non-zero" test $? -ne 0
check "and names it" grep -q '"wizard" is not a level' "$dir/err3.txt"

# Each game leaves its replay; the replay plays that game alone, the same trace every time.
"$vorla" --headless --seed 4 --autopilot --games 2 --replays "$dir/replays" > /dev/null
check "a run with --replays keeps one replay a game" test "$(ls "$dir/replays" | grep -c '^game-000[12].replay$')" -eq 2
"$vorla" --headless --replay "$dir/replays/game-0002.replay" --trace "$dir/r1.jsonl" > "$dir/replay.txt"
check "a replay plays to its recorded score and exits 0" test $? -eq 0
check "and says how its game ended" grep -qE '^replay: (Fell|Spiked|Time Out) with [0-9]+ points at row [0-9]+' "$dir/replay.txt"
"$vorla" --headless --replay "$dir/replays/game-0002.replay" --trace "$dir/r2.jsonl" > /dev/null
check "the same replay gives the same trace, byte for byte" cmp -s "$dir/r1.jsonl" "$dir/r2.jsonl"
check "the trace holds the game's end" grep -q '"ev":"gameend"' "$dir/r1.jsonl"
printf 'VRPL-not-a-replay' > "$dir/bad.replay"
"$vorla" --headless --replay "$dir/bad.replay" 2> "$dir/err4.txt"
check "a damaged replay exits non-zero" test $? -ne 0
check "and names the file" grep -q 'bad.replay: ' "$dir/err4.txt"
"$vorla" --headless --replay "$dir/bad.replay" --autopilot 2> "$dir/err5.txt"
check "--replay with a bot exits non-zero" test $? -ne 0
"$vorla" --headless --replay "$dir/replays/game-0002.replay" --seed 9 2> "$dir/err6.txt"
check "--replay with a seed of its own exits non-zero" test $? -ne 0
check "and says the replay's game plays alone" grep -q "plays the replay's game alone" "$dir/err6.txt"

exit $failures
