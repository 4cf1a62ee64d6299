#!/usr/bin/env python3
"""Kills Drafton's send (the echeck send command runs the same code as the window) with SIGKILL
at random moments and checks after every kill:
  - no e-check file stands half-written under its final name in out/: every one is a whole
    67,880-byte record that opens for its recipient;
  - the register never claims a check was sent that did not reach the payee's mailbox: every
    row marked sent (Status 1) has the check's mail delivered;
  - the database passes PRAGMA integrity_check.
Needs the loopback mail servers of scripts/test-servers.sh (their env variables).

usage: kill_send.py --echeck PATH [--trials N] [--seed N]
"""
import argparse
import email
import json
import email.policy
import os
import poplib
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

RECORD_SIZE = 67880


def env(name):
    return os.environ[f"NORVANE_TEST_{name}"]


# The payee's mailbox, this test's own (made by main()).
BOX = {}


def own_mailbox(name):
    """Makes the mailbox `name` on the running test servers (scripts/test-servers.sh add-user)
    and returns its USER, PASSWORD, ADDRESS and MAILDIR."""
    servers = os.environ.get("NORVANE_TEST_SERVERS_DIR") or os.environ["NORVANE_SERVERS_DIR"]
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                          "test-servers.sh")
    out = subprocess.run(["bash", script, "add-user", servers, name], check=True,
                         capture_output=True, text=True).stdout
    prefix = f"NORVANE_TEST_{name.upper()}_"
    return {key[len(prefix):]: value for key, _, value in
            (line.partition("=") for line in out.splitlines()) if key.startswith(prefix)}


def setup_home(echeck, home):
    settings = os.path.join(home, "settings.reg")
    with open(settings, "w", encoding="utf-8") as f:
        f.write(f'"Drafton POP3"="{env("HOST")}"\n')
        f.write(f'"Drafton SMTP"="{env("HOST")}"\n')
        f.write(f'"Drafton SMTPPort"=dword:{int(env("SMTP_NOTLS_PORT")):08x}\n')
        f.write('"Drafton SMTPSecurity"="none"\n')
        f.write(f'"Drafton EmailAddress"="{env("PAYER_ADDRESS")}"\n')
        f.write('"Authenticate"=dword:00000000\n')
    run_env = dict(os.environ, NORVANE_HOME=home, NORVANE_SETTINGS_FILE=settings)
    subprocess.run([echeck, "account", "add", "--account-name1", "Kill Trial Payer",
                    "--route", "123456780", "--account-number", "42"],
                   env=run_env, check=True, capture_output=True)
    return run_env


def delivered_guids(echeck):
    """GUIDs of the checks in the payee's mailbox (decrypted with the payee's address)."""
    guids = set()
    pop = poplib.POP3(env("HOST"), int(env("POP3_PORT")), timeout=10)
    try:
        pop.user(BOX["USER"])
        pop.pass_(BOX["PASSWORD"])
        count, _ = pop.stat()
        scratch = tempfile.mkdtemp(prefix="kill-send-mail-")
        try:
            for i in range(1, count + 1):
                raw = b"\r\n".join(pop.retr(i)[1]) + b"\r\n"
                msg = email.message_from_bytes(raw, policy=email.policy.default)
                for part in msg.iter_attachments():
                    name = part.get_filename()
                    if not name or not name.endswith(".$$$"):
                        continue
                    path = os.path.join(scratch, os.path.basename(name))
                    with open(path, "wb") as f:
                        f.write(part.get_content())
                    out = subprocess.run([echeck, "read", "--recipient", BOX["ADDRESS"],
                                          path], capture_output=True, text=True)
                    if out.returncode == 0:
                        guids.add(json.loads(out.stdout)["GUID"])
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    finally:
        pop.quit()
    return guids


def clear_mailbox():
    pop = poplib.POP3(env("HOST"), int(env("POP3_PORT")), timeout=10)
    try:
        pop.user(BOX["USER"])
        pop.pass_(BOX["PASSWORD"])
        count, _ = pop.stat()
        for i in range(1, count + 1):
            pop.dele(i)
    finally:
        pop.quit()


def check_home(echeck, home):
    problems = []
    out_dir = os.path.join(home, "out")
    for name in (os.listdir(out_dir) if os.path.isdir(out_dir) else []):
        if not name.endswith(".$$$"):
            continue  # a temporary name of an unfinished write is allowed to stay
        path = os.path.join(out_dir, name)
        size = os.path.getsize(path)
        recipient = env("FEES_ADDRESS") if " Fee from " in name else BOX["ADDRESS"]
        opened = subprocess.run([echeck, "read", "--recipient", recipient, path],
                                capture_output=True).returncode == 0
        if size != RECORD_SIZE or not opened:
            problems.append(f"{name}: {size} bytes, opens {opened}")
    db = os.path.join(home, "Drafton.sqlite")
    sent = set()
    if os.path.exists(db):
        con = sqlite3.connect(db, timeout=10)
        try:
            integrity = con.execute("PRAGMA integrity_check").fetchone()[0]
            if integrity != "ok":
                problems.append(f"integrity_check: {integrity}")
            try:
                sent = {g for (g,) in con.execute('SELECT GUID FROM "Check" WHERE Status = 1')}
            except sqlite3.OperationalError:
                pass
        finally:
            con.close()
    if sent:
        deadline = time.time() + 10
        missing = sent
        while missing and time.time() < deadline:
            missing = sent - delivered_guids(echeck)
            if missing:
                time.sleep(0.3)
        for guid in missing:
            problems.append(f"row {guid} is marked sent but its mail never arrived")
    return problems


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--echeck", required=True)
    p.add_argument("--trials", type=int, default=5)
    p.add_argument("--max-delay", type=float, default=0.06)
    p.add_argument("--seed", type=int, default=None)
    args = p.parse_args()
    if "NORVANE_TEST_HOST" not in os.environ:
        print("the mail servers of scripts/test-servers.sh are not running: skipped")
        return 0
    BOX.update(own_mailbox("kill_send"))
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    finished = 0
    for trial in range(1, args.trials + 1):
        home = tempfile.mkdtemp(prefix="kill-send-")
        clear_mailbox()
        try:
            run_env = setup_home(args.echeck, home)
            proc = subprocess.Popen(
                [args.echeck, "send", "--payee", f"Trial {trial}", "--email",
                 BOX["ADDRESS"], "--amount", f"{trial}.50"],
                env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, args.max_delay))
            proc.send_signal(signal.SIGKILL)
            if proc.wait() == 0:
                finished += 1
            problems = check_home(args.echeck, home)
            if problems:
                print(f"trial {trial} (seed {seed}) FAILED:")
                for line in problems:
                    print("  " + line)
                return 1
        finally:
            shutil.rmtree(home, ignore_errors=True)
    print(f"{args.trials} sends killed at random moments ({finished} had finished first), "
          f"seed {seed}: no half-written e-check file, no row claiming an unsent check")
    return 0


if __name__ == "__main__":
    sys.exit(main())
