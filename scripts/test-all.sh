#!/usr/bin/env bash
# test-all.sh -- sets up a fresh machine, then builds and tests every preset:
# native (g++), sanitize (clang, ASan + UBSan, fuzzers), win32 (quorvel.dll under Wine) and
# win64 (the 64-bit quorvel.dll under Wine's 64-bit loader; after win32, so that its DLL
# test also compares the exports of both DLLs).
# Wine runs in the prefix the caller names in WINEPREFIX, or in a private one under build/.
set -euo pipefail
cd "$(dirname "$0")/.."

. ./scripts/wine-prefix.sh
trap qv_end_own_wineserver EXIT

./scripts/setup.sh

status=0
for preset in native sanitize win32 win64; do
    echo "=== $preset ==="
    if ! cmake --workflow --preset "$preset" --fresh; then
        echo "=== $preset: FAILED ==="
        status=1
    fi
done

exit $status
