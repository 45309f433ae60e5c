#!/bin/sh
# conformance.sh -- runs call scripts through both builds of qvhost, the native library and
# quorvel.dll under Wine (either width), and compares what they print, byte for byte: the
# transcripts (every call's status, what it changed, the plug-in's trace lines, every
# screen's bytes at the end), the messages and the exit status; and every file the scripts
# and the plug-in wrote, byte for byte, but for PNG files (each build has its own PNG encoder, and the transcript already
# holds every screen's bytes).
#
#   conformance.sh <native qvhost> <emulator> <qvhost.exe> <work folder> pass|fail <folder>...
#
# "pass": every script must also run to its end with all checks holding (exit 0).
# "fail": every script must stop with an error (the host's messages are compared).
# Each build runs all scripts in one start (the plug-in is loaded afresh for each script);
# the DLL runs twice, bound by its decorated names and by its plain names.
set -u
native=$1 emulator=$2 windows=$3 work=$4 want=$5
# Wine's DirectSound plays into ALSA's null device (see null-audio.conf).
ALSA_CONFIG_PATH="$(cd "$(dirname "$0")" && pwd)/null-audio.conf"
export ALSA_CONFIG_PATH
shift 5

rm -rf "$work"
mkdir -p "$work"
count=0
for dir in "$@"; do
    for f in "$dir"/*.qvs; do
        [ -f "$f" ] && count=$((count + 1))
    done
done
if [ "$count" -eq 0 ]; then
    echo "conformance: no *.qvs script in $*"
    exit 1
fi

status=0
"$native" --transcript --trace --dir "$work/native" "$@" >"$work/native.out" 2>"$work/native.err" </dev/null
native_code=$?
"$emulator" "$windows" --transcript --trace --dir "$work/windows" "$@" >"$work/windows.out" 2>"$work/windows.err" </dev/null
windows_code=$?
"$emulator" "$windows" --transcript --trace --plain-names --dir "$work/windows-plain" "$@" >"$work/windows-plain.out" \
    2>"$work/windows-plain.err" </dev/null
plain_code=$?

# The written files of a run, one line each: the path, then a checksum of the bytes (PNG
# files by name only).
written() {
    (cd "$1" && find . -type f | LC_ALL=C sort | while IFS= read -r f; do
        case $f in
        *.png) echo "$f" ;;
        *) echo "$f $(cksum <"$f")" ;;
        esac
    done)
}
written "$work/native" >"$work/native.files"

# The DLL bound by its decorated names (as the interpreter binds them) and by its plain names.
for run in windows windows-plain; do
    for stream in out err; do
        if ! cmp -s "$work/native.$stream" "$work/$run.$stream"; then
            echo "conformance: the std$stream of the native build and of $run differ (native -, $run +):"
            diff -u "$work/native.$stream" "$work/$run.$stream" | head -n 60
            status=1
        fi
    done
    written "$work/$run" >"$work/$run.files"
    if ! cmp -s "$work/native.files" "$work/$run.files"; then
        echo "conformance: the files written natively and by $run differ (native -, $run +):"
        diff -u "$work/native.files" "$work/$run.files" | head -n 60
        status=1
    fi
done
if [ "$native_code" != "$windows_code" ] || [ "$native_code" != "$plain_code" ]; then
    echo "conformance: exit status $native_code natively, $windows_code and $plain_code under Wine"
    status=1
fi
case "$want" in
pass)
    if [ "$native_code" != 0 ]; then
        echo "conformance: the scripts do not pass (exit status $native_code):"
        cat "$work/native.err"
        status=1
    fi
    ;;
fail)
    failed=$(grep -c ': \(error\|check failed\): ' "$work/native.err")
    if [ "$failed" != "$count" ]; then
        echo "conformance: $count scripts, but $failed stopped with a message:"
        cat "$work/native.err"
        status=1
    fi
    ;;
esac
echo "conformance: $count scripts, $(grep -c ': call ' "$work/native.out") calls and $(wc -l <"$work/native.files") files compared"
exit $status
