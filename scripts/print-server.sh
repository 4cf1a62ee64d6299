#!/usr/bin/env bash
# A private CUPS instance with a cups-pdf queue "NorvanePDF" set as the default printer; jobs
# land as PDF files in DIR/pdf. Clients (Qt included) follow CUPS_SERVER=DIR/cups.sock.
#   scripts/print-server.sh start DIR   (writes DIR/print.env)
#   scripts/print-server.sh stop DIR
set -euo pipefail
cmd=${1:?start|stop}; dir=${2:?DIR}
mkdir -p "$dir"; dir=$(cd "$dir" && pwd)

stop() {
  if [ -f "$dir/cups-pdf.conf.path" ]; then
    rm -f "$(cat "$dir/cups-pdf.conf.path")" "$dir/cups-pdf.conf.path"
  fi
  if [ -f "$dir/cupsd.pid" ]; then
    kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
}

case "$cmd" in
  stop) stop; exit 0 ;;
  start) ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

stop
rm -rf "$dir/conf" "$dir/spool" "$dir/cache" "$dir/state" "$dir/tmp"
mkdir -p "$dir"/{conf/ppd,spool,cache,state,tmp,logs,pdf}
chown root:lp "$dir/tmp" "$dir/spool"; chmod 1770 "$dir/tmp"; chmod 0710 "$dir/spool"
chmod 0777 "$dir/pdf"

cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/logs/error_log
AccessLog $dir/logs/access_log
PageLog $dir/logs/page_log
SystemGroup root
CONF

# cups-pdf reads its configuration from /etc/cups only; a device "cups-pdf:/NAME" reads
# cups-pdf-NAME.conf, so each instance gets a file of its own and leaves the system's alone.
instance=norvane$(printf '%s' "$dir" | cksum | cut -d' ' -f1)
rm -f "$dir"/pdf/*
conf=/etc/cups/cups-pdf-$instance.conf
echo "$conf" > "$dir/cups-pdf.conf.path"
cat > "$conf" <<CONF
Out $dir/pdf
AnonDirName $dir/pdf
UserUMask 0000
Grp lp
CONF

/usr/sbin/cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" &
echo $! > "$dir/cupsd.pid"
for _ in $(seq 1 100); do [ -S "$dir/cups.sock" ] && break; sleep 0.05; done
export CUPS_SERVER="$dir/cups.sock"
lpadmin -p NorvanePDF -v "cups-pdf:/$instance" -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -o PageSize=Letter
lpadmin -d NorvanePDF

cat > "$dir/print.env" <<ENV
CUPS_SERVER=$dir/cups.sock
NORVANE_TEST_PRINTER=NorvanePDF
NORVANE_TEST_PDF_OUT=$dir/pdf
NORVANE_TEST_PDF_DEVICE=cups-pdf:/$instance
ENV
