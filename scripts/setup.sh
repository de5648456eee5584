#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing: the
# compiler, CMake, Ninja, GoogleTest, Google Benchmark, binutils, dpkg, and the
# locale sources the tests compile a fr_FR locale from.
#
#   scripts/setup.sh [--clang] [--mingw] [--windows] [--aarch64] [--package]
#
# --clang adds clang and its sanitizer and libFuzzer run-time, which the fuzz
# targets and the clang-built back-trace fixture need (CI passes it).
# --aarch64 adds the Linux aarch64 cross compiler, qemu's user-mode emulator
# that runs its programs, the GoogleTest sources cross-built for it, and
# dpkg's arm64 architecture with its C and C++ libraries, which the programs
# run with under qemu and the arm64 package's dependencies are found among.
# --package adds what the Debian package's build and check need: dpkg-buildpackage
# (dpkg-dev), build-essential and debhelper, which it builds with, file,
# lintian, hardening-check (devscripts), and mount for the check's bind mount
# of /proc.
# Everything it says goes to standard error, and it says nothing when nothing
# is missing, so that `./run.sh PROGRAM > out` leaves only the program's bytes.
set -euo pipefail
exec >&2

missing=()
command -v g++ >/dev/null || missing+=(g++)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v objcopy >/dev/null || missing+=(binutils)
command -v dpkg-deb >/dev/null || missing+=(dpkg)
[ -f /usr/share/i18n/locales/fr_FR ] || missing+=(locales)
for option in "$@"; do
    case "$option" in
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
        command -v mount >/dev/null || missing+=(mount)
        ;;
    *)
        echo "setup.sh: unknown option $option"
        exit 2
        ;;
    esac
done

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (install them with apt-get as root)"
        exit 1
    fi
    if [ -n "${add_arm64:-}" ]; then dpkg --add-architecture arm64; fi
    # Waits for another apt-get or dpkg run to finish instead of failing.
    apt-get update -q -o DPkg::Lock::Timeout=600
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi
