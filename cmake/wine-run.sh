#!/bin/sh
# wine-run.sh -- runs one Windows program under Wine for CTest: quiet, no Mono or Gecko
# prompts, and the program's own exit status.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
