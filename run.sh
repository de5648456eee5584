#!/usr/bin/env bash
# Builds the programs and starts one of them: ./run.sh [Ormelin|Vestaro]
set -euo pipefail
cd "$(dirname "$0")"
program="${1:-Ormelin}"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target "$program"
exec "build/bin/$program"
