#!/usr/bin/env bash
# main-job.sh -- sets up a fresh machine, builds quorvel.dll and the native library, and
# shows what was built.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset native >/dev/null
cmake --build --preset native

echo
echo "Built:"
for f in build/win32/bin/quorvel.dll build/native/lib/libquorvel.so; do
    printf '  %-40s %8d bytes\n' "$f" "$(stat -c %s "$f")"
done
echo
echo "quorvel.dll exports:"
i686-w64-mingw32-objdump -p build/win32/bin/quorvel.dll | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d | awk '{print "  " $NF}' | paste -sd' ' | fold -s -w 100
echo
echo "quorvel.dll imports:"
i686-w64-mingw32-objdump -p build/win32/bin/quorvel.dll | awk '/DLL Name:/ {print "  " $3}'
