#!/bin/sh
# display_fixture.sh -- the X display and window settings of the tests that run scripts in
# the interpreter's runtime under Wine, set up once for a test run and undone at its end.
#
#   display_fixture.sh start <folder>   when DISPLAY is unset, start an Xvfb server and
#                                       write its display name into <folder>/display;
#                                       let Wine leave the runtime's windows unmanaged
#   display_fixture.sh stop <folder>    stop that server and put the setting back
#
# The runtime's window is a managed X window: with no window manager (Xvfb alone) Wine
# waits two seconds for every such window to be withdrawn when the script ends. Unmanaged
# windows end at once, so the prefix's "Managed" setting of the X11 driver is set to "N"
# for the run; the value it had before is kept in <folder>/managed and restored by stop.
set -u

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
key='HKCU\Software\Wine\X11 Driver'

case "$cmd" in
start)
    mkdir -p "$dir"
    rm -f "$dir/display"
    if [ -z "${DISPLAY:-}" ]; then
        n=90
        while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
            n=$((n + 1))
            if [ "$n" -gt 160 ]; then
                echo "display_fixture: no free X display number between 90 and 160" >&2
                exit 1
            fi
        done
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
        echo $! >"$dir/xvfb.pid"
        for _ in $(seq 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            sleep 0.1
        done
        if [ ! -e "/tmp/.X11-unix/X$n" ]; then
            echo "display_fixture: Xvfb did not start on :$n" >&2
            cat "$dir/xvfb.log" >&2
            exit 1
        fi
        echo ":$n" >"$dir/display"
        # The wine command below may start the prefix's desktop process, which stays for
        # the run and gives every later window its display: it must start on this one, or
        # the runtime's windows are never made (and sound finds no window to play for).
        export DISPLAY=":$n"
    fi
    # Remember the setting as it was (absent, or its value), then turn management off.
    if [ ! -f "$dir/managed" ]; then
        old=$(wine reg query "$key" /v Managed 2>/dev/null | tr -d '\r' | awk '$1 == "Managed" { print $3 }')
        echo "${old:-absent}" >"$dir/managed"
    fi
    wine reg add "$key" /v Managed /d N /f >/dev/null 2>&1 || {
        echo "display_fixture: cannot change the Wine prefix's X11 driver settings" >&2
        exit 1
    }
    ;;
stop)
    if [ -f "$dir/managed" ]; then
        old=$(cat "$dir/managed")
        if [ "$old" = absent ]; then
            wine reg delete "$key" /v Managed /f >/dev/null 2>&1
        else
            wine reg add "$key" /v Managed /d "$old" /f >/dev/null 2>&1
        fi
        rm -f "$dir/managed"
    fi
    if [ -f "$dir/xvfb.pid" ]; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null
        rm -f "$dir/xvfb.pid"
    fi
    rm -f "$dir/display"
    ;;
*)
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
    ;;
esac
exit 0
