#!/usr/bin/env bash
# Gathers the messages of the code (Tr, TrPlural, TrFormat, TrFormatPlural, TrMark, TrQ in src/,
# apps/ and include/) and merges them into every po/<lang>.po (a new language: msginit
# --locale=LL_CC.UTF-8 --input=FILE.pot --output=po/LL_CC.po on the template this writes). New
# messages come in untranslated, changed ones marked fuzzy: translate them (msgstr), remove the
# fuzzy marks, and rebuild. Needs the Debian package gettext.
#
#   bash scripts/update-po.sh           update po/*.po (the template goes to build/linhagrafo.pot)
#   bash scripts/update-po.sh --check   change nothing; fail when a catalogue lacks a message
#                                       of the code or holds one untranslated or fuzzy
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
POT="$(mktemp)"
trap 'rm -f "$POT"' EXIT

mapfile -t sources < <(find src apps include -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --add-location=file --sort-by-file --no-wrap \
  --keyword=Tr --keyword=TrPlural:1,2 --keyword=TrFormat:1 --keyword=TrFormatPlural:1,2 --keyword=TrMark --keyword=TrQ \
  --add-comments=TRANSLATORS: --package-name=linhagrafo --msgid-bugs-address=linhagrafo --force-po \
  --output="$POT" "${sources[@]}"
# The template's date would change every catalogue at every run.
sed -i -e '/^"POT-Creation-Date:/d' -e 's/charset=CHARSET/charset=UTF-8/' "$POT"
[ "${1:-}" = "--check" ] || { mkdir -p build && cp "$POT" build/linhagrafo.pot; }

status=0
shopt -s nullglob
for po in po/*.po; do
  if [ "${1:-}" = "--check" ]; then
    # Each message of the code must be in the catalogue, translated and not fuzzy.
    if ! msgcmp "$po" "$POT" 2>&1; then
      echo "$po lacks messages of the code: run bash scripts/update-po.sh and translate them" >&2
      status=1
    fi
    left="$(msgattrib --untranslated "$po" --no-obsolete | grep -c '^msgid ' || true)"
    fuzzy="$(msgattrib --only-fuzzy "$po" --no-obsolete | grep -c '^msgid ' || true)"
    # The header is the one untranslated-looking entry msgattrib always keeps.
    if [ "$left" -gt 1 ] || [ "$fuzzy" -gt 0 ]; then
      echo "$po: $((left > 0 ? left - 1 : 0)) messages untranslated, $fuzzy fuzzy: translate them" >&2
      status=1
    fi
  else
    msgmerge --quiet --update --backup=none --no-wrap --add-location=file "$po" "$POT"
  fi
done
exit $status
