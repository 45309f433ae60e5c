#!/usr/bin/env bash
# main-job.sh -- sets up a fresh machine, builds quorvel.dll (32-bit, and 64-bit for the
# interpreter's 64-bit runtime), the native library and the tools, runs the showcase through
# the DLL under Wine, builds the studio page, the reference and the release archive, and shows what was built
# and where it is.
# Wine runs in the prefix the caller names in WINEPREFIX, or in a private one under build/.
set -euo pipefail
cd "$(dirname "$0")/.."

. ./scripts/wine-prefix.sh
trap qv_end_own_wineserver EXIT

./scripts/setup.sh

# The studio page first, and the 64-bit plug-in: the win32 preset puts both into the archive
# beside the 32-bit plug-in.
cmake --preset wasm >/dev/null
cmake --build --preset wasm
cmake --preset win64 >/dev/null
cmake --build --preset win64
cmake --preset win32 >/dev/null
cmake --build --preset win32
cmake --preset native >/dev/null
cmake --build --preset native

# Wine prints the paths of the Windows programs as Z:\...; they are shown as the real paths.
real_paths() { sed -e '/[Zz]:\\/{s#[Zz]:\\#/#g; s#\\#/#g}'; }

# The showcase: every examples/*.qvs run by qvhost.exe against quorvel.dll under Wine.
echo
echo "Showcase (qvhost.exe and quorvel.dll under Wine):"
rm -rf build/win32/showcase
cmake --build --preset win32 --target showcase 2>&1 | real_paths

echo
echo "Building the release archive."
cmake --build --preset win32 --target package >/dev/null
archive=$(ls -t build/win32/quorvel-*-win*.zip | head -n 1)

echo
echo "Built:"
for f in build/win32/bin/quorvel.dll build/win32/bin/quorvel.as build/win32/bin/qvhost.exe build/win32/bin/qvtool.exe \
         build/win64/bin/quorvel.dll build/win64/bin/qvhost.exe \
         build/native/lib/libquorvel.so build/native/bin/qvhost build/native/bin/qvtool \
         build/wasm/studio/index.html build/wasm/studio/quorvel-studio.wasm \
         "$archive"; do
    if [ -f "$f" ]; then
        printf '  %-48s %9d bytes\n' "$(pwd)/$f" "$(stat -c %s "$f")"
    fi
done
echo "  (quorvel.dll is stripped; its debug information is $(pwd)/build/win32/bin/quorvel.dll.debug)"
echo
echo "quorvel.dll exports:"
i686-w64-mingw32-objdump -p build/win32/bin/quorvel.dll | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d | awk '{print "  " $NF}' | paste -sd' ' | fold -s -w 100
echo
echo "quorvel.dll imports (32-bit):"
i686-w64-mingw32-objdump -p build/win32/bin/quorvel.dll | awk '/DLL Name:/ {print "  " $3}'
echo "quorvel.dll imports (64-bit; its exports are the same names):"
x86_64-w64-mingw32-objdump -p build/win64/bin/quorvel.dll | awk '/DLL Name:/ {print "  " $3}'

echo
echo "Showcase images:"
find build/win32/showcase -name '*.png' | sort | sed "s#^#  $(pwd)/#"
echo "Showcase index (each image beside the script lines that made it):"
echo "  $(pwd)/build/win32/showcase/index.html"
echo "Studio page (opens from disk; look inside and convert files in the browser):"
echo "  $(pwd)/build/wasm/studio/index.html"
if [ -f build/win32/reference/index.html ]; then
    echo "Reference (every operation, the tools' guides):"
    echo "  $(pwd)/build/win32/reference/index.html"
fi
echo
echo "Release archive: $(pwd)/$archive"
python3 -m zipfile -l "$archive" | sed 's/^/  /'
