#!/usr/bin/python3
"""The server's own share of a Check Mail that finds one new message in a mailbox read before.

pop3_floor_new.py HOST PORT USER PASSWORD
The commands the receiver sends then, written minimally with poplib: USER/PASS, STAT, UIDL n
for the last-but-one, the first and the last message, CAPA, TOP and RETR of the last, QUIT.
Prints the seconds from connect to QUIT.
"""
import poplib
import sys
import time

host, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
start = time.perf_counter()
pop = poplib.POP3(host, port, timeout=60)
pop.user(user)
pop.pass_(password)
count, _ = pop.stat()
if count > 1:
    pop.uidl(count - 1)
    pop.uidl(1)
pop.uidl(count)
pop.capa()
pop.top(count, 0)
pop.retr(count)
pop.quit()
print(f"{time.perf_counter() - start:.6f}")
