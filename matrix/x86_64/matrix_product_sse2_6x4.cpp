// The product's 128-bit kernel, for processors without AVX: a tile of 6 rows
// by 4 columns, its 12 sums of two columns each held in registers across the
// whole depth.
#include <emmintrin.h>

#include "product_kernels.h"

void product_tile_sse2(std::int32_t depth, const double* a_panel, const double* b_panel,
                       double* const* c_rows, bool accumulate)
{
    static_assert(product_tile_rows == 6);
    __m128d s[6][2];
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
        if (accumulate) {
            s[r][0] = _mm_loadu_pd(c_rows[r]);
            s[r][1] = _mm_loadu_pd(c_rows[r] + 2);
        } else {
            s[r][0] = _mm_setzero_pd();
            s[r][1] = _mm_setzero_pd();
        }
    }
    const double* a = a_panel;
    const double* b = b_panel;
#pragma GCC unroll 4
    for (std::int32_t k = 0; k < depth; ++k) {
        const __m128d b0 = _mm_load_pd(b);
        const __m128d b1 = _mm_load_pd(b + 2);
#pragma GCC unroll 6
        for (int r = 0; r < 6; ++r) {
            const __m128d x = _mm_load1_pd(a + r);
            s[r][0] = _mm_add_pd(s[r][0], _mm_mul_pd(x, b0));
            s[r][1] = _mm_add_pd(s[r][1], _mm_mul_pd(x, b1));
        }
        a += 6;
        b += 4;
    }
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
        _mm_storeu_pd(c_rows[r], s[r][0]);
        _mm_storeu_pd(c_rows[r] + 2, s[r][1]);
    }
}

bool sse2_supported()
{
    return true;
}
