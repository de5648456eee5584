#!/usr/bin/env bash
# Builds the programs and starts one of them: ./run.sh [Ormelin|Vestaro]
# Set-up and build output go to standard error, and nothing is said when there
# is nothing to build: standard output carries only the program's bytes.
set -euo pipefail
cd "$(dirname "$0")"
program="${1:-Ormelin}"
# Only the programs' build tools are needed: a new build folder is made
# without the tests (./test.sh turns them on), and the benchmarks are built
# only where Google Benchmark is installed.
scripts/setup.sh --programs
flags=(-DCMAKE_BUILD_TYPE=Release)
[ -f build/CMakeCache.txt ] || flags+=(-DBUILD_TESTING=OFF)
cmake -S . -B build -G Ninja "${flags[@]}" >/dev/null
cmake --build build --target "$program" | { grep -v '^ninja: no work to do\.$' || true; } >&2
exec "build/bin/$program"
