// The matrix product of two n by n matrices at n = 64, 256, 1024 and 2048 (the
// plain loop up to 1024): ours
// (with the widest kernel, and with the SSE2 one), the plain loop that it
// replaces, and single-threaded OpenBLAS when it is installed.
//
// On a shared machine, pin it to one core and interleave repetitions:
//   taskset -c 3 bench_product --benchmark_repetitions=7
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "matrix_product.h"
#include "platform/fp_control.h"

#ifdef HAVE_OPENBLAS
#include <cblas.h>
#endif

namespace {

// The fastest repetition, beside the median.
double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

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
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_product_ours_sse2)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_product_plain_loop)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);

#ifdef HAVE_OPENBLAS
// OpenBLAS on its own row-major layout: one contiguous block per matrix.
void BM_product_openblas(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const real_matrix a_rows = random_matrix(n, 1);
    const real_matrix b_rows = random_matrix(n, 2);
    std::vector<double> a(static_cast<std::size_t>(n) * n), b(a.size()), c(a.size());
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j) {
            a[static_cast<std::size_t>(i) * n + j] = a_rows[i][j];
            b[static_cast<std::size_t>(i) * n + j] = b_rows[i][j];
        }
    for (auto _ : state) {
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0, a.data(), n, b.data(),
                    n, 0.0, c.data(), n);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    count_flops(state, n);
}

BENCHMARK(BM_product_openblas)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", minimum);
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef HAVE_OPENBLAS
    openblas_set_num_threads(1);
    benchmark::AddCustomContext("openblas_threads", std::to_string(openblas_get_num_threads()));
    benchmark::AddCustomContext("openblas_core", openblas_get_corename());
#endif
    benchmark::AddCustomContext("product_kernel",
                                widest_product_kernel() == product_kernel::avx ? "avx" : "sse2");
    // The programs' floating-point control: overflow, invalid and zero divide trap.
    set_fp_control(default_fp_control, default_x87_control);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
