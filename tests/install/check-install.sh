#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs to open an e-check
# attachment with Cashel: valid desktop entries, the MIME type with its glob, Cashel as default.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in echeck drafton cashel; do
  if [ -e "$build/tools/echeck/$program" ] || [ -e "$build/writer/$program" ] || [ -e "$build/receiver/$program" ]; then
    [ -x "$prefix/bin/$program" ] || { echo "missing installed program $program"; exit 1; }
  fi
done
desktop-file-validate "$prefix/share/applications/drafton.desktop" "$prefix/share/applications/cashel.desktop"
grep -q 'MimeType=application/x-norvane-echeck;' "$prefix/share/applications/cashel.desktop"
grep -q 'Exec=cashel %f' "$prefix/share/applications/cashel.desktop"
grep -q 'application/x-norvane-echeck:\*\.\$\$\$' "$prefix/share/mime/globs2"
[ -f "$prefix/share/icons/hicolor/scalable/apps/norvane-cashel.svg" ]

default=$(XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share" XDG_CONFIG_HOME="$prefix/config" \
          XDG_CONFIG_DIRS="$prefix/config" xdg-mime query default application/x-norvane-echeck 2>/dev/null)
[ "$default" = "cashel.desktop" ] || { echo "default handler is '$default'"; exit 1; }
echo "desktop integration ok"
