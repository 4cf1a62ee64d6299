#!/usr/bin/env bash
# The core libraries (common/, writer/core/, receiver/core/) must build without QtWidgets, so
# that echeck and the tests run them without a display. Fails when a file there includes a header
# of QtWidgets or QtPrintSupport (which pulls QtWidgets in).
set -euo pipefail
cd "$(dirname "$0")/.."

qt_include=$(ls -d /usr/include/*/qt6 2>/dev/null | head -n1)
[ -n "$qt_include" ] || { echo "check-layering: Qt 6 headers not found" >&2; exit 2; }

# Every header name of the two modules, as an extended regex alternation.
names=$(ls "$qt_include/QtWidgets" "$qt_include/QtPrintSupport" | grep -E '^Q[A-Za-z0-9]+$' | sort -u |
  paste -sd'|')
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]((QtWidgets|QtPrintSupport)(/[^>\"]*)?|($names))[>\"]"

if hits=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.in' "$pattern" \
    common writer/core receiver/core); then
  echo "check-layering: widget headers in the core:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "check-layering: the core includes no widget header"
