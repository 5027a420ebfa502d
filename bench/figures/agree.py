#!/usr/bin/env python3
"""The rows of two runs of the figures script that agree, as the table to quote.

    python3 bench/figures/agree.py FIRST.json SECOND.json

A row agrees when, for each figure it compares (its ratios to the baseline and to the peer;
for a row without ratios, Vorla's own figure), the median of each run lies within the other
run's spread (min..max of its runs). A single sample has no spread: it is given +-1 % here.
Text rows (a trace byte-identical or not) agree when both runs say the same. Prints the
first run's table cut to the rows that agree, with the second run's figures beside them,
then the rows dropped and why. The exit status is 0 even when rows are dropped.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import figures_lib as fl  # noqa: E402

SINGLE_SAMPLE_SPREAD = 0.01


def bounds(xs):
    if len(xs) == 1:
        return xs[0] * (1 - SINGLE_SAMPLE_SPREAD), xs[0] * (1 + SINGLE_SAMPLE_SPREAD)
    return min(xs), max(xs)


def inside(value, xs):
    lo, hi = sorted(bounds(xs))
    return lo <= value <= hi


def compared(row):
    """(name, samples) of what the row stands for."""
    out = [(key, row[key]) for key in ("ratio_baseline", "ratio_peer") if row.get(key)]
    if not out and row.get("vorla"):
        out.append(("vorla", row["vorla"]))
    return out


def agreement(a, b):
    """None when the rows agree, else why not."""
    if not compared(a) and not compared(b):
        same = a["text"].get("vorla") == b["text"].get("vorla")
        return None if same else f"Vorla says {a['text'].get('vorla')!r}, then {b['text'].get('vorla')!r}"
    for (key, xs), (_, ys) in zip(compared(a), compared(b)):
        if not xs or not ys:
            return f"{key} missing from a run"
        ma, mb = fl.median(xs), fl.median(ys)
        if not (inside(ma, ys) and inside(mb, xs)):
            return f"{key}: {ma:.3g} ({min(xs):.3g}..{max(xs):.3g}) then {mb:.3g} ({min(ys):.3g}..{max(ys):.3g})"
    return None


def second_run(row):
    parts = []
    if row["ratio_baseline"]:
        parts.append(f"{fl.ratio_text(row['ratio_baseline'])} the baseline")
    if row["ratio_peer"]:
        parts.append(f"{fl.ratio_text(row['ratio_peer'])} the peer")
    if not parts:
        if row.get("vorla"):
            parts.append(fl.summary(row["vorla"], row["digits"], row["unit"], row["signed"]))
        else:
            parts.append(row["text"].get("vorla", ""))
    return "; ".join(parts) + f"; {row['load']}"


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    first, second = (json.load(open(path)) for path in argv)
    by_figure = {row["figure"]: row for row in second["rows"]}
    headings = fl.Bench.HEADINGS + ["second run"]
    lines = [f"_First run: {first['header']}. Second run: {second['header']}._", "",
             "| " + " | ".join(headings) + " |", "|" + "---|" * len(headings)]
    dropped = []
    for row in first["rows"]:
        other = by_figure.get(row["figure"])
        why = "not in the second run" if other is None else agreement(row, other)
        if why:
            dropped.append(f"- {row['figure']}: {why}")
            continue
        cells = fl.Bench.cells(row) + [second_run(other)]
        lines.append("| " + " | ".join(c.replace("|", "\\|") for c in cells) + " |")
    if dropped:
        lines += ["", "Dropped, the two runs disagree:", *dropped]
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
