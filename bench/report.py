#!/usr/bin/env python3
"""Tables from Google Benchmark JSON files, one folder of them per flag set.

usage: report.py <label>=<folder> [<label>=<folder> ...]

Every figure is the median over the repetitions (real time). Benchmarks
named BM_<Pair>_Ours and BM_<Pair>_Peer with the same arguments form a
pair; their ratio is peer time / our time, so above 1 means ours is faster.
A BM_<Pair>_Floor beside BM_<Pair>_Ours is what the work cannot do without;
its ratio is our time / floor time (1 at best: ours adds nothing to it).
The other benchmarks are listed with their medians under each flag set and,
with two flag sets, the ratio of the first to the second (what the first
set's flags cost: above 1 means slower).
"""
import json
import os
import re
import sys

PAIR = re.compile(r"^BM_(?P<pair>\w+?)_(?P<side>Ours|Peer|Floor)(?P<args>/.*)?$")
NS_PER = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(folder):
    """{program: {run name: median real time in ns}} for one flag set."""
    out = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            data = json.load(f)
        runs = data.get("benchmarks", [])
        program = name[: -len(".json")]
        found = {}
        for run in runs:
            if run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median":
                found[run["run_name"]] = run["real_time"] * NS_PER[run.get("time_unit", "ns")]
        if not found:  # a single repetition has no aggregates
            for run in runs:
                if run.get("run_type", "iteration") == "iteration" and "error_occurred" not in run:
                    found[run.get("run_name", run["name"])] = (
                        run["real_time"] * NS_PER[run.get("time_unit", "ns")])
        out[program] = found
    return out


def human(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "-"


def table(header, rows):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print()


def main(argv):
    sets = []
    for arg in argv:
        label, _, folder = arg.partition("=")
        if not folder:
            sys.exit(f"report.py: expected <label>=<folder>, not {arg}")
        sets.append((label, medians(folder)))
    programs = sorted({p for _, m in sets for p in m})

    pairs = {}  # (program, pair, args) -> {label: {side: ns}}
    single = {}  # (program, name) -> {label: ns}
    for label, by_program in sets:
        for program, runs in by_program.items():
            for name, ns in runs.items():
                m = PAIR.match(name)
                if m:
                    key = (program, m["pair"], m["args"] or "")
                    pairs.setdefault(key, {}).setdefault(label, {})[m["side"]] = ns
                else:
                    single.setdefault((program, name), {})[label] = ns

    labels = [label for label, _ in sets]
    peered = {k: v for k, v in pairs.items() if any("Peer" in s for s in v.values())}
    floored = {k: v for k, v in pairs.items() if any("Floor" in s for s in v.values())}
    # Peers: peer time over ours (above 1: ours is faster). Floors: our
    # time over the floor's (1 at best).
    for keys, other, title, ratio_of in (
            (peered, "Peer", "Pairs: peer time / our time (above 1: ours is faster)",
             lambda ours, them: ratio(them, ours)),
            (floored, "Floor", "Floors: our time / floor time (1 at best)",
             lambda ours, them: ratio(ours, them))):
        if not keys:
            continue
        print(title + "\n")
        header = ["program", "pair", "arguments"]
        for label in labels:
            header += [f"ours ({label})", f"{other.lower()} ({label})", f"ratio ({label})"]
        rows = []
        for (program, pair, args) in sorted(keys):
            row = [program, pair, args.lstrip("/") or "-"]
            for label in labels:
                sides = pairs[(program, pair, args)].get(label, {})
                ours, them = sides.get("Ours"), sides.get(other)
                row += [human(ours), human(them), ratio_of(ours, them)]
            rows.append(row)
        table(header, rows)
    if single:
        print("Other benchmarks (medians)\n")
        header = ["program", "benchmark"] + labels
        if len(labels) == 2:
            header.append(f"{labels[0]} / {labels[1]}")
        rows = []
        for (program, name) in sorted(single):
            times = [single[(program, name)].get(label) for label in labels]
            row = [program, name] + [human(t) for t in times]
            if len(labels) == 2:
                row.append(ratio(times[0], times[1]))
            rows.append(row)
        table(header, rows)
    if not programs:
        print("no benchmark results found")


if __name__ == "__main__":
    main(sys.argv[1:])
