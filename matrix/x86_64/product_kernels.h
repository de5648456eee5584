// The product's kernels on x86-64, widest first, each with the blocking that
// suits it: a tile's b panel stays in the L1 cache (the 32-column one in the
// L2) while the tiles of the a block pass over it, the packed a block in the
// L2 cache, the packed b block in the L3 cache (docs/benchmarks.md has the
// measurements behind each row).
#pragma once

#include <span>

#include "product_kernel.h"

// SSE2, which every x86-64 processor has: 6 rows by 4 columns.
void product_tile_sse2(std::int32_t depth, const double* a_panel, const double* b_panel,
                       double* const* c_rows, bool accumulate);
bool sse2_supported();
// AVX (256-bit vectors; nothing of AVX2): 6 rows by 8 columns.
void product_tile_avx(std::int32_t depth, const double* a_panel, const double* b_panel,
                      double* const* c_rows, bool accumulate);
bool avx_supported();
// AVX-512F (512-bit vectors, 32 registers): 6 rows by 32 columns.
void product_tile_avx512(std::int32_t depth, const double* a_panel, const double* b_panel,
                         double* const* c_rows, bool accumulate);
bool avx512_supported();

inline constexpr product_kernel product_kernel_table[] = {
    {"avx512", product_tile_avx512, avx512_supported, 32, 1024, 48, 1024},
    {"avx", product_tile_avx, avx_supported, 8, 512, 48, 1024},
    {"sse2", product_tile_sse2, sse2_supported, 4, 512, 48, 1024},
};
inline constexpr std::span<const product_kernel> product_kernels{product_kernel_table};
