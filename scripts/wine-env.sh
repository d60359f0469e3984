# The environment every Wine run of the project uses; sourced by the other scripts.
# Japanese locale: Wine takes the ANSI code page (932) and the interface language from it
# (TAVIK_WINE_LOCALE names another for one run, as the command-line test does for C). Quiet,
# and never offering to install Mono or Gecko.
export LANG=${TAVIK_WINE_LOCALE:-ja_JP.UTF-8} LC_ALL=${TAVIK_WINE_LOCALE:-ja_JP.UTF-8}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml="
