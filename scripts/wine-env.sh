# The environment every Wine run of the project uses; sourced by the other scripts.
# Japanese locale: Wine takes the ANSI code page (932, from LC_CTYPE) and the interface
# language (from LC_MESSAGES) from it. TAVIK_WINE_LOCALE names another locale for one run, as
# the command-line test does for C; TAVIK_WINE_UI_LOCALE and TAVIK_WINE_CODE_PAGE_LOCALE set
# the interface language and the code page apart, as a Windows whose interface is in one
# language and whose system locale is of another. Quiet, never offering to install Mono or
# Gecko, and making no menu entries or file associations in the user's desktop.
tavik_locale=${TAVIK_WINE_LOCALE:-ja_JP.UTF-8}
if [ -n "${TAVIK_WINE_UI_LOCALE:-}${TAVIK_WINE_CODE_PAGE_LOCALE:-}" ]; then
  unset LC_ALL
  export LANG=$tavik_locale LC_MESSAGES=${TAVIK_WINE_UI_LOCALE:-$tavik_locale}
  export LC_CTYPE=${TAVIK_WINE_CODE_PAGE_LOCALE:-$tavik_locale}
else
  export LANG=$tavik_locale LC_ALL=$tavik_locale
fi
unset tavik_locale
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
