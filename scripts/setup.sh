#!/usr/bin/env bash
# Installs what a fresh machine lacks for building and testing: the compiler,
# CMake, Ninja, GoogleTest, Google Benchmark, binutils, and the locale
# sources the tests compile a fr_FR locale from (Debian packages).
#
#   scripts/setup.sh [--mingw]
#
# --mingw also installs the MinGW-w64 cross compiler and binutils, from which
# the tests build their PE images; without them those tests are skipped.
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
if [ "${1:-}" = "--mingw" ]; then
    command -v x86_64-w64-mingw32-g++ >/dev/null || missing+=(g++-mingw-w64-x86-64)
    command -v x86_64-w64-mingw32-objcopy >/dev/null || missing+=(binutils-mingw-w64-x86-64)
fi

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
        exit 1
    fi
    apt-get update -q
    # Waits for another install that holds the package lock.
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi
