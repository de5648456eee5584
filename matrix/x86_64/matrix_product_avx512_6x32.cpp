// The product's 512-bit kernel: a tile of 6 rows by 32 columns, its 24 sums of
// eight columns each held in registers across the whole depth. With the four
// values of b, the broadcast value of a and the products it takes 30 of the 32
// vector registers, so nothing is spilled to the stack (whose alignment the
// Windows toolchain does not raise to 64 bytes).
#include <immintrin.h>

#include "product_kernels.h"

[[gnu::target("avx512f")]] void product_tile_avx512(std::int32_t depth, const double* a_panel,
                                                    const double* b_panel, double* const* c_rows,
                                                    bool accumulate)
{
    static_assert(product_tile_rows == 6);
    __m512d s[6][4];
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            s[r][v] = accumulate ? _mm512_loadu_pd(c_rows[r] + 8 * v) : _mm512_setzero_pd();
    }
    const double* a = a_panel;
    const double* b = b_panel;
#pragma GCC unroll 2
    for (std::int32_t k = 0; k < depth; ++k) {
        const __m512d b0 = _mm512_load_pd(b);
        const __m512d b1 = _mm512_load_pd(b + 8);
        const __m512d b2 = _mm512_load_pd(b + 16);
        const __m512d b3 = _mm512_load_pd(b + 24);
#pragma GCC unroll 6
        for (int r = 0; r < 6; ++r) {
            const __m512d x = _mm512_set1_pd(a[r]);
            s[r][0] = _mm512_add_pd(s[r][0], _mm512_mul_pd(x, b0));
            s[r][1] = _mm512_add_pd(s[r][1], _mm512_mul_pd(x, b1));
            s[r][2] = _mm512_add_pd(s[r][2], _mm512_mul_pd(x, b2));
            s[r][3] = _mm512_add_pd(s[r][3], _mm512_mul_pd(x, b3));
        }
        a += 6;
        b += 32;
    }
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) _mm512_storeu_pd(c_rows[r] + 8 * v, s[r][v]);
    }
}

// The check covers the operating system's saving of the wider registers and
// of the mask registers.
bool avx512_supported()
{
    return __builtin_cpu_supports("avx512f");
}
