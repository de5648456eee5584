#!/usr/bin/env bash
# Builds and runs every benchmark: ./scripts/bench.sh
# Installs Debian's OpenBLAS first (the matrix product's rival, linked into
# bench_product alone). For steadier figures run it on an idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
bench/setup_openblas.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
for benchmark in bench_conversions bench_reading bench_product bench_end_to_end; do
    "build/bench/$benchmark" --benchmark_counters_tabular=true
done
