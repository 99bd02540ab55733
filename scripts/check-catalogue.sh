#!/usr/bin/env bash
# Fails when a translatable text of the program has no German translation.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
find "$top/source" "$top/VemoControl" "$top/vemoctl" -name '*.cpp' -o -name '*.h' | sort |
  xgettext --from-code=UTF-8 -k_ -kwxTRANSLATE -kwxPLURAL:1,2 -kwxGETTEXT_IN_CONTEXT:1c,2 \
    --language=C++ --no-location -o "$pot" -f -
msgfmt --check -o /dev/null "$top/locale/de.po"
# Every text needs an entry with a translation (msgcmp reports missing ones).
msgcmp --use-untranslated "$top/locale/de.po" "$pot"
untranslated=$(msgattrib --untranslated --no-obsolete "$top/locale/de.po" | grep -c '^msgid "' || true)
if [ "$untranslated" -gt 1 ]; then
  echo "de.po has untranslated entries:" >&2
  msgattrib --untranslated --no-obsolete "$top/locale/de.po" >&2
  exit 1
fi
echo "catalogue complete"
