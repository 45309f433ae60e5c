#!/bin/sh
# wine64-run.sh -- runs one 64-bit Windows program under Wine's 64-bit loader for CTest:
# quiet, no Mono or Gecko prompts, and the program's own exit status.
#
# A prefix made by the 64-bit Wine (the default where wine64 is installed, as
# scripts/setup.sh makes it) runs 32-bit and 64-bit programs alike; one made with
# WINEARCH=win32 cannot start a 64-bit program, so that is refused here with a reason
# rather than left to fail later with a loader message.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

prefix=${WINEPREFIX:-$HOME/.wine}
if [ -f "$prefix/system.reg" ] && grep -q '^#arch=win32' "$prefix/system.reg"; then
    echo "wine64-run: $prefix is a 32-bit Wine prefix; set WINEPREFIX to a 64-bit one" >&2
    exit 1
fi

# Debian keeps the 64-bit loader out of PATH; elsewhere it is wine64, or wine itself
# (which hands a 64-bit program to the 64-bit loader).
for loader in /usr/lib/wine/wine64 wine64 wine; do
    if command -v "$loader" >/dev/null 2>&1; then
        exec "$loader" "$@"
    fi
done
echo "wine64-run: no 64-bit Wine loader (scripts/setup.sh installs wine64)" >&2
exit 1
