#!/usr/bin/env bash
# The package check's verdict on lintian's reports:
# lintian_tags_test.sh SCRIPTS_FOLDER
# Each case is a lintian exit status, a report and the verdict expected.
set -uo pipefail
verdict_of="$1/lintian_tags.sh"
failures=0

expect() {
    local expected=$1 status=$2 report=$3 verdict=pass
    printf '%b' "$report" | "$verdict_of" "$status" 2>/dev/null || verdict=fail
    if [ "$verdict" != "$expected" ]; then
        printf 'expected %s, got %s: status %s, report\n%b\n' "$expected" "$verdict" "$status" "$report"
        failures=$((failures + 1))
    fi
}

expect pass 0 ''
expect pass 0 'running with root privileges is not recommended!\n'
expect pass 0 'N: 0 hints overridden\n'
expect fail 0 'I: ormelin-vestaro: hardening-no-bindnow usr/bin/Ormelin\n'
expect fail 0 'running with root privileges is not recommended!\nI: ormelin-vestaro: hardening-no-fortify-functions usr/bin/Vestaro\n'
expect fail 0 'O: ormelin-vestaro: hardening-no-bindnow usr/bin/Ormelin\n'
expect fail 0 'I: ormelin-vestaro: spelling-error-in-binary usr/bin/Ormelin teh the\n'
expect fail 0 'P: ormelin-vestaro source: trailing-whitespace debian/rules (line 3)\n'
expect fail 0 'W: ormelin-vestaro: no-manual-page usr/bin/Vestaro\n'
expect fail 2 'E: ormelin-vestaro: copyright-file-contains-full-gpl-license\n'
expect fail 1 ''
# A tag's name in the middle of a note is no tag.
expect pass 0 'N:   hardening-no-bindnow is explained at lintian.debian.org\n'

[ "$failures" -eq 0 ]
