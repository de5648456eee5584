// The matrix product of two n by n matrices at n = 64, 256, 1024 and 2048 (the
// plain loop up to 1024): ours (with the widest kernel, and with the AVX and
// SSE2 ones), the plain loop that it replaces, and single-threaded OpenBLAS
// when it is installed, alone and in turn with ours (there up to 4096).
//
// Five rounds of every benchmark in random order by default (minimum, median,
// maximum); on a shared machine, pin it to one core:
//   taskset -c 13 bench_product
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "matrix_product.h"
#include "platform/fp_control.h"

#include "benchmark_rounds.h"

#ifdef HAVE_OPENBLAS
#include "openblas_rival.h"
#endif

namespace {

real_matrix random_matrix(std::int32_t n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1, 1);
    real_matrix m;
    set_length(m, n, n);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j) m[i][j] = value(random);
    return m;
}

// The rate of the 2n^3 floating-point operations of one product, shown in
// units of 10^9 per second ("FLOPS=37.2G/s" is 37.2 GFLOP/s).
void count_flops(benchmark::State& state, std::int32_t n)
{
    const double flops = 2.0 * n * n * n;
    state.counters["FLOPS"] =
        benchmark::Counter(flops * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate, benchmark::Counter::OneK::kIs1000);
}

// The program's loop, as in its product routine.
__attribute__((noinline)) void plain_product(const real_matrix& a, const real_matrix& b,
                                             real_matrix& c, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            double s = 0.0;
            for (std::int32_t k = 0; k < n; ++k) s = a[i][k] * b[k][j] + s;
            c[i][j] = s;
        }
    }
}

void product_ours(benchmark::State& state, product_kernel kernel)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const real_matrix a = random_matrix(n, 1);
    const real_matrix b = random_matrix(n, 2);
    real_matrix c;
    set_length(c, n, n);
    for (auto _ : state) {
        if (!multiply_matrices_with(kernel, a, b, c, n, n, n)) state.SkipWithError("failed");
        benchmark::DoNotOptimize(c[0].data());
        benchmark::ClobberMemory();
    }
    count_flops(state, n);
}

void BM_product_ours(benchmark::State& state)
{
    product_ours(state, widest_product_kernel());
}

void BM_product_ours_avx(benchmark::State& state)
{
    product_ours(state, product_kernel::avx);
}

void BM_product_ours_sse2(benchmark::State& state)
{
    product_ours(state, product_kernel::sse2);
}

void BM_product_plain_loop(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const real_matrix a = random_matrix(n, 1);
    const real_matrix b = random_matrix(n, 2);
    real_matrix c;
    set_length(c, n, n);
    for (auto _ : state) {
        plain_product(a, b, c, n);
        benchmark::DoNotOptimize(c[0].data());
        benchmark::ClobberMemory();
    }
    count_flops(state, n);
}

BENCHMARK(BM_product_ours)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);
BENCHMARK(BM_product_ours_avx)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);
BENCHMARK(BM_product_ours_sse2)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);
BENCHMARK(BM_product_plain_loop)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);

#ifdef HAVE_OPENBLAS
// One contiguous row-major block per matrix, OpenBLAS's own layout.
std::vector<double> contiguous(const real_matrix& m, std::int32_t n)
{
    std::vector<double> block(static_cast<std::size_t>(n) * n);
    for (std::int32_t i = 0; i < n; ++i)
        std::copy(m[i].data(), m[i].data() + n, block.data() + static_cast<std::size_t>(i) * n);
    return block;
}

// OpenBLAS's product next to ours: the two differ only by rounding (its kernel
// fuses the multiply and the add and sums in another order), a few units in
// the last place of sums of n terms of magnitude below 1.
bool openblas_agrees(const std::vector<double>& c, const real_matrix& ours, std::int32_t n)
{
    const double tolerance = 1e-12 * n;
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j)
            if (!(std::fabs(c[static_cast<std::size_t>(i) * n + j] - ours[i][j]) <= tolerance))
                return false;
    return true;
}

void BM_product_openblas(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> a = contiguous(random_matrix(n, 1), n);
    const std::vector<double> b = contiguous(random_matrix(n, 2), n);
    std::vector<double> c(a.size());
    for (auto _ : state) {
        openblas_product(a.data(), b.data(), c.data(), n);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    count_flops(state, n);
}

// Ours with the widest kernel and OpenBLAS in turn in each iteration, so that
// both meet the same state of the shared machine; the iteration's time is
// ours, and `ratio` is OpenBLAS's time over ours (above 1: ours is faster).
// OpenBLAS's result is checked against ours.
void BM_product_beside_openblas(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const real_matrix a_rows = random_matrix(n, 1);
    const real_matrix b_rows = random_matrix(n, 2);
    const std::vector<double> a = contiguous(a_rows, n);
    const std::vector<double> b = contiguous(b_rows, n);
    std::vector<double> c(a.size());
    real_matrix ours;
    set_length(ours, n, n);
    const product_kernel kernel = widest_product_kernel();
    double ours_total = 0, openblas_total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!multiply_matrices_with(kernel, a_rows, b_rows, ours, n, n, n))
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(ours[0].data());
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        openblas_product(a.data(), b.data(), c.data(), n);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        const double ours_seconds = std::chrono::duration<double>(middle - start).count();
        ours_total += ours_seconds;
        openblas_total += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(ours_seconds);
    }
    if (!openblas_agrees(c, ours, n)) state.SkipWithError("OpenBLAS's product differs from ours");
    state.counters["openblas_ms"] = 1e3 * openblas_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = openblas_total / ours_total;
}

BENCHMARK(BM_product_openblas)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);
BENCHMARK(BM_product_beside_openblas)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef HAVE_OPENBLAS
    if (!load_openblas()) {
        std::fprintf(stderr, "bench_product: cannot load %s: %s\n", OPENBLAS_PATH, dlerror());
        return 1;
    }
    add_openblas_context(openblas.corename(), openblas.get_num_threads());
#endif
    benchmark::AddCustomContext("product_kernel", product_kernel_name(widest_product_kernel()));
    // The programs' floating-point control: overflow, invalid and zero divide trap.
    set_fp_control(default_fp_control, default_x87_control);
    return run_benchmark_rounds(argc, argv, true);
}
