# The environment every Wine run of the project uses; sourced by the other scripts.
# Japanese locale: Wine takes the ANSI code page (932) from it. Quiet, and never offering to
# install Mono or Gecko.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree=;mshtml="
