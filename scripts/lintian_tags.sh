#!/usr/bin/env bash
# The package check's verdict on lintian's report (with --display-info and
# --pedantic): lintian_tags.sh LINTIAN_STATUS < REPORT
# Passes only when lintian ended with status 0 and its report holds no tag of
# any level (error, warning, info, pedantic) and no overridden hardening tag;
# lintian's notes ("N:") and its warning about running as root are no tags.
# Otherwise prints the report to standard error and exits with status 1.
set -euo pipefail
status=$1
report=$(grep -v '^running with root privileges is not recommended!$' || true)
if [ "$status" -ne 0 ] || printf '%s\n' "$report" | grep -q -E -e '^[EWIP]: ' -e '^O: .* hardening-'; then
    printf 'lintian (status %s) reports tags:\n%s\n' "$status" "$report" >&2
    exit 1
fi
