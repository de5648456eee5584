#!/usr/bin/env bash
# Installs what a fresh machine lacks for building and testing: the compiler,
# CMake, Ninja, GoogleTest, Google Benchmark, binutils, and the locale
# sources the tests compile a fr_FR locale from (Debian packages).
set -euo pipefail

missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v objcopy >/dev/null || missing+=(binutils)
command -v dpkg-deb >/dev/null || missing+=(dpkg)
[ -f /usr/share/i18n/locales/fr_FR ] || missing+=(locales)
# With --windows: the MinGW-w64 cross-compiler, wine to run its programs,
# GoogleTest's sources to build it for Windows, groff for the manuals' text.
if [ "${1:-}" = "--windows" ]; then
    command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
    [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
    command -v wineserver >/dev/null || missing+=(wine)
    [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
    command -v groff >/dev/null || missing+=(groff-base)
fi

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
        exit 1
    fi
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
