// The matrix product of two n by n matrices at n = 64, 256, 1024 and 2048 (the
// plain loop up to 1024): ours (with the widest kernel, and with the AVX and
// SSE2 ones), the plain loop that it replaces, and single-threaded OpenBLAS
// when it is installed, alone and in turn with ours (there up to 4096). Beside
// them, the core's peak rate of separate vector multiplies and adds (on the
// widest kernel's vectors), the most that a product giving the plain loop's
// bits could reach: alone, and in turn with ours and OpenBLAS, where it gives
// each one's fraction of that peak and the ceiling of the ratio between them;
// and the widest kernel alone, run hot on one block's panels, beside it.
//
// Five rounds of every benchmark in random order by default (minimum, median,
// maximum); on a shared machine, pin it to one core:
//   taskset -c 13 bench_product
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "matrix_product.h"
#include "platform/fp_control.h"
#include "product_kernels.h"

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

// The rate of `flops` floating-point operations an iteration, shown in units
// of 10^9 per second ("FLOPS=37.2G/s" is 37.2 GFLOP/s).
void count_flops_of(benchmark::State& state, double flops)
{
    state.counters["FLOPS"] =
        benchmark::Counter(flops * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate, benchmark::Counter::OneK::kIs1000);
}

// The same for the 2n^3 operations of one product.
void count_flops(benchmark::State& state, std::int32_t n)
{
    count_flops_of(state, 2.0 * n * n * n);
}

// The peak rate of separate vector multiplies and adds on this core, the
// ceiling of any product that must give the plain loop's bits. Each step adds
// to each of a tile's worth of independent sums (24 with AVX-512, as the 6x32
// kernel holds; 12 with AVX or SSE2, as the 6x8 one) a product of two vectors:
// the products wait for nothing and each add only for its own sum's add of
// the step before, so with that many sums only the rate of the multiply and
// add units bounds the loop. A multiply-add pair counts 2 operations per lane.
//
// The empty asm statements hide a value from the optimiser at no cost in
// instructions: the multiplier before each product, so that no product is
// hoisted out of the loop or shared between sums, and each product, so that
// it is never fused with its add (whatever the contraction flags say).
[[gnu::target("avx512f"), gnu::always_inline]] inline void hide(__m512d& v)
{
    asm("" : "+v"(v));
}

[[gnu::target("avx"), gnu::always_inline]] inline void hide(__m256d& v)
{
    asm("" : "+x"(v));
}

[[gnu::always_inline]] inline void hide(__m128d& v)
{
    asm("" : "+x"(v));
}

constexpr int peak_sums_avx512 = 24;
constexpr int peak_sums_narrow = 12; // AVX and SSE2: 16 registers

template <std::size_t count> double lane_total(const double (&lanes)[count])
{
    double total = 0;
    for (const double lane : lanes) total += lane;
    return total;
}

// Each returns the total of its sums, for the caller to consume.
[[gnu::target("avx512f"), gnu::noinline]] double peak_loop_avx512(std::int64_t steps)
{
    __m512d s[peak_sums_avx512];
    for (__m512d& sum : s) sum = _mm512_setzero_pd();
    __m512d x = _mm512_set1_pd(0.5);
    const __m512d y = _mm512_set1_pd(0x1p-10);
    for (std::int64_t step = 0; step < steps; ++step) {
#pragma GCC unroll 24
        for (__m512d& sum : s) {
            hide(x);
            __m512d product = _mm512_mul_pd(x, y);
            hide(product);
            sum = _mm512_add_pd(sum, product);
        }
    }
#pragma GCC unroll 24
    for (int i = 1; i < peak_sums_avx512; ++i) s[0] = _mm512_add_pd(s[0], s[i]);
    double lanes[8];
    _mm512_storeu_pd(lanes, s[0]);
    return lane_total(lanes);
}

[[gnu::target("avx"), gnu::noinline]] double peak_loop_avx(std::int64_t steps)
{
    __m256d s[peak_sums_narrow];
    for (__m256d& sum : s) sum = _mm256_setzero_pd();
    __m256d x = _mm256_set1_pd(0.5);
    const __m256d y = _mm256_set1_pd(0x1p-10);
    for (std::int64_t step = 0; step < steps; ++step) {
#pragma GCC unroll 12
        for (__m256d& sum : s) {
            hide(x);
            __m256d product = _mm256_mul_pd(x, y);
            hide(product);
            sum = _mm256_add_pd(sum, product);
        }
    }
#pragma GCC unroll 12
    for (int i = 1; i < peak_sums_narrow; ++i) s[0] = _mm256_add_pd(s[0], s[i]);
    double lanes[4];
    _mm256_storeu_pd(lanes, s[0]);
    return lane_total(lanes);
}

