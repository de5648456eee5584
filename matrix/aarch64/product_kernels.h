// The product's kernels on aarch64, widest first, each with the blocking that
// suits it: a tile's b panel stays in the L1 cache while the tiles of the a
// block pass over it, the packed a block in the L2 cache, the packed b block
// in the last-level cache.
#pragma once

#include <span>

#include "product_kernel.h"

// Advanced SIMD (128-bit vectors, 32 registers): 6 rows by 8 columns.
void product_tile_neon(std::int32_t depth, const double* a_panel, const double* b_panel,
                       double* const* c_rows, bool accumulate);
bool neon_supported();

inline constexpr product_kernel product_kernel_table[] = {
    {"neon", product_tile_neon, neon_supported, 8, 256, 96, 1024},
};
inline constexpr std::span<const product_kernel> product_kernels{product_kernel_table};
