#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for a command, and nothing more:
#
#   scripts/setup.sh [--programs] [--clang] [--mingw] [--windows] [--aarch64] [--bench] [--package]
#
# By itself: what ./test.sh needs, the compiler, CMake, Ninja, GoogleTest,
# binutils and the locale sources the tests compile a fr_FR locale from.
# --programs asks only for what building the programs needs (the compiler,
# CMake, Ninja): ./run.sh.
# --clang adds clang and its sanitizer and libFuzzer run-time, which the fuzz
# targets and the clang-built back-trace fixture need (CI passes it).
# --mingw adds the MinGW-w64 cross tools of the PE reader's tests, --windows
# what the Windows build and its tests under wine need.
# --aarch64 adds the Linux aarch64 cross compiler, qemu's user-mode emulator
# that runs its programs, the GoogleTest sources cross-built for it, and
# dpkg's arm64 architecture with its C and C++ libraries, which the programs
# run with under qemu and the arm64 package's dependencies are found among.
# --bench adds Google Benchmark and OpenBLAS (the product's rival).
# --package adds what the Debian package's build and check need: dpkg-buildpackage
# (dpkg-dev), build-essential and debhelper, which it builds with, file,
# lintian, hardening-check (devscripts), autopkgtest, and mount for the
# check's bind mount of /proc.
# Whatever the options, everything missing is listed at once. As root it is
# installed with apt-get, without the packages' recommendations; otherwise the
# list is printed and the status is 1.
# Everything it says goes to standard error, and it says nothing when nothing
# is missing, so that `./run.sh PROGRAM > out` leaves only the program's bytes.
set -euo pipefail
exec >&2

tests=true
for option in "$@"; do
    [ "$option" = --programs ] && tests=false
done

missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
if [ "$tests" = true ]; then
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    command -v objcopy >/dev/null || missing+=(binutils)
    [ -f /usr/share/i18n/locales/fr_FR ] || missing+=(locales)
fi
for option in "$@"; do
    case "$option" in
    --programs) ;;
    --clang)
        command -v clang++ >/dev/null || missing+=(clang)
        fuzzer_runtime=$(clang++ --print-runtime-dir 2>/dev/null || true)
        compgen -G "$fuzzer_runtime/libclang_rt.fuzzer-*.a" >/dev/null || missing+=(libclang-rt-dev)
        ;;
    --mingw)
        command -v x86_64-w64-mingw32-g++ >/dev/null || missing+=(g++-mingw-w64-x86-64)
        command -v x86_64-w64-mingw32-objcopy >/dev/null || missing+=(binutils-mingw-w64-x86-64)
        ;;
    --windows)
        command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
        [ -x /usr/lib/wine/wine64 ] || missing+=(wine64)
        command -v wineserver >/dev/null || missing+=(wine)
        [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
        command -v groff >/dev/null || missing+=(groff-base)
        command -v zip >/dev/null || missing+=(zip)
        ;;
    --bench)
        [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
        dpkg-query -W -f '${db:Status-Abbrev}' libopenblas-dev 2>/dev/null | grep -q '^ii' ||
            missing+=(libopenblas-dev)
        ;;
    --aarch64)
        command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
        command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
        [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
        dpkg --print-foreign-architectures | grep -qx arm64 || add_arm64=1
        for library in libc6 libstdc++6 libgcc-s1; do
            dpkg-query -W -f '${db:Status-Abbrev}' "$library:arm64" 2>/dev/null | grep -q '^ii' ||
                missing+=("$library:arm64")
        done
        ;;
    --package)
        command -v dpkg-buildpackage >/dev/null || missing+=(dpkg-dev)
        dpkg-query -W -f '${db:Status-Abbrev}' build-essential 2>/dev/null | grep -q '^ii' ||
            missing+=(build-essential)
        command -v dh >/dev/null || missing+=(debhelper)
        command -v hardening-check >/dev/null || missing+=(devscripts)
        command -v file >/dev/null || missing+=(file)
        command -v lintian >/dev/null || missing+=(lintian)
        command -v autopkgtest >/dev/null || missing+=(autopkgtest)
        command -v mount >/dev/null || missing+=(mount)
        ;;
    *)
        echo "setup.sh: unknown option $option"
        exit 2
        ;;
    esac
done
# Each package once, in the order first asked for.
if [ ${#missing[@]} -gt 0 ]; then
    mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
fi

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (install them with apt-get as root)"
        exit 1
    fi
    if [ -n "${add_arm64:-}" ]; then dpkg --add-architecture arm64; fi
    # Waits for another apt-get or dpkg run to finish instead of failing.
    apt-get update -q -o DPkg::Lock::Timeout=600
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi
