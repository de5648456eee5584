#!/usr/bin/env bash
# Checks the installation, the Debian packages and the Windows zip:
# ./scripts/check_package.sh [build folder]
#
# - `cmake --install` to a temporary prefix gives exactly the installed layout
#   (bin/, bin/.debug/, share/man/man1/), and the installed program's failure
#   report names its routines through its debug link;
# - `dpkg-buildpackage -us -uc` on a copy of the working tree builds the
#   source package and the two binary packages (ormelin-vestaro,
#   ormelin-vestaro-dbgsym), running the tests; a second build, in another
#   folder and later, gives byte-identical packages; what the build leaves in
#   its tree git ignores; `dpkg-source -b` of the working tree as it is
#   (build folders and all) holds the files of the clean copy's;
# - lintian on the .changes, with its informational and pedantic tags: no
#   tag at all; an override needs its reason on a comment line above it;
# - hardening-check passes on both programs;
# - their contents: the gzipped manual pages, the stripped programs, each
#   program's debug file under /usr/lib/debug/.build-id by its build id;
# - `dpkg -i` of both into a temporary root, whose dpkg database holds only
#   the packages they depend on, as this machine has them; in a chroot there
#   both programs give their dialogues, and a failing run names its routines;
#   after `dpkg -r` of the debug package the same run gives plain lines; after
#   `dpkg -r` of the programs the root is as it was before;
# - autopkgtest runs the packages' tests (debian/tests/) on this machine, with
#   the packages installed here for the time of the tests;
# - two cross builds of the Windows zip, in two folders (one with a blank in
#   its path) and at two times, give byte-identical zips.
#
# Runs as root (dpkg into the root, a bind mount of /proc, chroot, autopkgtest
# installing the packages). Nothing is written beside the working tree: the
# package builds run in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/copy_tree.sh
tree=$PWD
build="${1:-build}"

