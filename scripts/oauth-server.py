#!/usr/bin/env python3
"""A small OAuth2 authorization server on 127.0.0.1 for the tests and the demo.

  oauth-server.py PORTFILE [REQUIRED_SCOPE]

Listens on a free port (written to PORTFILE) and serves:
  GET  /authorize   approves at once: redirects to redirect_uri with a code (PKCE S256 required);
                    the user is login_hint (default "payer")
  POST /token       authorization_code (checks client_id, redirect_uri and code_verifier) and
                    refresh_token (rotates the refresh token); errors are RFC 6749 JSON with 400
  POST /introspect  Dovecot's oauth2 passdb asks here: {"active": true, "username": ...} for a
                    live access token that carries REQUIRED_SCOPE (default "mail")
  POST /control     action=expire|revoke|reset [user=NAME]: expire the user's access tokens,
                    revoke their refresh tokens, or forget them (every user's without NAME)
Nothing is kept on disk.
"""
import base64
import hashlib
import json
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlparse

LOCK = threading.Lock()
CODES = {}     # code -> dict(user, client_id, redirect_uri, challenge, scope)
ACCESS = {}    # token -> dict(user, scope, expires)
REFRESH = {}   # token -> dict(user, client_id, scope)
REQUIRED_SCOPE = "mail"
LIFETIME = 3600


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def issue(user, client_id, scope):
    access = "at-" + secrets.token_urlsafe(24)
    refresh = "rt-" + secrets.token_urlsafe(24)
    ACCESS[access] = {"user": user, "scope": scope, "expires": time.time() + LIFETIME}
    REFRESH[refresh] = {"user": user, "client_id": client_id, "scope": scope}
    return {"access_token": access, "token_type": "Bearer", "expires_in": LIFETIME,
            "refresh_token": refresh, "scope": scope}


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, code, body=None, headers=None):
        data = json.dumps(body).encode() if body is not None else b""
        self.send_response(code)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def form(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length).decode("utf-8", "replace")
        return {k: v[0] for k, v in parse_qs(raw, keep_blank_values=True).items()}

    def do_GET(self):
        url = urlparse(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        if url.path != "/authorize":
            return self.reply(404, {"error": "not_found"})
        redirect = q.get("redirect_uri", "")
        if not redirect.startswith("http://127.0.0.1:"):
            return self.reply(400, {"error": "invalid_request", "error_description": "redirect_uri"})
        if q.get("response_type") != "code" or q.get("code_challenge_method") != "S256" \
                or not q.get("code_challenge") or not q.get("client_id"):
            sep = "&" if "?" in redirect else "?"
            target = redirect + sep + urlencode({"error": "invalid_request",
                                                 "state": q.get("state", "")})
            return self.reply(302, None, {"Location": target})
        # Codes with reserved characters, as some providers send them.
        code = "c/" + secrets.token_urlsafe(12) + "+="
        with LOCK:
            CODES[code] = {"user": q.get("login_hint") or "payer", "client_id": q["client_id"],
                           "redirect_uri": redirect, "challenge": q["code_challenge"],
                           "scope": q.get("scope", "")}
        sep = "&" if "?" in redirect else "?"
        self.reply(302, None, {"Location": redirect + sep + urlencode(
            {"code": code, "state": q.get("state", "")})})

    def do_POST(self):
        path = urlparse(self.path).path
        f = self.form()
        with LOCK:
            if path == "/token":
                return self.token(f)
            if path == "/introspect":
                t = ACCESS.get(f.get("token", ""))
                if not t or t["expires"] < time.time() or \
                        REQUIRED_SCOPE not in t["scope"].split():
                    return self.reply(200, {"active": False})
                return self.reply(200, {"active": True, "username": t["user"], "scope": t["scope"]})
            if path == "/control":
                user = f.get("user")
                action = f.get("action")
                if action == "reset":
                    for table in (CODES, ACCESS, REFRESH):
                        for k in [k for k, t in table.items() if user in (None, t["user"])]:
                            del table[k]
                elif action == "expire":
                    for t in ACCESS.values():
                        if user in (None, t["user"]):
                            t["expires"] = 0
                elif action == "revoke":
                    for k in [k for k, t in REFRESH.items() if user in (None, t["user"])]:
                        del REFRESH[k]
                else:
                    return self.reply(400, {"error": "unknown action"})
                return self.reply(200, {"done": action})
        self.reply(404, {"error": "not_found"})

    def token(self, f):
        grant = f.get("grant_type")
        if grant == "authorization_code":
            c = CODES.pop(f.get("code", ""), None)
            if not c or c["client_id"] != f.get("client_id") or \
                    c["redirect_uri"] != f.get("redirect_uri"):
                return self.reply(400, {"error": "invalid_grant",
                                        "error_description": "unknown code"})
            if s256(f.get("code_verifier", "")) != c["challenge"]:
                return self.reply(400, {"error": "invalid_grant",
                                        "error_description": "PKCE verification failed"})
            return self.reply(200, issue(c["user"], c["client_id"], c["scope"]))
        if grant == "refresh_token":
            r = REFRESH.pop(f.get("refresh_token", ""), None)
            if not r or r["client_id"] != f.get("client_id"):
                return self.reply(400, {"error": "invalid_grant",
                                        "error_description": "refresh token revoked or unknown"})
            return self.reply(200, issue(r["user"], r["client_id"], r["scope"]))
        self.reply(400, {"error": "unsupported_grant_type"})


def main():
    global REQUIRED_SCOPE
    if len(sys.argv) > 2:
        REQUIRED_SCOPE = sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(sys.argv[1] + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    import os
    os.replace(sys.argv[1] + ".tmp", sys.argv[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
