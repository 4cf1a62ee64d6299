#!/usr/bin/env bash
# Real mail servers on 127.0.0.1 for the tests and the demo, without systemd.
#   scripts/test-servers.sh start DIR   start Dovecot (POP3, STLS, POP3S) and Postfix (SMTP with
#                                       STARTTLS and AUTH, SMTP over TLS, and a port that, like a
#                                       provider's submission server for remote clients, adds no
#                                       missing Message-ID, Date or From), write DIR/env
#   scripts/test-servers.sh start DIR oauth
#                                       the same pair, but signing in only with OAuth2 bearer
#                                       tokens (XOAUTH2, OAUTHBEARER) that Dovecot checks against
#                                       a local authorization server (scripts/oauth-server.py);
#                                       DIR/env then says NORVANE_OAUTH_* instead of NORVANE_TEST_*
#   scripts/test-servers.sh stop DIR    stop what start started
#   scripts/test-servers.sh add-user DIR NAME
#                                       one more mailbox on the running servers (for a test that
#                                       wants a box of its own): user NAME, password NAME-pw,
#                                       address NAME@norvane.example; prints those as
#                                       NORVANE_TEST_<NAME>_* lines (NORVANE_OAUTH_<NAME>_* on the
#                                       oauth pair). Adding a name again is harmless.
# Postfix delivers into the maildirs Dovecot serves; users and passwords are in DIR/env, the test
# CA that signed the servers' certificate is DIR/tls/ca.crt. Ports are picked free at start.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
variant=${3:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR | add-user DIR NAME" >&2
  exit 2
fi

domain=norvane.example
# The users every start makes. Tests make their own mailbox with add-user; these stay for the demo,
# ./run and other scripts, and "fees" is the service's fee mailbox.
users=(payer payee fees demo box1 box2 box3 box4 box5 box6 cashel1 cashel2 pipeline killsend headers)
mail_uid=65534
mail_gid=65534

stop_servers() {
  local d=$1
  if [ -f "$d/postfix/main.cf" ]; then
    postfix -c "$d/postfix" stop >/dev/null 2>&1 || true
  fi
  if [ -f "$d/dovecot.pid" ]; then
    local pid
    pid=$(cat "$d/dovecot.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$d/dovecot.pid"
  fi
  if [ -f "$d/oauth-server.pid" ]; then
    kill -TERM "$(cat "$d/oauth-server.pid")" 2>/dev/null || true
    rm -f "$d/oauth-server.pid"
  fi
  # postfix stop returns before the master has gone; wait for its pid file to go.
  for _ in $(seq 1 50); do
    [ -f "$d/postfix/queue/pid/master.pid" ] || break
    local mpid
    mpid=$(tr -d ' ' < "$d/postfix/queue/pid/master.pid" 2>/dev/null || true)
    [ -n "$mpid" ] && kill -0 "$mpid" 2>/dev/null || break
    sleep 0.1
  done
}

if [ "$cmd" = stop ]; then
  stop_servers "$dir"
  exit 0
fi

if [ "$cmd" = add-user ]; then
  name=${3:-}
  if ! [[ "$name" =~ ^[a-z][a-z0-9_]{0,30}$ ]]; then
    echo "add-user: NAME must be lower-case letters, digits or _ (starting with a letter)" >&2
    exit 2
  fi
  [ -f "$dir/users" ] && [ -f "$dir/postfix/mailboxes" ] ||
    { echo "add-user: no servers started in $dir" >&2; exit 1; }
  # The OAuth2 pair names its values NORVANE_OAUTH_*; its Dovecot asks the authorization server,
  # which signs in any user, so the mailbox is all a new user needs there.
  prefix=NORVANE_TEST
  if grep -q '^NORVANE_OAUTH_HOST=' "$dir/env"; then prefix=NORVANE_OAUTH; fi
  (
    # Tests running side by side add their users at once: one at a time here.
    flock 9
    if ! grep -q "^$name:" "$dir/users"; then
      mkdir -p "$dir/mail/$name"/{cur,new,tmp}
      chown -R "$mail_uid:$mail_gid" "$dir/mail/$name"
      # Dovecot reads its passwd-file again when it changes; Postfix on reload.
      echo "$name:{PLAIN}$name-pw::::::" >> "$dir/users"
      echo "$name@$domain $name/" >> "$dir/postfix/mailboxes"
      postfix -c "$dir/postfix" reload >/dev/null 2>&1
      # The reload is done when the SMTP server takes the new address: ask it, for up to 10 s.
      port=$(sed -n "s/^${prefix}_SMTP_NOTLS_PORT=//p" "$dir/env")
      /usr/bin/python3 - "$port" "$name@$domain" <<'PY'
import smtplib, sys, time
port, rcpt = int(sys.argv[1]), sys.argv[2]
deadline = time.monotonic() + 10
while True:
    try:
        with smtplib.SMTP("127.0.0.1", port, timeout=5) as s:
            s.ehlo()
            s.mail("probe@norvane.example")
            if s.rcpt(rcpt)[0] == 250:
                s.rset()
                sys.exit(0)
    except (OSError, smtplib.SMTPException):
        pass
    if time.monotonic() > deadline:
        sys.exit("add-user: the SMTP server does not take " + rcpt)
    time.sleep(0.1)
PY
    fi
  ) 9>"$dir/add-user.lock"
  U=$(echo "$name" | tr '[:lower:]' '[:upper:]')
  echo "${prefix}_${U}_USER=$name"
  echo "${prefix}_${U}_PASSWORD=$name-pw"
  echo "${prefix}_${U}_ADDRESS=$name@$domain"
  echo "${prefix}_${U}_MAILDIR=$dir/mail/$name"
  exit 0
fi
if [ "$cmd" != start ]; then
  echo "usage: $0 start|stop DIR | add-user DIR NAME" >&2
  exit 2
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
stop_servers "$dir"
# A fresh folder every time: a reused Dovecot base_dir stalls the first login.
rm -rf "${dir:?}"/*
mkdir -p "$dir/tls" "$dir/mail" "$dir/dovecot-run" "$dir/dovecot-state" "$dir/postfix"

# Free ports: bind them all at once so no two are the same, then let go.
read -r p_smtp p_smtps p_smtp_notls p_pop3 p_pop3s p_auth p_smtp_remote p_smtp_bearer < <(/usr/bin/python3 - <<'PY'
import socket
socks = []
for _ in range(8):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
)

# Test CA and the servers' certificate (for 127.0.0.1 and localhost).
(
  cd "$dir/tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Norvane Test CA" \
    -keyout ca.key -out ca.crt -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr \
    2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' > ext.cnf
  openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 3650 \
    -extfile ext.cnf -out server.crt 2>/dev/null
  chmod 644 server.key
)

# Users: password "<user>-pw", address "<user>@domain", maildir mail/<user>.
: > "$dir/users"
for u in "${users[@]}"; do
  echo "$u:{PLAIN}$u-pw::::::" >> "$dir/users"
  mkdir -p "$dir/mail/$u"/{cur,new,tmp}
done
chown -R "$mail_uid:$mail_gid" "$dir/mail"

prefix=NORVANE_TEST
mechanisms="plain login apop"
passdb="passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%n $dir/users
}"
extra_smtpd=
if [ "$variant" = oauth ]; then
  prefix=NORVANE_OAUTH
  # The authorization server first: Dovecot asks it about every token.
  /usr/bin/python3 "$(dirname "$0")/oauth-server.py" "$dir/oauth-server.port" \
    >>"$dir/oauth-server.out" 2>&1 &
  echo $! > "$dir/oauth-server.pid"
  for _ in $(seq 1 100); do [ -s "$dir/oauth-server.port" ] && break; sleep 0.05; done
  p_oauth=$(cat "$dir/oauth-server.port")
  cat > "$dir/dovecot-oauth2.conf.ext" <<CONF
introspection_mode = post
introspection_url = http://127.0.0.1:$p_oauth/introspect
username_attribute = username
active_attribute = active
active_value = true
CONF
  mechanisms="xoauth2 oauthbearer"
  passdb="passdb {
  driver = oauth2
  mechanisms = xoauth2 oauthbearer
  args = $dir/dovecot-oauth2.conf.ext
}"
  # A submission port that announces OAUTHBEARER alone.
  extra_smtpd="127.0.0.1:$p_smtp_bearer inet n - n - - smtpd -o smtpd_sasl_mechanism_filter=oauthbearer"
elif [ -n "$variant" ]; then
  echo "usage: $0 start DIR [oauth]" >&2
  exit 2
fi

cat > "$dir/dovecot.conf" <<CONF
base_dir = $dir/dovecot-run
state_dir = $dir/dovecot-state
log_path = $dir/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <$dir/tls/server.crt
ssl_key = <$dir/tls/server.key
ssl_min_protocol = TLSv1.2
auth_mechanisms = $mechanisms
auth_verbose = yes
disable_plaintext_auth = no
auth_failure_delay = 0
first_valid_uid = $mail_uid
mail_location = maildir:$dir/mail/%n
pop3_uidl_format = %08Xu%08Xv
$passdb
userdb {
  driver = static
  args = uid=$mail_uid gid=$mail_gid home=$dir/mail/%n
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $p_pop3
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $p_pop3s
    ssl = yes
  }
}
service auth {
  inet_listener {
    address = 127.0.0.1
    port = $p_auth
  }
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
CONF

# Dovecot in the foreground, in the background of this script.
dovecot -F -c "$dir/dovecot.conf" >>"$dir/dovecot.out" 2>&1 &
echo $! > "$dir/dovecot.pid"

pf=$dir/postfix
mkdir -p "$pf/queue" "$pf/data"
chown postfix "$pf/data"
for u in "${users[@]}"; do echo "$u@$domain $u/"; done > "$pf/mailboxes"
cat > "$pf/main.cf" <<CONF
compatibility_level = 3.6
queue_directory = $pf/queue
data_directory = $pf/data
meta_directory = /etc/postfix
maillog_file_prefixes = $dir
maillog_file = $dir/postfix.log
mail_owner = postfix
setgid_group = postdrop
myhostname = localhost
mydomain = $domain
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.0/8
alias_maps =
alias_database =
local_recipient_maps =
relayhost =
smtp_dns_support_level = disabled
virtual_mailbox_domains = $domain
virtual_mailbox_maps = texthash:$pf/mailboxes
virtual_mailbox_base = $dir/mail
virtual_uid_maps = static:$mail_uid
virtual_gid_maps = static:$mail_gid
virtual_minimum_uid = $mail_uid
smtpd_banner = \$myhostname ESMTP
smtpd_sasl_type = dovecot
smtpd_sasl_path = inet:127.0.0.1:$p_auth
smtpd_sasl_auth_enable = yes
smtpd_tls_cert_file = $dir/tls/server.crt
smtpd_tls_key_file = $dir/tls/server.key
smtpd_tls_security_level = may
smtpd_relay_restrictions = permit_mynetworks, permit_sasl_authenticated, reject_unauth_destination
smtputf8_enable = no
biff = no
CONF
cat > "$pf/master.cf" <<CONF
127.0.0.1:$p_smtp inet n - n - - smtpd
127.0.0.1:$p_smtps inet n - n - - smtpd -o smtpd_tls_wrappermode=yes
127.0.0.1:$p_smtp_notls inet n - n - - smtpd -o smtpd_tls_security_level=none -o smtpd_sasl_auth_enable=no
127.0.0.1:$p_smtp_remote inet n - n - - smtpd -o smtpd_tls_security_level=none -o smtpd_sasl_auth_enable=no -o local_header_rewrite_clients=
$extra_smtpd
pickup    unix  n - n 60 1 pickup
cleanup   unix  n - n - 0 cleanup
qmgr      unix  n - n 300 1 qmgr
tlsmgr    unix  - - n 1000? 1 tlsmgr
rewrite   unix  - - n - - trivial-rewrite
bounce    unix  - - n - 0 bounce
defer     unix  - - n - 0 bounce
trace     unix  - - n - 0 bounce
verify    unix  - - n - 1 verify
flush     unix  n - n 1000? 0 flush
proxymap  unix  - - n - - proxymap
proxywrite unix - - n - 1 proxymap
smtp      unix  - - n - - smtp
relay     unix  - - n - - smtp
showq     unix  n - n - - showq
error     unix  - - n - - error
retry     unix  - - n - - error
discard   unix  - - n - - discard
local     unix  - n n - - local
virtual   unix  - n n - - virtual
lmtp      unix  - - n - - lmtp
anvil     unix  - - n - 1 anvil
scache    unix  - - n - 1 scache
postlog   unix-dgram n - n - 1 postlogd
CONF
# Postfix waits a few seconds for files changed within the last second.
touch -d "-1 min" "$pf/main.cf" "$pf/master.cf" "$pf/mailboxes"
postfix -c "$pf" start >>"$dir/postfix.out" 2>&1 || {
  echo "test-servers: postfix did not start:" >&2
  cat "$dir/postfix.out" "$dir/postfix.log" >&2 2>/dev/null || true
  stop_servers "$dir"
  exit 1
}

wait_port() {
  local port=$1 name=$2
  for _ in $(seq 1 100); do
    if /usr/bin/python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $port), 0.2).close()" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "test-servers: $name did not come up on port $port" >&2
  cat "$dir/dovecot.log" "$dir/dovecot.out" "$dir/postfix.log" "$dir/postfix.out" >&2 2>/dev/null || true
  stop_servers "$dir"
  exit 1
}
wait_port "$p_pop3" "Dovecot POP3"
wait_port "$p_pop3s" "Dovecot POP3S"
wait_port "$p_smtp" "Postfix SMTP"
wait_port "$p_smtps" "Postfix SMTPS"
wait_port "$p_smtp_notls" "Postfix SMTP without TLS"
wait_port "$p_smtp_remote" "Postfix SMTP for remote clients"
[ -z "$extra_smtpd" ] || wait_port "$p_smtp_bearer" "Postfix SMTP with OAUTHBEARER alone"

{
  echo "${prefix}_HOST=127.0.0.1"
  echo "${prefix}_DOMAIN=$domain"
  echo "${prefix}_SMTP_PORT=$p_smtp"
  echo "${prefix}_SMTPS_PORT=$p_smtps"
  echo "${prefix}_SMTP_NOTLS_PORT=$p_smtp_notls"
  # Mail through this port keeps its headers as sent: nothing missing is added.
  echo "${prefix}_SMTP_REMOTE_PORT=$p_smtp_remote"
  echo "${prefix}_POP3_PORT=$p_pop3"
  echo "${prefix}_POP3S_PORT=$p_pop3s"
  echo "${prefix}_CA=$dir/tls/ca.crt"
  echo "${prefix}_MAIL_ROOT=$dir/mail"
  # For `add-user`: a test makes its own mailbox on these servers.
  echo "${prefix}_SERVERS_DIR=$dir"
  if [ "$variant" = oauth ]; then
    echo "${prefix}_SMTP_BEARER_PORT=$p_smtp_bearer"
    echo "${prefix}_SERVER=http://127.0.0.1:$p_oauth"
  fi
  echo "${prefix}_USERS=\"${users[*]}\""
  for u in "${users[@]}"; do
    U=$(echo "$u" | tr '[:lower:]' '[:upper:]')
    echo "${prefix}_${U}_USER=$u"
    echo "${prefix}_${U}_PASSWORD=$u-pw"
    echo "${prefix}_${U}_ADDRESS=$u@$domain"
    echo "${prefix}_${U}_MAILDIR=$dir/mail/$u"
  done
} > "$dir/env"