fail() {
    echo "package check: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "run it as root (dpkg into a temporary root, mount, chroot)"
scripts/setup.sh --package --windows

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
architecture=$(dpkg --print-architecture)

work=$(mktemp -d)
mounted=""
# Set once autopkgtest may have installed the packages on this machine.
installed_here=""
cleanup() {
    if [ -n "$mounted" ]; then umount "$mounted" || umount -l "$mounted" || true; fi
    if [ -n "$installed_here" ]; then
        dpkg -r ormelin-vestaro-dbgsym ormelin-vestaro >/dev/null 2>&1 ||
            echo "package check: cannot remove the packages that autopkgtest installed" >&2
    fi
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

# The Debian packages, built by dpkg-buildpackage from a copy of the working
# tree in FOLDER/ormelin-vestaro, with the DEB_BUILD_OPTIONS given; its log in
# FOLDER/build.log.
build_packages() {
    local folder=$1 options=$2
    copy_tree "$folder/ormelin-vestaro"
    (cd "$folder/ormelin-vestaro" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc) \
        >"$folder/build.log" 2>&1 || fail "dpkg-buildpackage in $folder failed:
$(tail -n 30 "$folder/build.log")"
}
build_packages "$work/one" ""
changes=("$work"/one/ormelin-vestaro_*_"$architecture".changes)
packages=("$work"/one/ormelin-vestaro_*_"$architecture".deb)
debug_packages=("$work"/one/ormelin-vestaro-dbgsym_*_"$architecture".deb)
[ ${#changes[@]} -eq 1 ] && [ -f "${changes[0]}" ] || fail "not one .changes file"
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "not one ormelin-vestaro package"
[ ${#debug_packages[@]} -eq 1 ] && [ -f "${debug_packages[0]}" ] ||
    fail "not one ormelin-vestaro-dbgsym package"
package=${packages[0]}
debug_package=${debug_packages[0]}
for file in .dsc .tar.xz; do
    compgen -G "$work/one/ormelin-vestaro_*$file" >/dev/null || fail "no source package file *$file"
done

# What the package build leaves in its tree, git ignores: after
# dpkg-buildpackage in a clone, git status is clean.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    left=$(git --git-dir="$(git rev-parse --absolute-git-dir)" --work-tree="$work/one/ormelin-vestaro" \
        ls-files --others --exclude-standard)
    [ -z "$left" ] || fail "dpkg-buildpackage leaves files that git does not ignore:
$left"
fi
# The source package of the working tree as it is, build folders and all,
# holds the files of the clean copy's.
mkdir "$work/source"
(cd "$work/source" && dpkg-source -b "$tree") >"$work/source.log" 2>&1 ||
    fail "dpkg-source -b of the working tree failed:
$(tail -n 30 "$work/source.log")"
members() { tar -tJf "$1" | cut -d/ -f2- | sort; }
source_difference=$(diff <(members "$work"/one/ormelin-vestaro_*.tar.xz) \
    <(members "$work"/source/ormelin-vestaro_*.tar.xz)) ||
    fail "the working tree's source package holds other files than a clean copy's:
$(printf '%s\n' "$source_difference" | head -n 40)"

# The same packages from another folder, later (the first build's time
# apart) and without the tests.
build_packages "$work/second folder" nocheck
for built in "$package" "$debug_package"; do
    cmp "$built" "$work/second folder/$(basename "$built")" ||
        fail "$(basename "$built") differs between two builds"
done

# lintian on the .changes (the source and both packages), with the
# informational and pedantic tags shown: no tag at all, nor an overridden
# hardening tag (scripts/lintian_tags.sh); its temporary files in a folder of
# its own. An override only with its reason.
lint_status=0
mkdir "$work/lintian"
lint=$(TMPDIR="$work/lintian" lintian --fail-on error,warning --display-info --pedantic \
    --show-overrides "${changes[0]}" 2>&1) || lint_status=$?
printf '%s\n' "$lint" | scripts/lintian_tags.sh "$lint_status" || fail "lintian is not clean"

# The packages' contents.
unpacked="$work/unpacked"
dpkg-deb -x "$package" "$unpacked"
dpkg-deb -x "$debug_package" "$unpacked"
for overrides in "$unpacked"/usr/share/lintian/overrides/* debian/*lintian-overrides \
    debian/source/lintian-overrides; do
    [ -f "$overrides" ] || continue
    awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
         !reason { print FILENAME ": an override without its reason: " $0; bad = 1 }
         END { exit bad }' "$overrides" >&2 || fail "lintian overrides without a reason"
done
# Every protection hardening-check knows. Control-flow protection is marked
# on a program only when every object linked into it is marked: when the C
# library's own start-up objects are not (Debian 12's), no program can be,
# and only that check is left out.
hardening_options=()
start_up=$(gcc -print-file-name=Scrt1.o)
readelf -n "$start_up" 2>/dev/null | grep -q 'x86 feature: IBT' || hardening_options+=(--nocfprotection)
for page in Ormelin Vestaro; do
    manual="$unpacked/usr/share/man/man1/$page.1.gz"
    [ -f "$manual" ] || fail "no gzipped manual page for $page (man1/$page.1.gz)"
    gzip -dc "$manual" | cmp -s - "docs/man/$page.1" || fail "$page.1.gz is not the gzipped $page.1"
    program="$unpacked/usr/bin/$page"
    hardening=$(hardening-check "${hardening_options[@]}" "$program") ||
        fail "$page lacks a protection:
$hardening"
    readelf -S "$program" | grep -q '\.debug_info' && fail "$page is not stripped"
    build_id=$(readelf -n "$program" | sed -n 's/^ *Build ID: *//p')
    [ -n "$build_id" ] || fail "$page has no build id"
    debug_file="usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
    readelf -S "$unpacked/$debug_file" 2>/dev/null | grep -q '\.debug_info' ||
        fail "no debug information in /$debug_file"
    readelf -S "$unpacked/$debug_file" 2>/dev/null | grep -q '\.gnu_debugaltlink' &&
        fail "/$debug_file refers to another debug file (dwz)"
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

# Debian's own test runner on this machine (-- null): the packages' tests
# (debian/tests/), the installed programs' dialogues and failure reports,
# with both packages installed here by autopkgtest, and removed afterwards
# unless they were installed before.
dsc=("$work"/one/ormelin-vestaro_*.dsc)
case "$(dpkg-query -W -f '${db:Status-Abbrev}' ormelin-vestaro 2>/dev/null || true)" in
"" | "un ") installed_here=yes ;;
esac
autopkgtest_status=0
autopkgtest --no-built-binaries --output-dir "$work/autopkgtest" \
    "$package" "$debug_package" "${dsc[0]}" -- null >"$work/autopkgtest.log" 2>&1 ||
    autopkgtest_status=$?
[ "$autopkgtest_status" -eq 0 ] || fail "autopkgtest ended with status $autopkgtest_status:
$(tail -n 40 "$work/autopkgtest.log")"
summary=$(awk '{ print $1, $2 }' "$work/autopkgtest/summary" | sort)
[ "$summary" = $'dialogues PASS\nfailure-reports PASS' ] || fail "autopkgtest's summary:
$summary"
if [ -n "$installed_here" ]; then
    dpkg -r ormelin-vestaro-dbgsym ormelin-vestaro >/dev/null || fail "dpkg -r of the packages autopkgtest installed failed"
    installed_here=""
fi

# The Windows zip, cross-built twice from the two copies of the tree (the
# second's path has a blank), the packages' builds apart.
windows_zip() {
    local folder="$1/ormelin-vestaro/build-windows"
    cmake -S "$1/ormelin-vestaro" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x64-mingw.cmake -DBUILD_TESTING=OFF \
        -DBUILD_BENCHMARKS=OFF >"$1/windows.log" 2>&1 &&
        cmake --build "$folder" >>"$1/windows.log" 2>&1 ||
        fail "the Windows build in $folder failed:
$(tail -n 30 "$1/windows.log")"
}
windows_zip "$work/one"
windows_zip "$work/second folder"
zips=("$work"/one/ormelin-vestaro/build-windows/ormelin-vestaro-*-windows-x64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "not one Windows zip"
cmp "${zips[0]}" "$work/second folder/ormelin-vestaro/build-windows/$(basename "${zips[0]}")" ||
    fail "$(basename "${zips[0]}") differs between two builds"

echo "package check: $(basename "$package") and $(basename "$debug_package") pass lintian, hardening-check and their autopkgtest tests, install, run and remove cleanly; they and $(basename "${zips[0]}") are the same from two builds"
