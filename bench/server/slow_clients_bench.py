"""Reads from one address while slow clients from many others hold every slot they can get:
each opens its connection, sends part of a request head and then one byte every 5 s, and
opens another half a second after the server closes or refuses it.

    python3 bench/server/slow_clients_bench.py build/apps/vorla-leaderboard/vorla-leaderboard \
        [--addresses 40] [--per-address 256] [--max-connections 10000] [--reads 200]

Prints the reads' times (a new connection each, as a player's first read) before and during the
attack, and how many of them failed. The reads run in a process of their own: timed on the
attackers' event loop, they would also measure how late that loop gets round to them.
"""
import argparse
import asyncio
import json
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

READ = b"GET /Vorla/Users.json?orderBy=%22Score%22&limitToFirst=40 HTTP/1.1\r\nHost: b\r\n\r\n"


async def one_read(port):
    started = time.monotonic()
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port, local_addr=("127.0.0.99", 0)), 5)
        writer.write(READ)
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 5)
        writer.close()
        return (time.monotonic() - started) * 1000 if head.startswith(b"HTTP/1.1 200") else None
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
        return None


async def reads(port, count):
    times = []
    for _ in range(count):
        times.append(await one_read(port))
        await asyncio.sleep(0.02)
    return times


async def reads_elsewhere(port, count):
    reader = await asyncio.create_subprocess_exec(sys.executable, __file__, "--reader", str(port), str(count),
                                                  stdout=asyncio.subprocess.PIPE)
    out, _ = await reader.communicate()
    return json.loads(out)


async def slow_client(port, address, stop, held):
    while not stop.is_set():
        writer = None
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
            held[0] += 1
            writer.write(b"GET /Vorla/Users.json HTTP/1.1\r\nHost: b\r\nX-Slow: ")
            while not stop.is_set() and not reader.at_eof():
                await asyncio.sleep(5)
                writer.write(b"a")
                await writer.drain()
        except (OSError, ConnectionError):
            pass
        if writer:
            held[0] -= 1
            writer.close()
        await asyncio.sleep(0.5)  # closed or refused by the server: come back, as an attacker would


def summary(name, times):
    done = sorted(t for t in times if t is not None)
    if not done:
        return f"{name}: all {len(times)} reads failed"
    p99 = done[min(len(done) - 1, int(len(done) * 0.99))]
    return (f"{name}: {len(done)} of {len(times)} answered, median {statistics.median(done):.2f} ms, "
            f"p99 {p99:.2f} ms, max {done[-1]:.2f} ms")


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?")
    parser.add_argument("--reader", nargs=2, type=int, metavar=("PORT", "COUNT"), help=argparse.SUPPRESS)
    parser.add_argument("--addresses", type=int, default=40)
    parser.add_argument("--per-address", type=int, default=256)
    parser.add_argument("--max-connections", type=int, default=10000)
    parser.add_argument("--reads", type=int, default=200)
    args = parser.parse_args()
    if args.reader:
        print(json.dumps(await reads(*args.reader)))
        return
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory() as folder:
        server = subprocess.Popen([args.program, "--db", str(Path(folder) / "b.db"), "--port", "0",
                                   "--requests-per-second", "0", "--max-connections", str(args.max_connections)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            port = int(re.search(r":(\d+)", server.stdout.readline()).group(1))
            print(summary("before", await reads_elsewhere(port, args.reads)))
            stop = asyncio.Event()
            held = [0]  # the attackers' connections open now
            attackers = [asyncio.create_task(slow_client(port, f"127.0.1.{a + 1}", stop, held))
                         for a in range(args.addresses) for _ in range(args.per_address)]
            await asyncio.sleep(6)  # every slot they can take is taken
            held_before = held[0]
            during = await reads_elsewhere(port, args.reads)
            print(summary(f"during {len(attackers)} slow clients from {args.addresses} addresses "
                          f"({held_before} connections open on their side as the reads began, {held[0]} as they ended)",
                          during))
            stop.set()
            for task in attackers:
                task.cancel()
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    asyncio.run(main())
