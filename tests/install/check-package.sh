#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg on this machine (root, as in CI), checks what a
# user relies on, and removes it again: nothing of it may stay behind.
set -euo pipefail
build=$1
[ "$(id -u)" = 0 ] || { echo "skipped: dpkg -i needs root"; exit 77; }
if dpkg-query -W -f='${db:Status-Status}' norvane 2>/dev/null | grep -qx installed; then
  echo "skipped: a norvane package is installed here already; it is left alone"; exit 77
fi

work=$(mktemp -d)
installed=0
finish() {
  [ "$installed" = 0 ] || dpkg --purge norvane >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/norvane_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/contents"
grep -v '/$' "$work/contents" > "$work/files"
cat "$work/files"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libssl3 libqt6sql6-sqlite fonts-liberation2 fonts-dancingscript; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed"
done
for file in /usr/bin/drafton /usr/bin/cashel /usr/bin/echeck \
            /usr/share/applications/drafton.desktop /usr/share/applications/cashel.desktop \
            /usr/share/mime/packages/norvane-echeck.xml \
            /usr/share/metainfo/example.norvane.Drafton.metainfo.xml \
            /usr/share/metainfo/example.norvane.Cashel.metainfo.xml \
            /usr/share/metainfo/example.norvane.echeck.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/norvane-cashel.svg \
            /usr/share/icons/hicolor/48x48/apps/norvane-drafton.png \
            /usr/share/man/man1/echeck.1 /usr/share/bash-completion/completions/echeck; do
  grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
# The package leaves the MIME database and the desktop entries' cache to dpkg's triggers.
if grep -q -e '/mimeapps.list$' -e '/mime/globs2$' -e '/mimeinfo.cache$' "$work/files"; then
  fail "the package carries a shared database file"
fi

dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
installed=1

desktop-file-validate /usr/share/applications/drafton.desktop /usr/share/applications/cashel.desktop
appstreamcli validate --no-net /usr/share/metainfo/example.norvane.*.metainfo.xml >"$work/as.log" \
  || { cat "$work/as.log"; fail "appstreamcli validate"; }
# A user without any choice of their own: the system's desktop entries decide.
default=$(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
          XDG_DATA_HOME="$work/home/.local/share" xdg-mime query default application/x-norvane-echeck || true)
[ "$default" = cashel.desktop ] || fail "xdg-mime names '$default' for e-check files"
# dpkg's trigger put the glob into the system's MIME database.
grep -q 'application/x-norvane-echeck:\*\.\$\$\$' /usr/share/mime/globs2 || fail "*.\$\$\$ is not in the MIME database"

cd /
[ "$(/usr/bin/echeck --version)" = "echeck $version" ] || fail "echeck --version: $(/usr/bin/echeck --version)"
words=$(/usr/bin/echeck words 12.50)
[[ $words == Twelve* ]] || fail "echeck words 12.50: $words"
[ "$(QT_QPA_PLATFORM=offscreen /usr/bin/cashel --version)" = "Cashel $version" ] || fail "cashel --version"
[ "$(QT_QPA_PLATFORM=offscreen /usr/bin/drafton --version)" = "Drafton $version" ] || fail "drafton --version"
# A check written and read back by the installed tool: the cipher module is found where installed.
out=$(/usr/bin/echeck write --out "$work/checks" --payee "Bob Payee" --email bob@example.com --amount 3)
/usr/bin/echeck read --recipient bob@example.com "$out" | grep -q '"Name": "Bob Payee"' || fail "echeck read"
completion=$(bash -c '. /usr/share/bash-completion/completions/echeck
  COMP_WORDS=(echeck rea); COMP_CWORD=1; _echeck; echo "${COMPREPLY[*]}"')
[ "$completion" = read ] || fail "bash completion offers '$completion'"

dpkg --purge norvane >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
installed=0
while read -r file; do
  [ ! -e "$file" ] || fail "$file is left after removal"
done < "$work/files"
status=$(dpkg-query -W -f='${db:Status-Status}' norvane 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg still has norvane: $status"
default=$(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
          XDG_DATA_HOME="$work/home/.local/share" xdg-mime query default application/x-norvane-echeck || true)
[ -z "$default" ] || fail "after removal xdg-mime still names '$default'"
! grep -rqs norvane /usr/share/mime/globs2 /usr/share/applications/mimeinfo.cache || fail "caches still name norvane"
echo "package ok"
