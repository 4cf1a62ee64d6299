#!/usr/bin/python3
"""Reads mail messages with Python's email package and prints what it finds as JSON.

An independent reader for the mail tests: subject, addresses, attachment names and bytes,
text parts. Usage: mime_summary.py FILE...  (one JSON object per file, in a JSON list)
"""
import base64
import email
import email.policy
import email.utils
import json
import sys


def addresses(msg, name):
    return [[n, a] for n, a in email.utils.getaddresses(msg.get_all(name, []))]


def summary(data):
    msg = email.message_from_bytes(data, policy=email.policy.default)
    attachments = []
    texts = []
    for part in msg.walk():
        if part.is_multipart():
            continue
        filename = part.get_filename()
        if filename is not None or part.get_content_disposition() == "attachment":
            attachments.append({
                "name": filename or "",
                "type": part.get_content_type(),
                "content": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
            })
        elif part.get_content_maintype() == "text":
            texts.append({"type": part.get_content_type(), "text": part.get_content()})
    return {
        "subject": str(msg.get("subject", "")),
        "from": addresses(msg, "from"),
        "to": addresses(msg, "to"),
        "cc": addresses(msg, "cc"),
        "replyTo": addresses(msg, "reply-to"),
        "attachments": attachments,
        "texts": texts,
        "defects": [type(d).__name__ for p in msg.walk() for d in p.defects],
    }


if __name__ == "__main__":
    out = []
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            out.append(summary(f.read()))
    json.dump(out, sys.stdout, ensure_ascii=False)
