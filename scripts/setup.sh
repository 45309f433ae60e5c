#!/usr/bin/env bash
# setup.sh -- installs every Debian package the builds, tests, tools and benchmarks need.
# Safe to run again: apt-get skips what is already installed, and the Wine prefix is
# only warmed when it does not exist yet.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi

packages=(
    build-essential cmake ninja-build pkg-config python3 python3-markdown chromium
    clang libclang-rt-dev
    googletest libgtest-dev libbenchmark-dev
    libpng-dev liblz4-dev zlib1g-dev libz-mingw-w64-dev libcxxopts-dev
    imagemagick
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine32:i386 wine64
    xvfb xauth
    pulseaudio pulseaudio-utils sox
    locales
    emscripten binutils-source python3-selenium chromium-driver
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Warm the Wine prefix once, without the Mono and Gecko prompts. With wine64 installed the
# prefix is a 64-bit one, which runs the 32-bit and the 64-bit test programs alike.
if [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
fi
echo "setup: done"
