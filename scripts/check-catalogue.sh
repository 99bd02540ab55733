#!/usr/bin/env bash
# Fails when a translatable text of the program has no German translation,
# when a translation differs from its original in form (number of sentences,
# placeholders), or when two items of one menu of the main window share an
# access key in any language.
#
# The menu check runs the main window's menu test of the unit tests: give
# its program as the first argument, else build/bin/test_unit_app_mainframe
# is used when it exists.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
menutest=${1:-$top/build/bin/test_unit_app_mainframe}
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
# A translation says what its original says: no sentence glued on or left
# out, the same placeholders. Both checks report everything they find.
failed=0
python3 "$top/scripts/check-translations.py" "$top"/locale/*.po || failed=1
# Each item of a menu reachable by its own key, in every language.
if [ -x "$menutest" ]; then
  "$menutest" --gtest_filter='MainMenus.*' --gtest_brief=1 >&2 || failed=1
else
  echo "menu access keys not checked: $menutest has not been built" >&2
fi
[ "$failed" -eq 0 ] || exit 1
echo "catalogue complete"
