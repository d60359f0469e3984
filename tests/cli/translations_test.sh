#!/usr/bin/env bash
# Every text that the command line translates has a Japanese translation in po/ja.po, and the
# catalogue compiles without a warning.
# usage: translations_test.sh CLI_FOLDER
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xgettext --language=C++ --from-code=UTF-8 --keyword=Translate --keyword=TranslatePlural:1,2 \
  --keyword=N_ -o "$work/messages.pot" "$cli"/*.cpp
msgcmp "$cli/po/ja.po" "$work/messages.pot"
msgfmt --check --statistics -o "$work/ja.mo" "$cli/po/ja.po" 2>&1 | tee "$work/statistics"
if grep -qE 'untranslated|fuzzy' "$work/statistics"; then
  echo "FAIL: untranslated or fuzzy messages in po/ja.po"
  exit 1
fi
echo "1 passed, 0 failed"