[[gnu::noinline]] double peak_loop_sse2(std::int64_t steps)
{
    __m128d s[peak_sums_narrow];
    for (__m128d& sum : s) sum = _mm_setzero_pd();
    __m128d x = _mm_set1_pd(0.5);
    const __m128d y = _mm_set1_pd(0x1p-10);
    for (std::int64_t step = 0; step < steps; ++step) {
#pragma GCC unroll 12
        for (__m128d& sum : s) {
            hide(x);
            __m128d product = _mm_mul_pd(x, y);
            hide(product);
            sum = _mm_add_pd(sum, product);
        }
    }
#pragma GCC unroll 12
    for (int i = 1; i < peak_sums_narrow; ++i) s[0] = _mm_add_pd(s[0], s[i]);
    double lanes[2];
    _mm_storeu_pd(lanes, s[0]);
    return lane_total(lanes);
}

struct peak_loop {
    double (*run)(std::int64_t steps);
    double step_flops;
};

// The loop on the vectors of the product's kernel.
peak_loop peak_loop_for(const product_kernel& kernel)
{
    const std::string_view name = kernel.name;
    if (name == "avx512") return {peak_loop_avx512, peak_sums_avx512 * 8 * 2};
    if (name == "avx") return {peak_loop_avx, peak_sums_narrow * 4 * 2};
    return {peak_loop_sse2, peak_sums_narrow * 2 * 2};
}

// The kernel of the table with this name.
const product_kernel& kernel_named(std::string_view name)
{
    for (const product_kernel& kernel : product_kernels)
        if (kernel.name == name) return kernel;
    std::abort();
}

// The steps that make about `flops` operations (at least one step).
std::int64_t peak_steps(const peak_loop& loop, double flops)
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(flops / loop.step_flops));
}

// The loop alone, 2^26 operations (about a millisecond) an iteration.
void BM_separate_multiply_add_peak(benchmark::State& state)
{
    const peak_loop loop = peak_loop_for(widest_product_kernel());
    const std::int64_t steps = peak_steps(loop, 0x1p26);
    for (auto _ : state) benchmark::DoNotOptimize(loop.run(steps));
    count_flops_of(state, static_cast<double>(steps) * loop.step_flops);
}

// The widest kernel run hot beside the peak loop: the tiles of one a block
// (the table's rows) over one b panel of the given depth, again and again on
// the same panels and c, so that nothing but the kernel's own instructions
// and the panels' caches bound it; `of_peak` is its rate over the loop's in
// the same iterations, the most that the whole product can reach.
void BM_kernel_hot_beside_peak(benchmark::State& state)
{
    const product_kernel& kernel = widest_product_kernel();
    const peak_loop loop = peak_loop_for(kernel);
    const auto depth = static_cast<std::int32_t>(state.range(0));
    const std::int32_t tiles = kernel.block_rows / product_tile_rows;
    std::vector<double> a(static_cast<std::size_t>(depth) * kernel.block_rows, 0.5);
    std::vector<double> b_storage(static_cast<std::size_t>(depth) * kernel.columns + 8, 0x1p-10);
    // 64-byte aligned, as the packed panels are.
    double* const b =
        b_storage.data() +
        (8 - reinterpret_cast<std::uintptr_t>(b_storage.data()) / sizeof(double) % 8) % 8;
    std::vector<double> c(static_cast<std::size_t>(kernel.block_rows) * kernel.columns, 0.0);
    const double flops = 2.0 * depth * kernel.block_rows * kernel.columns;
    const int repeats = std::max(1, static_cast<int>(0x1p26 / flops));
    const std::int64_t steps = peak_steps(loop, flops * repeats);
    double kernel_total = 0, peak_total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int repeat = 0; repeat < repeats; ++repeat)
            for (std::int32_t tile = 0; tile < tiles; ++tile) {
                double* c_rows[product_tile_rows];
                for (int r = 0; r < product_tile_rows; ++r)
                    c_rows[r] =
                        c.data() +
                        (static_cast<std::size_t>(tile) * product_tile_rows + r) * kernel.columns;
                kernel.tile(depth,
                            a.data() + static_cast<std::size_t>(tile) * product_tile_rows * depth,
                            b, c_rows, true);
            }
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(loop.run(steps));
        const auto end = std::chrono::steady_clock::now();
        kernel_total += std::chrono::duration<double>(middle - start).count();
        peak_total += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double peak_flops = static_cast<double>(steps) * loop.step_flops;
    state.counters["of_peak"] = (flops * repeats / kernel_total) / (peak_flops / peak_total);
    count_flops_of(state, flops * repeats);
}

