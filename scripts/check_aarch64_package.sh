#!/usr/bin/env bash
# Checks the arm64 Debian packages, cross-built on this machine:
# ./scripts/check_aarch64_package.sh
#
# - `dpkg-buildpackage -aarm64 -Pcross,nocheck` on a copy of the working tree
#   builds the two binary packages (ormelin-vestaro, ormelin-vestaro-dbgsym)
#   for arm64, their dependencies found among dpkg's arm64 libraries;
# - lintian on the .changes: no error and no warning;
# - their contents: the stripped arm64 programs, each program's debug file
#   under /usr/lib/debug/.build-id by its build id;
# - unpacked into a temporary root beside the cross C library, both
#   programs run under qemu give their dialogues, and a failing run names
#   its routines from the installed debug files.
#
# hardening-check is left to the amd64 packages (scripts/check_package.sh):
# it reads the instructions with the host's objdump, which knows no arm64.
# Runs as root (the set-up adds the arm64 architecture to dpkg).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/copy_tree.sh

fail() {
    echo "arm64 package check: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run it as root (the set-up adds the arm64 architecture)"
scripts/setup.sh --package --aarch64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The working tree as it is, as the amd64 check copies it.
copy_tree "$work/source"
(cd "$work/source" && dpkg-buildpackage -us -uc -b -aarm64 -Pcross,nocheck) >"$work/build.log" 2>&1 ||
    fail "the cross build failed: $(tail -20 "$work/build.log")"
package=$(echo "$work"/ormelin-vestaro_*_arm64.deb)
debug_package=$(echo "$work"/ormelin-vestaro-dbgsym_*_arm64.deb)
changes=$(echo "$work"/ormelin-vestaro_*_arm64.changes)
[ -f "$package" ] && [ -f "$debug_package" ] && [ -f "$changes" ] ||
    fail "no arm64 packages were made"

lint_status=0
mkdir "$work/lintian"
lint=$(TMPDIR="$work/lintian" lintian --fail-on error,warning --info --show-overrides "$changes" 2>&1) ||
    lint_status=$?
lint=$(printf '%s\n' "$lint" | grep -v '^running with root privileges is not recommended!$' || true)
if [ "$lint_status" -ne 0 ] || printf '%s\n' "$lint" | grep -q '^[EW]: '; then
    fail "lintian reports errors or warnings:
$lint"
fi

# The root of the packages' files, where qemu finds the debug files by their
# absolute paths (and, as they are not there, the loader and the libraries
# where dpkg's arm64 ones are).
root="$work/root"
dpkg-deb -x "$package" "$root"
dpkg-deb -x "$debug_package" "$root"
for program in Ormelin Vestaro; do
    installed="$root/usr/bin/$program"
    file "$installed" | grep -q 'ARM aarch64' || fail "$program is not an arm64 program"
    [ -z "$(aarch64-linux-gnu-readelf -S "$installed" | grep ' \.debug_info')" ] ||
        fail "$program is not stripped"
    build_id=$(aarch64-linux-gnu-readelf -n "$installed" | sed -n 's/^ *Build ID: //p')
    [ -f "$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] ||
        fail "$program's debug file is not under its build id $build_id"
done

run() {
    local program=$1 input=$2
    printf '%b' "$input" | QEMU_LD_PREFIX="$root" qemu-aarch64 "$root/usr/bin/$program" 2>&1 |
        tr -d '\r' || true
}
output=$(run Ormelin '1\n1\n3\n1\n1\n0.5\n\n')
[ "$(printf '%s\n' "$output" | tail -1)" = " 2   " ] || fail "Ormelin's dialogue: $output"
output=$(run Vestaro '1\n2.5\n\n')
[ "$(printf '%s\n' "$output" | tail -1)" = "Moyenne =  2.5000000000000000E+000" ] ||
    fail "Vestaro's dialogue: $output"
output=$(run Vestaro '2\n1e308\n1e308\n')
printf '%s\n' "$output" | grep -q '^  \$[0-9A-F]\{16\}  MOYENNE,  line [0-9]* of Vestaro.cpp$' ||
    fail "Vestaro's report names no routine: $output"
output=$(run Ormelin '1\n1\n1e200\n1\n1\n1e200\n')
printf '%s\n' "$output" | grep -q '^EOverflow: Floating point overflow$' &&
    printf '%s\n' "$output" | grep -q '^  \$[0-9A-F]\{16\}  PRODUIT,  line [0-9]* of Ormelin.cpp$' ||
    fail "Ormelin's report names no routine: $output"
echo "arm64 packages: built, lintian clean, both programs run under qemu"
