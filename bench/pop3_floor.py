#!/usr/bin/python3
"""The floor of "Check Mail": the same POP3 commands as the receiver, written minimally.

pop3_floor.py HOST PORT USER PASSWORD [FOLDER]
STAT, UIDL, TOP n 0 for every message, RETR for those whose subject contains "Drafton", QUIT.
With FOLDER, each retrieved message is also decoded and its attachments are written there (as
the receiver does before intake): the same results as ours. Prints the seconds from connect to
QUIT and the number of matching messages.
"""
import email
import os
import poplib
import sys
import time
from email.parser import BytesHeaderParser
from email.policy import default

host, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
folder = sys.argv[5] if len(sys.argv) > 5 else None


def save(lines):
    message = email.message_from_bytes(b"\r\n".join(lines) + b"\r\n", policy=default)
    for part in message.iter_attachments():
        name = os.path.basename(part.get_filename() or "")
        if not name:
            continue
        path = os.path.join(folder, name)
        with open(path + ".part", "wb") as f:
            f.write(part.get_payload(decode=True))
        os.rename(path + ".part", path)


start = time.perf_counter()
pop = poplib.POP3(host, port, timeout=60)
pop.user(user)
pop.pass_(password)
count, _ = pop.stat()
pop.uidl()
parser = BytesHeaderParser(policy=default)
matched = 0
for n in range(1, count + 1):
    _, lines, _ = pop.top(n, 0)
    subject = parser.parsebytes(b"\r\n".join(lines) + b"\r\n\r\n").get("Subject", "")
    if "Drafton" in str(subject):
        matched += 1
        _, lines, _ = pop.retr(n)
        if folder:
            save(lines)
pop.quit()
print(f"{time.perf_counter() - start:.6f} {matched}")
