#!/usr/bin/env bash
# Builds everything and runs every test: ./test.sh
# With --sanitize the same tests run in a separate build with AddressSanitizer
# and UndefinedBehaviorSanitizer (build-sanitize/).
# With --clang the same tests run in a build made with clang (build-clang/).
# With --windows the Windows x64 build (build-windows/) is cross-built with
# MinGW-w64 and its tests run under wine: the unit tests there, the
# end-to-end tables from a Linux build of them (build-windows/e2e/).
# With --aarch64 the Linux aarch64 build (build-aarch64/) is cross-built and
# all its tests run under qemu's user-mode emulator.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--windows" ]; then
    scripts/setup.sh --windows
    # The toolchain is given only to a new build folder: CMake reads it once.
    toolchain=()
    [ -f build-windows/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/windows-x64-mingw.cmake)
    cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" >/dev/null
    cmake --build build-windows
    cmake -S tests/wine -B build-windows/e2e -G Ninja -DWINDOWS_BUILD="$PWD/build-windows" >/dev/null
    cmake --build build-windows/e2e
    ctest --test-dir build-windows --output-on-failure
    ctest --test-dir build-windows/e2e --output-on-failure -j "$(nproc)"
    exit 0
fi
if [ "${1:-}" = "--aarch64" ]; then
    scripts/setup.sh --aarch64
    toolchain=()
    [ -f build-aarch64/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake)
    cmake -S . -B build-aarch64 -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
        -DBUILD_BENCHMARKS=OFF "${toolchain[@]}" >/dev/null
    cmake --build build-aarch64
    ctest --test-dir build-aarch64 --output-on-failure -j "$(nproc)"
    exit 0
fi

build=build
flags=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON)
setup=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-sanitize
    flags+=(-DSANITIZE=ON)
elif [ "${1:-}" = "--clang" ]; then
    setup=(--clang)
    build=build-clang
    flags+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_ASM_COMPILER=clang)
fi
# One set-up call, so that everything missing is listed at once.
scripts/setup.sh "${setup[@]}"
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
