#!/usr/bin/env bash
# test-all.sh -- sets up a fresh machine, then builds and tests every preset:
# wasm (the studio page, in headless Chromium), native (g++), sanitize (clang, ASan + UBSan,
# fuzzers), win64 (the 64-bit quorvel.dll under Wine's 64-bit loader) and win32 (quorvel.dll
# under Wine). wasm comes first, so that the references link to the page and the release
# archive ships it; win64 before win32, so that the 32-bit DLL test compares the exports of
# both DLLs and the release archive the win32 preset makes and checks holds both.
# Wine runs in the prefix the caller names in WINEPREFIX, or in a private one under build/.
set -euo pipefail
cd "$(dirname "$0")/.."

. ./scripts/wine-prefix.sh
trap qv_end_own_wineserver EXIT

./scripts/setup.sh

status=0
for preset in wasm native sanitize win64 win32; do
    echo "=== $preset ==="
    if ! cmake --workflow --preset "$preset" --fresh; then
        echo "=== $preset: FAILED ==="
        status=1
    fi
done

exit $status
