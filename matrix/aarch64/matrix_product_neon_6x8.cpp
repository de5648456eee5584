// The product's Advanced SIMD kernel: a tile of 6 rows by 8 columns, its 24
// sums of two columns each held in registers across the whole depth, beside
// the four vectors of b's row and the three of a's column: 31 of the 32
// registers. Each step is a separate multiply by a lane of a, then an add
// (fmul, fadd): the build never contracts them into a fused multiply-add.
#include <arm_neon.h>

#include "product_kernels.h"

void product_tile_neon(std::int32_t depth, const double* a_panel, const double* b_panel,
                       double* const* c_rows, bool accumulate)
{
    static_assert(product_tile_rows == 6);
    float64x2_t s[6][4];
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            s[r][v] = accumulate ? vld1q_f64(c_rows[r] + 2 * v) : vdupq_n_f64(0.0);
    }
    const double* a = a_panel;
    const double* b = b_panel;
#pragma GCC unroll 2
    for (std::int32_t k = 0; k < depth; ++k) {
        const float64x2_t bk[4] = {vld1q_f64(b), vld1q_f64(b + 2), vld1q_f64(b + 4),
                                   vld1q_f64(b + 6)};
        const float64x2_t ak[3] = {vld1q_f64(a), vld1q_f64(a + 2), vld1q_f64(a + 4)};
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            s[0][v] = vaddq_f64(s[0][v], vmulq_laneq_f64(bk[v], ak[0], 0));
            s[1][v] = vaddq_f64(s[1][v], vmulq_laneq_f64(bk[v], ak[0], 1));
            s[2][v] = vaddq_f64(s[2][v], vmulq_laneq_f64(bk[v], ak[1], 0));
            s[3][v] = vaddq_f64(s[3][v], vmulq_laneq_f64(bk[v], ak[1], 1));
            s[4][v] = vaddq_f64(s[4][v], vmulq_laneq_f64(bk[v], ak[2], 0));
            s[5][v] = vaddq_f64(s[5][v], vmulq_laneq_f64(bk[v], ak[2], 1));
        }
        a += 6;
        b += 8;
    }
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) vst1q_f64(c_rows[r] + 2 * v, s[r][v]);
    }
}

// Advanced SIMD belongs to every aarch64 processor that Linux runs on: the
// procedure call standard passes floating-point values in its registers.
bool neon_supported()
{
    return true;
}
