#!/usr/bin/env bash
# Checks the installation and the Debian packages: ./scripts/check_package.sh [build folder]
#
# - `cmake --install` to a temporary prefix gives exactly the installed layout
#   (bin/, bin/.debug/, share/man/man1/), and the installed program's failure
#   report names its routines through its debug link;
# - the packages (ormelin-vestaro, ormelin-vestaro-dbgsym) pass lintian with no
#   error and no warning; an override needs its reason on a comment line
#   above it;
# - their contents: the gzipped manual pages, the stripped programs, each
#   program's debug file under /usr/lib/debug by its path;
# - `dpkg -i` of both into a temporary root, whose dpkg database holds only
#   the packages they depend on, as this machine has them; in a chroot there
#   both programs give their dialogues, and a failing run names its routines;
#   after `dpkg -r` of the debug package the same run gives plain lines; after
#   `dpkg -r` of the programs the root is as it was before.
#
# Runs as root (dpkg into the root, a bind mount of /proc, chroot).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

fail() {
    echo "package check: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run it as root (dpkg into a temporary root, mount, chroot)"
scripts/setup.sh --package

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target package >/dev/null
architecture=$(dpkg --print-architecture)
packages=("$build"/ormelin-vestaro_*_"$architecture".deb)
debug_packages=("$build"/ormelin-vestaro-dbgsym_*_"$architecture".deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "not one ormelin-vestaro package in $build"
[ ${#debug_packages[@]} -eq 1 ] && [ -f "${debug_packages[0]}" ] ||
    fail "not one ormelin-vestaro-dbgsym package in $build"
package=${packages[0]}
debug_package=${debug_packages[0]}

work=$(mktemp -d)
mounted=""
cleanup() {
    if [ -n "$mounted" ]; then umount "$mounted" || umount -l "$mounted" || true; fi
    # --one-file-system: never into a mount that outlived the unmounting.
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A failing run's report on standard error, its addresses and line numbers
# masked, and its exit status after the lines: COMMAND... with INPUT.
failing_run() {
    local input=$1 status=0 report
    shift
    report=$(printf '%b' "$input" | "$@" 2>&1 >/dev/null) || status=$?
    printf '%s\n' "$report" | tr -d '\r' |
        sed -E -e 's/\$[0-9A-F]{16}/$ADDRESS/g' -e 's/line [0-9]+ of/line N of/'
    echo "exit status $status"
}
# The first lines of the reports of Ormelin and Vestaro, failing on an invalid
# element: with debug information, and without (plain lines).
ormelin_input='1\n1\nx\n'
ormelin_named='An unhandled exception occurred at $ADDRESS:
EInOutError: Invalid input
  $ADDRESS  SAISIE,  line N of Ormelin.cpp
  $ADDRESS  main,  line N of Ormelin.cpp'
ormelin_plain='An unhandled exception occurred at $ADDRESS:
EInOutError: Invalid input
  $ADDRESS
  $ADDRESS'
vestaro_input='2\nx\n'
vestaro_named='Runtime error 106 at $ADDRESS
  $ADDRESS  SAISIE,  line N of Vestaro.cpp
  $ADDRESS  main,  line N of Vestaro.cpp'
vestaro_plain='Runtime error 106 at $ADDRESS
  $ADDRESS
  $ADDRESS'
# PROGRAM's failing run (named or plain lines) by COMMAND...: its report
# begins as the table above says and it ends with the program's status; with
# plain lines, no line of the report names a routine.
check_report() {
    local program=$1 lines=$2 report input status
    local table="${program,,}_$lines"
    local expected=${!table}
    shift 2
    case "$program" in
    Ormelin) input=$ormelin_input status=217 ;;
    Vestaro) input=$vestaro_input status=106 ;;
    esac
    report=$(failing_run "$input" "$@")
    [ "$(printf '%s\n' "$report" | head -n "$(printf '%s\n' "$expected" | wc -l)")" = "$expected" ] &&
        [ "$(printf '%s\n' "$report" | tail -n 1)" = "exit status $status" ] ||
        fail "$program's failing run ($*): expected a report beginning with
$expected
and exit status $status, got
$report"
    if [ "$lines" = plain ] && printf '%s\n' "$report" | grep -q '^  \$ADDRESS  '; then
        fail "$program's failing run ($*) names a routine without its debug file:
$report"
    fi
}

# cmake --install to a prefix: the layout, and the debug files found through
# the programs' debug links.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
layout=$(cd "$prefix" && find . -type f | sort)
expected_layout='./bin/.debug/Ormelin.debug
./bin/.debug/Vestaro.debug
./bin/Ormelin
./bin/Vestaro
./share/man/man1/Ormelin.1.gz
./share/man/man1/Vestaro.1.gz'
[ "$layout" = "$expected_layout" ] || fail "cmake --install gives the layout
$layout
instead of
$expected_layout"
check_report Ormelin named env -i LC_ALL=C "$prefix/bin/Ormelin"
check_report Vestaro named env -i LC_ALL=C "$prefix/bin/Vestaro"

# lintian: no error, no warning; an override only with its reason.
lint_status=0
lint=$(lintian --fail-on error,warning --show-overrides "$package" "$debug_package" 2>&1) ||
    lint_status=$?
lint=$(printf '%s\n' "$lint" | grep -v '^running with root privileges is not recommended!$' || true)
if [ "$lint_status" -ne 0 ] || printf '%s\n' "$lint" | grep -q '^[EW]: '; then
    fail "lintian reports errors or warnings:
$lint"
fi

# The packages' contents.
unpacked="$work/unpacked"
dpkg-deb -x "$package" "$unpacked"
dpkg-deb -x "$debug_package" "$unpacked"
for overrides in "$unpacked"/usr/share/lintian/overrides/*; do
    [ -f "$overrides" ] || continue
    awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
         !reason { print FILENAME ": an override without its reason: " $0; bad = 1 }
         END { exit bad }' "$overrides" >&2 || fail "lintian overrides without a reason"
done
for page in Ormelin Vestaro; do
    manual="$unpacked/usr/share/man/man1/$page.1.gz"
    [ -f "$manual" ] || fail "no gzipped manual page for $page (man1/$page.1.gz)"
    gzip -dc "$manual" | cmp -s - "docs/man/$page.1" || fail "$page.1.gz is not the gzipped $page.1"
    program="$unpacked/usr/bin/$page"
    readelf -S "$program" | grep -q '\.debug_info' && fail "$page is not stripped"
    link=$(readelf --string-dump=.gnu_debuglink "$program" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p')
    [ "$link" = "$page.debug" ] || fail "$page names no debug file $page.debug (its link: '$link')"
    readelf -S "$unpacked/usr/lib/debug/usr/bin/$link" 2>/dev/null | grep -q '\.debug_info' ||
        fail "no debug information in /usr/lib/debug/usr/bin/$link"
done

# A temporary root: the libraries the programs load, as this machine has
# them, a mount point for /proc, and a dpkg database holding the packages the
# programs' package depends on, installed (with empty file lists).
root="$work/root"
admin="$root/var/lib/dpkg"
mkdir -p "$root/proc" "$admin/info" "$admin/updates"
: >"$admin/status"
for name in $(dpkg-deb -f "$package" Depends | sed -e 's/([^)]*)//g' -e 's/[,|]/ /g'); do
    dpkg-query -s "$name:$architecture" >/dev/null 2>&1 && name="$name:$architecture"
    dpkg-query -s "$name" >>"$admin/status" 2>/dev/null ||
        fail "the dependency $name is not installed on this machine"
    echo >>"$admin/status"
    : >"$admin/info/$(dpkg-query -W -f '${binary:Package}' "$name").list"
done
for library in $(ldd "$unpacked/usr/bin/Ormelin" "$unpacked/usr/bin/Vestaro" |
    awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// && NF > 1 { print $1 }' | sort -u); do
    install -D -m 755 "$(readlink -f "$library")" "$root$library"
done
snapshot() {
    (cd "$root" && find . -path ./var/lib/dpkg -prune -o -type d -printf '%p %y %m\n' \
        -o -printf '%p %y %m %s\n' | sort)
}
before=$(snapshot)

# PROGRAM in the root, in the C locale and no other variable; standard input
# and output are the caller's. While the programs run, the root's /proc is
# this machine's, bound in (the back-trace reader opens /proc/self/exe): in
# this mount namespace, since a private one cannot be made inside a chroot
# such as the fresh machine check's, whose root is no mount point.
chroot=$(command -v chroot)
in_root() { env -i LC_ALL=C "$chroot" "$root" "$1"; }
installed() { dpkg-query --admindir="$admin" -W -f '${db:Status-Abbrev}' "$1" 2>/dev/null || true; }

dpkg --root="$root" -i "$package" "$debug_package" >/dev/null ||
    fail "dpkg -i of $(basename "$package") and $(basename "$debug_package") failed"
[ "$(installed ormelin-vestaro)" = "ii " ] && [ "$(installed ormelin-vestaro-dbgsym)" = "ii " ] ||
    fail "the packages are not installed after dpkg -i"

mount --bind /proc "$root/proc" || fail "cannot bind /proc into the temporary root"
mounted="$root/proc"
product=$(printf '1\n1\n3\n1\n1\n0.5\n\n' | in_root /usr/bin/Ormelin)
[ "$product" = $'nombre de lignes de A : nombre de colonnes de A : Matrice\r\nNouvelle Ligne\r\nnombre de lignes de B : nombre de colonnes de B : Matrice\r\nNouvelle Ligne\r\nMatrice\r\n 2   \r' ] ||
    fail "unexpected Ormelin output: $(printf '%q' "$product")"
average=$(printf '2\n1\n2\n\n' | in_root /usr/bin/Vestaro)
[ "$average" = $'Taille du tableau = valeur numero 0 = valeur numero 1 = valeur numero 0 =  1.0000000000000000E+000\r\nvaleur numero 1 =  2.0000000000000000E+000\r\nMoyenne =  1.5000000000000000E+000\r' ] ||
    fail "unexpected Vestaro output: $(printf '%q' "$average")"

check_report Ormelin named in_root /usr/bin/Ormelin
check_report Vestaro named in_root /usr/bin/Vestaro

dpkg --root="$root" -r ormelin-vestaro-dbgsym >/dev/null || fail "dpkg -r ormelin-vestaro-dbgsym failed"
check_report Ormelin plain in_root /usr/bin/Ormelin
check_report Vestaro plain in_root /usr/bin/Vestaro
umount "$root/proc" || fail "cannot unmount the temporary root's /proc"
mounted=""

dpkg --root="$root" -r ormelin-vestaro >/dev/null || fail "dpkg -r ormelin-vestaro failed"
for name in ormelin-vestaro ormelin-vestaro-dbgsym; do
    case "$(installed "$name")" in
    "" | "un ") ;;
    *) fail "$name is still known to dpkg after dpkg -r: $(installed "$name")" ;;
    esac
done
after=$(snapshot)
[ "$after" = "$before" ] || fail "dpkg -r left the root changed:
$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") || true)"

echo "package check: $(basename "$package") and $(basename "$debug_package") pass lintian, install, run and remove cleanly"
