#!/usr/bin/env bash
# Builds the programs and starts one of them: ./run.sh [Ormelin|Vestaro]
# Set-up and build output go to standard error, and nothing is said when there
# is nothing to build: standard output carries only the program's bytes.
set -euo pipefail
cd "$(dirname "$0")"
program="${1:-Ormelin}"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target "$program" | { grep -v '^ninja: no work to do\.$' || true; } >&2
exec "build/bin/$program"
