#!/usr/bin/python3
"""Writes mail messages composed by Python's email package into tests/data/mime/.

Each NAME.eml comes with NAME.json: what Python's own reader (mime_summary.py) finds in it.
The mail reader tests decode the .eml files and compare. Run again after changing this file:
    python3 tests/mail/make_mime_fixtures.py
"""
import email.policy
import json
import os
import sys
from email.header import Header
from email.message import EmailMessage
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.utils import formataddr

sys.path.insert(0, os.path.dirname(__file__))
from mime_summary import summary  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "data", "mime")
CHECK = bytes((i * 37 + 11) % 256 for i in range(1000))  # stands in for an e-check file


def nested():
    """mixed( alternative(plain QP, related(html, image)), attachment RFC 2231 name )"""
    m = EmailMessage()
    m["From"] = "Jürgen Müller <juergen@example.de>"
    m["To"] = "Ada Payer <ada@example.com>, \"Payer, Bob\" <bob@example.com>"
    m["Subject"] = "Dein Drafton Scheck über 12,50 € – grüße"
    m.set_content("Hallo,\nhier ist der Scheck über 12,50 €.\n.\nEnde\n", cte="quoted-printable")
    m.add_alternative("<p>Hallo, hier ist der Scheck &uuml;ber 12,50 &euro;.</p>\n", subtype="html")
    html = m.get_payload()[1]
    html.add_related(b"GIF89a\x01\x00", maintype="image", subtype="gif", cid="<img1>",
                     filename="bild.gif")
    m.add_attachment(CHECK, maintype="application", subtype="$$$",
                     filename="$$$ Drafton Check from Jürgen Müller 20261212.103000000.$$$")
    return m.as_bytes(policy=email.policy.SMTP)


def long_rfc2231_lf():
    """A long non-ASCII file name (filename*0*= continuations), LF-only lines."""
    m = EmailMessage()
    m["From"] = "ada@example.com"
    m["To"] = "bob@example.com"
    m["Subject"] = "Drafton " + "très longue ligne " * 8
    m.set_content("Plain text, 8bit: naïve café\n", cte="8bit")
    m.add_attachment(b"A" * 58, maintype="application", subtype="octet-stream",
                     filename="Überweisungsbeleg für die Miete im Dezember 2026 – Kopie Nr. 1 (final).pdf")
    m.add_attachment(b"B" * 57, maintype="text", subtype="plain",
                     filename="notiz.txt")
    return m.as_bytes(policy=email.policy.default)  # LF line ends


def legacy_latin():
    """compat32 style: own boundary, ISO-8859-1 and Windows-1252 encoded words, QP Latin-1."""
    m = MIMEMultipart(boundary="----=_Part_0_1234567.890")
    m["From"] = formataddr(("Hélène Côté", "helene@example.fr"), "iso-8859-1")
    m["To"] = "bob@example.com"
    m["Cc"] = formataddr(("Dvořák", "d@example.cz"), "utf-8")
    m["Subject"] = Header("Drafton: reçu – 5 €", "windows-1252")
    text = MIMEText("Voilà le chèque.\nÇa marche ?\n", "plain", "iso-8859-1")
    m.attach(text)
    att = MIMEApplication(CHECK[:100], "$$$")
    att.add_header("Content-Disposition", "attachment",
                   filename=("iso-8859-1", "fr", "reçu.$$$"))
    m.attach(att)
    onlyname = MIMEApplication(b"\x00\x01\x02", "octet-stream")
    onlyname.set_param("name", "nur-name.bin")
    m.attach(onlyname)
    return m.as_bytes(policy=email.policy.compat32.clone(linesep="\r\n"))


def single_part_base64():
    """Not multipart: the whole body is one base64 file."""
    m = EmailMessage()
    m["From"] = "x@example.com"
    m["Subject"] = "=?utf-8?q?Drafton_encoded_word_as_given?="
    m.set_content(CHECK[:300], maintype="application", subtype="pdf", filename="whole.pdf")
    return m.as_bytes(policy=email.policy.SMTP)


FIXTURES = {
    "nested": nested,
    "long-rfc2231-lf": long_rfc2231_lf,
    "legacy-latin": legacy_latin,
    "single-part-base64": single_part_base64,
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, make in FIXTURES.items():
        data = make()
        with open(os.path.join(OUT, name + ".eml"), "wb") as f:
            f.write(data)
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(summary(data), f, ensure_ascii=False, indent=1)
            f.write("\n")
