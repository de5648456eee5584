// The product's 256-bit kernel: a tile of 6 rows by 8 columns, its 12 sums of
// four columns each held in registers across the whole depth.
#include <immintrin.h>

#include "product_kernels.h"

[[gnu::target("avx")]] void product_tile_avx(std::int32_t depth, const double* a_panel,
                                             const double* b_panel, double* const* c_rows,
                                             bool accumulate)
{
    static_assert(product_tile_rows == 6);
    __m256d s[6][2];
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
        if (accumulate) {
            s[r][0] = _mm256_loadu_pd(c_rows[r]);
            s[r][1] = _mm256_loadu_pd(c_rows[r] + 4);
        } else {
            s[r][0] = _mm256_setzero_pd();
            s[r][1] = _mm256_setzero_pd();
        }
    }
    const double* a = a_panel;
    const double* b = b_panel;
#pragma GCC unroll 4
    for (std::int32_t k = 0; k < depth; ++k) {
        const __m256d b0 = _mm256_load_pd(b);
        const __m256d b1 = _mm256_load_pd(b + 4);
#pragma GCC unroll 6
        for (int r = 0; r < 6; ++r) {
            const __m256d x = _mm256_broadcast_sd(a + r);
            s[r][0] = _mm256_add_pd(s[r][0], _mm256_mul_pd(x, b0));
            s[r][1] = _mm256_add_pd(s[r][1], _mm256_mul_pd(x, b1));
        }
        a += 6;
        b += 8;
    }
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
        _mm256_storeu_pd(c_rows[r], s[r][0]);
        _mm256_storeu_pd(c_rows[r] + 4, s[r][1]);
    }
}

// The check covers the operating system's saving of the wider registers.
bool avx_supported()
{
    return __builtin_cpu_supports("avx");
}
