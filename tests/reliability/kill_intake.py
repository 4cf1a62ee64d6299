#!/usr/bin/env python3
"""Kills Cashel with SIGKILL at random moments while it takes in waiting e-check files,
restarts it, and checks after every kill that no check is lost or stored twice.

Each trial starts from a fresh data folder holding FILES waiting e-check files. Cashel is
started and killed at a random moment until the inbox is empty; after every kill each check
must be either still waiting in In/ (stored at most once) or stored exactly once with its file
in Done/, and the database must pass PRAGMA integrity_check.

usage: kill_intake.py --cashel PATH --echeck PATH [--trials N] [--files N] [--seed N]
"""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

RECIPIENT = "payee@example.com"


def make_template(echeck, folder, count):
    """Writes COUNT distinct e-check files into folder; returns {file name: GUID}."""
    guids = {}
    for i in range(count):
        out = subprocess.run(
            [echeck, "write", "--out", folder, "--payee", f"Payee {i}", "--email", RECIPIENT,
             "--amount", f"{10 + i}.25", "--number", str(1000 + i),
             "--account-name1", f"Payer {i:03d}"],
            check=True, capture_output=True, text=True).stdout.strip()
        read = subprocess.run([echeck, "read", "--recipient", RECIPIENT, out],
                              check=True, capture_output=True, text=True).stdout
        guids[os.path.basename(out)] = json.loads(read)["GUID"]
    return guids


def write_settings(path):
    with open(path, "w", encoding="utf-8") as f:
        f.write(f'"Cashel EmailAddress"="{RECIPIENT}"\n')


def stored_counts(db_path):
    if not os.path.exists(db_path):
        return {}, "ok"
    con = sqlite3.connect(db_path, timeout=10)
    try:
        integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
        try:
            rows = con.execute("SELECT GUID, COUNT(*) FROM CheckRecv GROUP BY GUID").fetchall()
        except sqlite3.OperationalError:
            rows = []  # killed before the table was created
        return dict(rows), integrity
    finally:
        con.close()


def check_invariants(home, guids):
    counts, integrity = stored_counts(os.path.join(home, "Drafton.sqlite"))
    problems = []
    if integrity != "ok":
        problems.append(f"integrity_check: {integrity}")
    inbox = set(os.listdir(os.path.join(home, "In")))
    done_dir = os.path.join(home, "Done")
    done = set(os.listdir(done_dir)) if os.path.isdir(done_dir) else set()
    for name, guid in guids.items():
        n = counts.get(guid, 0)
        if n > 1:
            problems.append(f"{name}: stored {n} times")
        elif name in inbox:
            continue  # still waiting (stored at most once; the next start finishes it)
        elif name in done and n == 1:
            continue
        else:
            problems.append(f"{name}: in In/ {name in inbox}, in Done/ {name in done}, rows {n}")
    return problems, len(inbox)


def run_trial(args, template, guids, rng):
    home = tempfile.mkdtemp(prefix="kill-intake-")
    try:
        shutil.copytree(template, os.path.join(home, "In"))
        settings = os.path.join(home, "settings.reg")
        write_settings(settings)
        env = dict(os.environ, NORVANE_HOME=home, NORVANE_SETTINGS_FILE=settings,
                   QT_QPA_PLATFORM="offscreen")
        kills = 0
        for _ in range(200):
            proc = subprocess.Popen([args.cashel], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, args.max_delay))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            kills += 1
            problems, waiting = check_invariants(home, guids)
            if problems:
                return False, kills, problems
            if waiting == 0:
                return True, kills, []
        return False, kills, ["the inbox never emptied"]
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cashel", required=True)
    p.add_argument("--echeck", required=True)
    p.add_argument("--trials", type=int, default=5)
    p.add_argument("--files", type=int, default=50)
    p.add_argument("--max-delay", type=float, default=0.5)
    p.add_argument("--seed", type=int, default=None)
    args = p.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)

    template = tempfile.mkdtemp(prefix="kill-intake-template-")
    try:
        guids = make_template(args.echeck, template, args.files)
        total_kills = 0
        for trial in range(1, args.trials + 1):
            ok, kills, problems = run_trial(args, template, guids, rng)
            total_kills += kills
            if not ok:
                print(f"trial {trial} (seed {seed}) FAILED after {kills} kills:")
                for line in problems[:20]:
                    print("  " + line)
                return 1
        print(f"{args.trials} trials, {total_kills} kills, {args.files} files each, seed {seed}: "
              "no check lost or stored twice, integrity ok")
        return 0
    finally:
        shutil.rmtree(template, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
