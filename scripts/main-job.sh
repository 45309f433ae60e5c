#!/usr/bin/env bash
# main-job.sh -- sets up a fresh machine, builds quorvel.dll (32-bit, and 64-bit for the
# interpreter's 64-bit runtime) and the native library, runs
# the showcase through the DLL under Wine, and shows what was built and where the
# showcase's images and index are.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset win64 >/dev/null
cmake --build --preset win64
cmake --preset native >/dev/null
cmake --build --preset native

echo
echo "Built:"
for f in build/win32/bin/quorvel.dll build/win32/bin/qvhost.exe build/win64/bin/quorvel.dll build/win64/bin/qvhost.exe \
    build/native/lib/libquorvel.so build/native/bin/qvhost; do
    printf '  %-40s %8d bytes\n' "$f" "$(stat -c %s "$f")"
done
echo
echo "quorvel.dll exports:"
i686-w64-mingw32-objdump -p build/win32/bin/quorvel.dll | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d | awk '{print "  " $NF}' | paste -sd' ' | fold -s -w 100
echo
echo "quorvel.dll imports (32-bit):"
i686-w64-mingw32-objdump -p build/win32/bin/quorvel.dll | awk '/DLL Name:/ {print "  " $3}'
echo "quorvel.dll imports (64-bit; its exports are the same names):"
x86_64-w64-mingw32-objdump -p build/win64/bin/quorvel.dll | awk '/DLL Name:/ {print "  " $3}'

# The showcase: every examples/*.qvs run by qvhost.exe against quorvel.dll under Wine.
echo
echo "Showcase (qvhost.exe and quorvel.dll under Wine):"
rm -rf build/win32/showcase
cmake --build --preset win32 --target showcase
echo
echo "Showcase images:"
find build/win32/showcase -name '*.png' | sort | sed 's/^/  /'
echo "Showcase index (each image beside the script lines that made it):"
echo "  $(pwd)/build/win32/showcase/index.html"
