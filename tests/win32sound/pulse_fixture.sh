#!/bin/sh
# pulse_fixture.sh -- the PulseAudio daemon of the Wine sound test, started and stopped by
# the test run itself: a null sink "nul", a silent stream that keeps the sink busy (without
# it the start of a recording is lost), and a recording of the sink's monitor that the test
# program reads while it plays.
#
#   pulse_fixture.sh start <folder>   start everything; the daemon's socket lives in
#                                     <folder>/xdg, the recording is <folder>/monitor.raw
#                                     (s16le, 2 channels, 44100 Hz)
#   pulse_fixture.sh stop <folder>    stop whatever a start left running, and remove it
#
# Every wait is bounded; a start that fails says why and leaves nothing running.
set -u

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
fi

xdg=$dir/xdg
export XDG_RUNTIME_DIR="$xdg"
export PULSE_SERVER="unix:$xdg/pulse/native"
log=$dir/pulseaudio.log

# True while process $1 runs (a zombie, which nobody may reap here, has ended).
alive() {
    kill -0 "$1" 2>/dev/null || return 1
    if [ -r "/proc/$1/stat" ]; then
        state=$(sed 's/^.*) \(.\).*$/\1/' "/proc/$1/stat" 2>/dev/null)
        [ "$state" != Z ] || return 1
    fi
    return 0
}

# Stops the process whose id is in file $1, waiting up to two seconds before forcing it.
stop_pid_file() {
    [ -f "$1" ] || return 0
    pid=$(cat "$1" 2>/dev/null)
    rm -f "$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        alive "$pid" || return 0
        sleep 0.2
    done
    kill -9 "$pid" 2>/dev/null
    return 0
}

stop_all() {
    stop_pid_file "$dir/parec.pid"
    stop_pid_file "$dir/pacat.pid"
    if [ -f "$xdg/pulse/pid" ]; then
        cp "$xdg/pulse/pid" "$dir/daemon.pid" 2>/dev/null
        pulseaudio --kill >/dev/null 2>&1
        stop_pid_file "$dir/daemon.pid"
    fi
    rm -rf "$xdg" "$dir/monitor.raw"
}

fail() {
    echo "sound fixture: $*" >&2
    if [ -s "$log" ]; then
        echo "--- $log ---" >&2
        tail -n 30 "$log" >&2
    fi
    stop_all
    exit 1
}

# Runs a command in the background, detached from the test's output, and records its id.
start_detached() {
    pid_file=$1
    shift
    setsid "$@" </dev/null >>"$log" 2>&1 &
    echo $! >"$pid_file"
}

case $cmd in
start)
    stop_all
    for tool in pulseaudio pactl pacat parec setsid; do
        command -v "$tool" >/dev/null 2>&1 ||
            fail "$tool is not installed (scripts/setup.sh installs pulseaudio and pulseaudio-utils)"
    done
    mkdir -p "$xdg" || fail "cannot make $xdg"
    chmod 700 "$xdg"
    : >"$log"

    pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
        --load=module-native-protocol-unix --load="module-null-sink sink_name=nul" \
        </dev/null >>"$log" 2>&1 || fail "the PulseAudio daemon did not start"
    ready=no
    for _ in $(seq 1 50); do
        if pactl list short sinks 2>/dev/null | grep -q '^[0-9]*[[:space:]]nul[[:space:]]'; then
            ready=yes
            break
        fi
        sleep 0.2
    done
    [ "$ready" = yes ] || fail "PulseAudio does not answer on $PULSE_SERVER, or has no sink 'nul'"

    start_detached "$dir/pacat.pid" sh -c \
        'exec pacat --playback -d nul --raw --format=s16le --rate=44100 --channels=2 </dev/zero'
    start_detached "$dir/parec.pid" sh -c \
        "exec parec -d nul.monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 >\"$dir/monitor.raw\""

    # The recording must grow: about 176 kB a second.
    for _ in $(seq 1 50); do
        size=0
        [ -f "$dir/monitor.raw" ] && size=$(wc -c <"$dir/monitor.raw")
        [ "$size" -gt 17640 ] && exit 0
        sleep 0.2
    done
    fail "the recording of nul.monitor does not grow (pacat or parec cannot reach the daemon)"
    ;;
stop)
    stop_all
    exit 0
    ;;
*)
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
    ;;
esac