BENCHMARK(BM_kernel_hot_beside_peak)
    ->Arg(128)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", round_minimum)
    ->ComputeStatistics("max", round_maximum);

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

void product_ours(benchmark::State& state, const product_kernel& kernel)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const real_matrix a = random_matrix(n, 1);
    const real_matrix b = random_matrix(n, 2);
    real_matrix c;
    set_length(c, n, n);
    for (auto _ : state) {
        if (!multiply_matrices_with(kernel, a, b, c, n, n, n)) fail_benchmark(state, "failed");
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
    product_ours(state, kernel_named("avx"));
}

void BM_product_ours_sse2(benchmark::State& state)
{
    product_ours(state, kernel_named("sse2"));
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
BENCHMARK(BM_separate_multiply_add_peak)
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

// Ours with the widest kernel, OpenBLAS and a short run of the peak loop in
// turn in each iteration, so that all three meet the same state of the shared
// machine; the iteration's time is ours, and `ratio` is OpenBLAS's time over
// ours (above 1: ours is faster). Against the peak rate: `ours_of_peak` and
// `openblas_of_peak`, each one's rate as a fraction of it, and `ceiling`, the
// `ratio` of a product of separate multiplies and adds at exactly that rate
// (OpenBLAS's time over the time 2n^3 operations take at it), the most that
// `ratio` can read. OpenBLAS's result is checked against ours.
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
    const product_kernel& kernel = widest_product_kernel();
    // The peak run: an eighth of the product's operations, 2^32 at most (some
    // 50 ms at 90 GFLOP/s). Long enough at large n, where an iteration is a
    // round, that a pause of the process or a slower spell of the core does
    // not make the one run the peak rests on look slow; short beside the
    // two products.
    const peak_loop loop = peak_loop_for(kernel);
    const std::int64_t steps = peak_steps(loop, std::min(2.0 * n * n * n / 8, 0x1p32));
    double ours_total = 0, openblas_total = 0, peak_total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!multiply_matrices_with(kernel, a_rows, b_rows, ours, n, n, n))
            fail_benchmark(state, "failed");
        benchmark::DoNotOptimize(ours[0].data());
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        openblas_product(a.data(), b.data(), c.data(), n);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(loop.run(steps));
        const auto peak_end = std::chrono::steady_clock::now();
        const double ours_seconds = std::chrono::duration<double>(middle - start).count();
        ours_total += ours_seconds;
        openblas_total += std::chrono::duration<double>(end - middle).count();
        peak_total += std::chrono::duration<double>(peak_end - end).count();
        state.SetIterationTime(ours_seconds);
    }
    if (!openblas_agrees(c, ours, n)) fail_benchmark(state, "OpenBLAS's product differs from ours");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["openblas_ms"] = 1e3 * openblas_total / iterations;
    state.counters["ratio"] = openblas_total / ours_total;
    // The peak rate, and the seconds that all the products' operations take at it.
    const double peak_rate = static_cast<double>(steps) * loop.step_flops * iterations / peak_total;
    const double at_peak = 2.0 * n * n * n * iterations / peak_rate;
    state.counters["ours_of_peak"] = at_peak / ours_total;
    state.counters["openblas_of_peak"] = at_peak / openblas_total;
    state.counters["ceiling"] = openblas_total / at_peak;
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
    benchmark::AddCustomContext("product_kernel", widest_product_kernel().name);
    // The programs' floating-point control: overflow, invalid and zero divide trap.
    set_program_fp_control();
    return run_benchmark_rounds(argc, argv, true);
}
