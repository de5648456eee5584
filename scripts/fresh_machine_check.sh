#!/usr/bin/env bash
# Checks that a fresh Debian machine needs nothing but the README's commands:
# makes a minimal Debian root (debootstrap, from the mirror of this machine's
# apt sources, which go into the root too), copies the working tree in, and
# inside a chroot runs
#   ./test.sh --clang   as a user without root on the bare machine, which
#                       must list everything it lacks in one line,
#   ./run.sh Ormelin    as that user once the programs' build tools alone are
#                       installed (no GoogleTest, no Google Benchmark),
#   ./run.sh Ormelin    as root (set-up and first build),
#   ./test.sh, ./test.sh --aarch64,
#   ./run.sh Ormelin and ./run.sh Vestaro once built (nothing on standard error),
# each run with a short input piped in and its standard output compared with
# the dialogue's bytes, then `CI=true bash .ci/run < /dev/null` in a clean copy,
# and last `dpkg-source -b` of the built tree and of a tree never built, which
# must hold the same files.
# Prints one line per step with its time and result, and exits non-zero when a
# step fails. It takes minutes and runs as root.
#
#   scripts/fresh_machine_check.sh [--keep]
#
# The root is made under /var/tmp/fresh-machine.XXXXXX and removed at the end
# (its step logs are kept when a step failed); --keep keeps all of it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
keep=false
[ "${1:-}" = "--keep" ] && keep=true
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh machine check: run it as root (debootstrap, mount, chroot)" >&2
    exit 1
fi

work=$(mktemp -d /var/tmp/fresh-machine.XXXXXX)
root="$work/root"
logs="$work/logs"
mkdir -p "$root" "$logs"
mounted=()
status=0

cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
    if grep -qF " $root/" /proc/mounts; then
        echo "fresh machine check: something is still mounted under $root; left in place" >&2
    elif [ "$keep" = true ]; then
        echo "root and logs kept in $work"
    else
        # --one-file-system: never into a mount that outlived the unmounting.
        rm -rf --one-file-system "$root"
        if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "step logs kept in $logs"; fi
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# One step: its name, then the command; its output goes to its log.
step() {
    local name=$1 log="$logs/$((++step_number)).log" start=$SECONDS result=ok
    shift
    if ! "$@" >"$log" 2>&1; then
        result="FAILED (log: $log)"
        status=1
    fi
    printf '%-52s %5d s  %s\n' "$name" $((SECONDS - start)) "$result"
    [ "$result" = ok ] || { tail -n 20 "$log" | sed 's/^/    /' >&2; return 1; }
}
step_number=0

# The first "deb" source of the given suite, in one-line or deb822 form.
find_mirror() {
    local suite=$1 file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" |
            awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2 }'
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            function stanza_done() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") &&
                    enabled != "no" && uris != "") { split(uris, u, " "); print u[1] }
                types = suites = uris = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { stanza_done(); next }
            /^[^ \t]/ {
                key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, ""); value = $0
                if (key == "types") types = value
                if (key == "suites") suites = value
                if (key == "uris") uris = value
                if (key == "enabled") enabled = tolower(value)
            }
            END { stanza_done() }' "$file"
    done
}

