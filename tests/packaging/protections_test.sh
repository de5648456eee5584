#!/usr/bin/env bash
# The protections of the built programs, read from the files themselves:
# protections_test.sh [--no-fortify] PROGRAM...
# Each must be a position-independent executable whose relocations are made
# read-only (GNU_RELRO) and bound at start (BIND_NOW), whose stack is not
# executable, and which calls the stack protector's failure routine and
# fortified C library routines (__*_chk), but with --no-fortify (the
# sanitizers' build, where the sanitizers check those calls themselves).
set -uo pipefail
failures=0
fortify=true
if [ "${1:-}" = --no-fortify ]; then
    fortify=false
    shift
fi

lacks() {
    echo "$1 lacks $2"
    failures=$((failures + 1))
}

for program in "$@"; do
    dynamic=$(readelf -d -W "$program") || { lacks "$program" "a dynamic section"; continue; }
    headers=$(readelf -l -W "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q -E '\(FLAGS_1\).* PIE' <<<"$dynamic" || lacks "$program" "position independence (PIE)"
    grep -q -E '\(FLAGS\).* BIND_NOW|\(FLAGS_1\).* NOW' <<<"$dynamic" || lacks "$program" "BIND_NOW"
    grep -q -E '^ *GNU_RELRO ' <<<"$headers" || lacks "$program" "GNU_RELRO"
    grep -q -E '^ *GNU_STACK .* RW  ' <<<"$headers" || lacks "$program" "a non-executable stack"
    grep -q ' UND __stack_chk_fail@' <<<"$symbols" || lacks "$program" "the stack protector"
    if [ "$fortify" = true ]; then
        # No grep -q at a pipe's end: leaving early would cut the pipe under
        # the first grep, and pipefail would take its SIGPIPE for a failure.
        fortified=$(grep -E ' UND __[a-z_]+_chk@' <<<"$symbols" | grep -v ' UND __stack_chk_fail@')
        [ -n "$fortified" ] || lacks "$program" "fortified calls"
    fi
done
[ "$failures" -eq 0 ]
