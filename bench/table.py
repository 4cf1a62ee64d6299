#!/usr/bin/python3
"""Prints the benchmark table from bench/run.sh's results: medians, floors and ratios."""
import json
import sys

out, rows, checks = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])


def medians(name):
    with open(f"{out}/{name}.json") as f:
        data = json.load(f)
    result = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            result[b["run_name"]] = b
    return result


def ms(b, key="real_time"):
    unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b[key] * unit


def rss(name):
    for line in open(f"{out}/{name}"):
        if line.startswith("peak_rss_kib"):
            return int(line.split()[1])
    return 0


c = medians("cipher")
r = medians("receiver")
lines = []


def row(what, ours, floor, goal, unit="ms", note=""):
    if ours is None or floor is None:
        lines.append(f"| {what} | - | - | - | {goal} | not run {note}|")
        return
    lines.append(f"| {what} | {ours:.3f} {unit} | {floor:.3f} {unit} | {ours / floor:.2f}x | {goal} | {note}|")


row("encrypt + decrypt one record (CPU time)",
    ms(c["BM_CheckRecordRoundTrip"], "cpu_time"), ms(c["BM_FloorEvpBlowfish"], "cpu_time"),
    "<= 1.1x")
row(f"intake of {checks:,} e-check files",
    ms(r["BM_Intake/iterations:1/repeats:3"]) / 1000 if "BM_Intake/iterations:1/repeats:3" in r else None,
    ms(r["BM_FloorIntake/iterations:1/repeats:3"]) / 1000 if "BM_FloorIntake/iterations:1/repeats:3" in r else None,
    "<= 1.5x", "s")
mail = r.get("BM_CheckMail/iterations:1/repeats:5")
for arg, label in ((1, "floor also saves the attachments"), (0, "floor: the commands only")):
    floor = r.get(f"BM_FloorPoplib/{arg}/iterations:1/repeats:5/manual_time")
    row(f"Check Mail, 1,000 messages, 500 checks, fetch ({label})",
        ms(mail) if mail else None, ms(floor) if floor else None, "<= 1.0x",
        note="" if mail else "(no mail servers) ")
big = r.get("BM_CheckMailNew/1/iterations:5/repeats:9")
small = r.get("BM_CheckMailNew/0/iterations:5/repeats:9")
row("Check Mail, 2,000 messages read before + 1 new vs the new one alone (time)",
    ms(big) if big else None, ms(small) if small else None, "<= 1.3x",
    note="" if big else "(no mail servers) ")
fbig = r.get("BM_FloorCheckMailNew/1/iterations:5/repeats:9")
fsmall = r.get("BM_FloorCheckMailNew/0/iterations:5/repeats:9")
row("the same, the server alone (the same commands from a minimal blocking client)",
    ms(fbig) if fbig else None, ms(fsmall) if fsmall else None, "for reference",
    note="what no client goes below ")
if big and small:
    row("Check Mail, 2,000 messages read before + 1 new vs the new one alone (bytes from the "
        "server)", big["bytes"] / 1024, small["bytes"] / 1024, "<= 1.3x", "KiB")
for filt, label in ((1, "filter on"), (0, "filter off")):
    big = r.get(f"BM_BrowserMove/0/{filt}/min_time:0.500/repeats:3")
    small = r.get(f"BM_BrowserMove/1000/{filt}/min_time:0.500/repeats:3")
    row(f"browser move + position text, {rows:,} vs 1,000 checks, {label}",
        ms(big) if big else None, ms(small) if small else None, "<= 1.5x, < 2 ms")
row(f"start-up to the first check, {rows:,} vs 0 checks",
    ms(r["BM_StartUp/-1/iterations:5/repeats:9"]), ms(r["BM_StartUp/0/iterations:5/repeats:9"]),
    "<= 1.2x")
p25 = r["BM_PrintRun/25/iterations:1/repeats:3"]
p100 = r["BM_PrintRun/100/iterations:1/repeats:3"]
row("print run to PDF, 100 vs 25 checks (4x the pages)", ms(p100), ms(p25),
    "linear: ~4x", note=f"{100 / (ms(p100) / 1000):.1f} vs {25 / (ms(p25) / 1000):.1f} pages/s ")
full, empty = rss("rss-full.txt"), rss("rss-empty.txt")
lines.append(f"| peak memory, start-up with {rows:,} vs 0 checks | {full / 1024:.1f} MiB | "
             f"{empty / 1024:.1f} MiB | {full / empty:.2f}x | <= 1.5x | |")

print("| what | ours (median) | floor (median) | ratio | goal | note |")
print("|---|---|---|---|---|---|")
print("\n".join(lines))

try:
    pairs = {w[0]: (float(w[1]), float(w[2]))
             for w in (line.split() for line in open(f"{out}/check-mail-pairs.txt")) if len(w) == 3}
except OSError:
    pairs = {}
if "ours" in pairs and "server" in pairs:
    print()
    print("| Check Mail, one new message, taken in turns with its floor | 2,000 read before + 1 new "
          "| the new one alone | ratio |")
    print("|---|---|---|---|")
    for who, label in (("ours", "ours"), ("server", "the server alone (floor)")):
        b, s = pairs[who]
        print(f"| {label} | {b:.3f} ms | {s:.3f} ms | {b / s:.2f}x |")

try:
    slow = [line.split() for line in open(f"{out}/slow-link.txt") if line.strip()]
except OSError:
    slow = []
if slow:
    names = {"box1": "2,000 messages (1,000 checks) + 1 new check", "box2": "the new check alone"}
    print()
    print("| Check Mail over a 10 Mbit/s link | first (nothing read before) | next |")
    print("|---|---|---|")
    for box in ("box1", "box2"):
        cells = {w: (float(t), int(b)) for name, w, t, b in slow if name == box}
        if "first" in cells and "next" in cells:
            f, n = cells["first"], cells["next"]
            print(f"| {names[box]} | {f[0]:.2f} s ({f[1] / 1048576:.1f} MiB) | "
                  f"{n[0]:.2f} s ({n[1] / 1024:.0f} KiB) |")
