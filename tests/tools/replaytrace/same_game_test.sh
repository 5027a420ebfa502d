#!/usr/bin/env bash
# 100 seeded bot games and their replays give the same traces, byte for byte, natively and as
# WebAssembly: the server verifies natively the games the web build plays.
set -uo pipefail
native="$1" wasm="$2" scene="$3"
if [ ! -f "$wasm" ]; then
  echo "no WebAssembly program at $wasm: run scripts/web-build"
  [ -n "${VORLA_WEB_REQUIRED:-}" ] && exit 1
  exit 77
fi
source "$(dirname "$0")/../../support/checks.sh"

"$native" --scene "$scene" --bots 1 100 "$dir/native" > "$dir/native-bots.jsonl"
check "the native build plays 100 bot games" test "$(grep -c '"ev":"gameend"' "$dir/native-bots.jsonl")" -eq 100
node "$wasm" --scene "$scene" --bots 1 100 "$dir/wasm" > "$dir/wasm-bots.jsonl"
check "the WebAssembly build plays them too" test "$(grep -c '"ev":"gameend"' "$dir/wasm-bots.jsonl")" -eq 100
check "the same seeds give the same traces, byte for byte" cmp "$dir/native-bots.jsonl" "$dir/wasm-bots.jsonl"
check "and the same replays" diff -r "$dir/native" "$dir/wasm"

# Replays made natively, played on both.
"$native" --scene "$scene" --replays "$dir/native" > "$dir/native-replays.jsonl"
node "$wasm" --scene "$scene" --replays "$dir/native" > "$dir/wasm-replays.jsonl"
check "100 replays played natively" test "$(grep -c '"ev":"gameend"' "$dir/native-replays.jsonl")" -eq 100
check "the same replays give the same traces, byte for byte" cmp "$dir/native-replays.jsonl" "$dir/wasm-replays.jsonl"
# The replayed games end as the bot games did.
grep -o '"ev":"gameend".*' "$dir/native-bots.jsonl" > "$dir/bot-ends.txt"
grep -o '"ev":"gameend".*' "$dir/native-replays.jsonl" > "$dir/replay-ends.txt"
check "each replay ends as its game did" cmp "$dir/bot-ends.txt" "$dir/replay-ends.txt"
exit $failures