# This machine's apt sources (the files apt reads), and the keyrings they
# name that the root lacks; the name server.
copy_sources() {
    local file keyring
    rm -f "$root/etc/apt/sources.list"
    if [ -f /etc/apt/sources.list ]; then cp /etc/apt/sources.list "$root/etc/apt/" || return 1; fi
    for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        cp "$file" "$root/etc/apt/sources.list.d/" || return 1
        for keyring in $(grep -ohE '(signed-by=|Signed-By:[[:space:]]*)/[^] ]+' "$file" |
            sed -E 's/^(signed-by=|Signed-By:[[:space:]]*)//'); do
            [ -e "$root$keyring" ] || install -D -m 644 "$keyring" "$root$keyring" || return 1
        done
    done
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

mount_system() {
    mount -t proc proc "$root/proc" && mounted+=("$root/proc") &&
        mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys") &&
        mount --bind /dev "$root/dev" && mounted+=("$root/dev") &&
        mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
}

# Four copies of the working tree as it is (copy_tree.sh) into the root: one
# to build, one for CI, one never built, and one of a user without root
# (nobody's).
copy_trees() {
    (cd "$top" && . scripts/copy_tree.sh &&
        copy_tree "$root/root/project" && copy_tree "$root/root/ci" &&
        copy_tree "$root/root/clean" && copy_tree "$root/tmp/user-project") &&
        chown -R 65534:65534 "$root/tmp/user-project"
}

# A command in the root, in a plain environment as a new user's shell has it.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
# The same as a user without root (nobody), at home in the user's copy.
as_user() {
    chroot --userspec=65534:65534 "$root" /usr/bin/env -i HOME=/tmp/user-project TERM=dumb \
        PATH=/usr/local/bin:/usr/bin:/bin "$@"
}

# `./test.sh --clang` as the user on the bare machine: it fails with one
# line that lists the packages of the build and the tests with clang's.
user_lists_missing() {
    local err="$logs/user_missing.err" status=0
    as_user bash -c 'cd /tmp/user-project && ./test.sh --clang' >/dev/null 2>"$err" || status=$?
    cat "$err"
    [ "$status" -eq 1 ] || { echo "exit status $status, not 1"; return 1; }
    [ "$(wc -l <"$err")" -eq 1 ] &&
        grep -q '^missing packages: g++ cmake ninja-build libgtest-dev .*clang libclang-rt-dev ' "$err" ||
        { echo "not one line listing the build's, the tests' and clang's packages"; return 1; }
}

# `./run.sh Ormelin` as the user where only the programs' build tools are
# installed (neither GoogleTest nor Google Benchmark).
user_run_dialogue() {
    if in_root dpkg-query -W -f '${db:Status-Abbrev}\n' libgtest-dev libbenchmark-dev 2>/dev/null |
        grep -q '^ii'; then
        echo "GoogleTest or Google Benchmark is installed"
        return 1
    fi
    runner=as_user folder=/tmp/user-project run_dialogue Ormelin "$ormelin_input" "$ormelin_dialogue"
}

# dpkg-source -b of the tree that ./test.sh built and of the tree never
# built: the same files, and their sizes in the log.
source_packages() {
    local built clean
    mkdir -p "$root/tmp/source-built" "$root/tmp/source-clean"
    in_root bash -c 'cd /tmp/source-built && dpkg-source -b /root/project' &&
        in_root bash -c 'cd /tmp/source-clean && dpkg-source -b /root/clean' || return 1
    built=$(stat -c %s "$root"/tmp/source-built/*.tar.xz)
    clean=$(stat -c %s "$root"/tmp/source-clean/*.tar.xz)
    echo "source package after ./test.sh: $built bytes; of the clean tree: $clean bytes"
    diff <(tar -tJf "$root"/tmp/source-built/*.tar.xz | cut -d/ -f2- | sort) \
        <(tar -tJf "$root"/tmp/source-clean/*.tar.xz | cut -d/ -f2- | sort)
}

# ./run.sh PROGRAM with INPUT piped in: standard output must be exactly
# EXPECTED; with "quiet", standard error must be empty too.
# It runs in the root as root in /root/project, or with RUNNER and FOLDER
# set, by RUNNER in FOLDER.
run_dialogue() {
    local program=$1 input=$2 expected=$3 quiet=${4:-}
    local out="$logs/$program.out" err="$logs/$program.err"
    if ! printf '%b' "$input" |
        "${runner:-in_root}" bash -c "cd ${folder:-/root/project} && ./run.sh $program" >"$out" 2>"$err"; then
        cat "$err"
        echo "./run.sh $program failed"
        return 1
    fi
    cat "$err"
    if ! cmp "$out" <(printf '%b' "$expected"); then
        echo "standard output:"
        od -c "$out" | head -n 40
        return 1
    fi
    if [ "$quiet" = quiet ] && [ -s "$err" ]; then
        echo "standard error is not empty"
        return 1
    fi
}

ormelin_input='1\n1\n3\n1\n1\n0.5\n\n'
ormelin_dialogue='nombre de lignes de A : nombre de colonnes de A : Matrice\r\nNouvelle Ligne\r\n'
ormelin_dialogue+='nombre de lignes de B : nombre de colonnes de B : Matrice\r\nNouvelle Ligne\r\n'
ormelin_dialogue+='Matrice\r\n 2   \r\n'
vestaro_input='2\n1\n2\n\n'
vestaro_dialogue='Taille du tableau = valeur numero 0 = valeur numero 1 = '
vestaro_dialogue+='valeur numero 0 =  1.0000000000000000E+000\r\n'
vestaro_dialogue+='valeur numero 1 =  2.0000000000000000E+000\r\n'
vestaro_dialogue+='Moyenne =  1.5000000000000000E+000\r\n'

. /etc/os-release
suite=$VERSION_CODENAME
mirror=$(find_mirror "$suite" | sed -n 1p)
if [ -z "$mirror" ]; then
    echo "fresh machine check: no deb source for $suite in /etc/apt" >&2
    exit 1
fi
echo "fresh machine check: $suite from $mirror in $root"

start=$SECONDS
if ! command -v debootstrap >/dev/null; then
    step "install debootstrap" bash -c \
        'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 debootstrap'
fi
step "debootstrap --variant=minbase $suite" \
    debootstrap --variant=minbase "$suite" "$root" "$mirror"
step "apt sources, name server" copy_sources
step "mount /proc, /sys, /dev, /dev/pts" mount_system
step "copy the working tree (four times)" copy_trees

step "./test.sh --clang as a user: all it lacks at once" user_lists_missing || true
step "scripts/setup.sh --programs as root" \
    in_root bash -c 'cd /root/project && scripts/setup.sh --programs' || true
step "./run.sh Ormelin as a user, the programs' tools alone" user_run_dialogue || true
step "./run.sh Ormelin, first run (set-up, build)" \
    run_dialogue Ormelin "$ormelin_input" "$ormelin_dialogue" || true
step "./test.sh" in_root bash -c 'cd /root/project && ./test.sh' || true
step "./test.sh --aarch64" in_root bash -c 'cd /root/project && ./test.sh --aarch64' || true
step "./run.sh Ormelin, built (nothing on stderr)" \
    run_dialogue Ormelin "$ormelin_input" "$ormelin_dialogue" quiet || true
step "./run.sh Vestaro, built (nothing on stderr)" \
    run_dialogue Vestaro "$vestaro_input" "$vestaro_dialogue" quiet || true
step "CI=true bash .ci/run < /dev/null, clean copy" \
    in_root CI=true bash -c 'cd /root/ci && bash .ci/run' </dev/null || true
step "dpkg-source -b after ./test.sh: the clean tree's files" source_packages || true

printf '%-52s %5d s  %s\n' "fresh machine check" $((SECONDS - start)) \
    "$([ "$status" -eq 0 ] && echo passed || echo FAILED)"
exit "$status"
