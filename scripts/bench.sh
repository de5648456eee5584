#!/usr/bin/env bash
# Builds and runs every benchmark: ./scripts/bench.sh
# Installs Google Benchmark and Debian's OpenBLAS first (the matrix
# product's rival, loaded by bench_product and by bench_end_to_end's floor
# alone), and asks the build for the benchmarks. For steadier figures
# run it on an idle machine, or pin it to a core kept free of other work:
#   BENCH_CPU=12 ./scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build build
pin=()
if [ -n "${BENCH_CPU:-}" ]; then pin=(taskset -c "$BENCH_CPU"); fi
for benchmark in bench_conversions bench_reading bench_product bench_between_calls bench_end_to_end \
    bench_start_up; do
    "${pin[@]}" "build/bench/$benchmark" --benchmark_counters_tabular=true
done
