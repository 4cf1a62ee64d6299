#!/usr/bin/env bash
# Runs a command on a private D-Bus session with an unlocked gnome-keyring (Secret Service),
# in a scratch home, so no real keyring is touched.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 0700 "$tmp/run"
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/run"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
exec dbus-run-session -- sh -c 'eval "$(printf %s keyring-test | gnome-keyring-daemon --unlock --components=secrets)"; export NORVANE_EXPECT_KEYRING=1; exec "$@"' sh "$@"
