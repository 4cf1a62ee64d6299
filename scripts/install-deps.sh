#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run. Quick when present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config libssl-dev openssl
  qt6-base-dev libqt6sql6-sqlite qt6-qpa-plugins
  dovecot-core dovecot-pop3d postfix
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  fonts-liberation2 fonts-dancingscript
  xvfb xauth sqlite3 python3
  desktop-file-utils xdg-utils shared-mime-info appstream librsvg2-bin dpkg-dev file binutils
  clang libclang-rt-14-dev libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" != 0 ]; then SUDO=sudo; else SUDO=; fi
# Postfix asks how to configure itself; we run our own instances only.
echo "postfix postfix/main_mailer_type select No configuration" | $SUDO debconf-set-selections
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
