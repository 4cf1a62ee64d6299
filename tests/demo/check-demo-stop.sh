#!/usr/bin/env bash
# Runs the demo (./run) under Xvfb and ends it the three ways a newcomer does: Ctrl+C in its
# terminal (SIGINT to the whole foreground group), a kill of ./run, and both programs ending as
# when their windows are closed. Each time no process of the demo may be left: not the programs,
# not Dovecot, not Postfix. The first run also checks that the windows open side by side.
set -euo pipefail
source_dir=$1
build=$2
work=$(mktemp -d)
chmod 755 "$work" # Postfix and Dovecot run as their own users under it
xvfb_pid=
run_pid=
cleanup() {
  if [ -n "$run_pid" ]; then kill -TERM "$run_pid" 2>/dev/null || true; fi
  "$source_dir/scripts/test-servers.sh" stop "$work/demo/servers" >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ ! -f "$work/run.log" ] || cat "$work/run.log"; exit 1; }

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1700x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
unset QT_QPA_PLATFORM

alive() { local p; for p in "$@"; do kill -0 "$p" 2>/dev/null && return 0; done; return 1; }

# "Drafton|Cashel x y width height" of each top-level window of the two programs (by X11 class).
windows() {
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "[^"]*": ("[^"]*" "\(Drafton\|Cashel\)")  *\([0-9]*\)x\([0-9]*\)+\(-\?[0-9]*\)+\(-\?[0-9]*\) .*/\1 \4 \5 \2 \3/p'
}

for how in sigint term windows; do
  rm -rf "$work/demo"
  # ./run leads its own process group with SIGINT at its default, as the foreground command of
  # a terminal does (a background job of this script would start with SIGINT ignored).
  NORVANE_BUILD_DIR=$build NORVANE_RUN_PREBUILT=1 NORVANE_DEMO_DIR=$work/demo \
    python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execv(sys.argv[1], sys.argv[1:])' "$source_dir/run" >"$work/run.log" 2>&1 < /dev/null &
  run_pid=$!
  drafton= cashel=
  for _ in $(seq 1 600); do
    drafton=$(pgrep -P "$run_pid" -f 'writer/drafton' || true)
    cashel=$(pgrep -P "$run_pid" -f 'receiver/cashel' || true)
    [ -n "$drafton" ] && [ -n "$cashel" ] && [ -f "$work/demo/servers/dovecot.pid" ] && break
    alive "$run_pid" || fail "$how: ./run ended early"
    sleep 0.2
  done
  [ -n "$drafton" ] && [ -n "$cashel" ] || fail "$how: the programs did not start"
  dovecot=$(cat "$work/demo/servers/dovecot.pid")
  master=$(tr -d ' ' < "$work/demo/servers/postfix/queue/pid/master.pid")
  alive "$dovecot" && alive "$master" || fail "$how: the servers are not running"

  if [ "$how" = sigint ]; then
    # Both main windows mapped; Drafton's right edge left of Cashel's left edge.
    for _ in $(seq 1 300); do
      [ "$(windows | awk '$4 > 600 {print $1}' | sort -u | wc -l)" -ge 2 ] && break
      sleep 0.2
    done
    windows > "$work/windows"
    d=$(awk '$1=="Drafton" && $4 > 600 {print; exit}' "$work/windows")
    c=$(awk '$1=="Cashel" && $4 > 600 {print; exit}' "$work/windows")
    [ -n "$d" ] && [ -n "$c" ] || { cat "$work/windows"; fail "the two main windows were not found"; }
    read -r _ dx _ dw _ <<<"$d"
    read -r _ cx _ _ _ <<<"$c"
    [ $((dx + dw)) -le "$cx" ] || fail "the windows overlap: Drafton $d, Cashel $c"
  fi

  case $how in
    sigint) kill -INT -- "-$run_pid" ;;
    term) kill -TERM "$run_pid" ;;
    windows) kill -TERM "$drafton" "$cashel" ;;
  esac
  for _ in $(seq 1 300); do alive "$run_pid" || break; sleep 0.2; done
  alive "$run_pid" && fail "$how: ./run did not end"
  wait "$run_pid" || true
  run_pid=
  alive "$drafton" "$cashel" && fail "$how: a program is still running"
  alive "$dovecot" && fail "$how: Dovecot is still running"
  alive "$master" && fail "$how: Postfix is still running"
  left=$(pgrep -f "$work/demo" || true)
  [ -z "$left" ] || fail "$how: left running: $(ps -o pid=,args= -p $left)"
  grep -q "unbound variable" "$work/run.log" && fail "$how: the clean-up failed"
  grep -q "Demo stopped" "$work/run.log" || fail "$how: no 'Demo stopped'"
  echo "$how: the demo stopped cleanly"
done
