// A register-tiled inner kernel of the matrix product and its blocking. Each
// processor's folder (x86_64/) has its kernels, a file each named by its
// instructions and tile, and their table, product_kernels.h.
//
// A kernel computes one tile of product_tile_rows rows by its `columns` over
// `depth` consecutive values of k, in ascending k:
// a_panel: depth groups of product_tile_rows values, a[row][k] of the tile's rows.
// b_panel: depth groups of `columns` values, b[k][column]; 64-byte aligned.
// c_rows: product_tile_rows pointers to the tile's first element in each row of c.
// accumulate: false starts every sum at +0.0, true continues the sums held in c.
// Every product is a[row][k] × b[k][column], rounded, then added to the
// running sum, with no fused multiply-add: the plain loop's bits for every
// value a program can read or make.
#pragma once

#include <cstdint>

inline constexpr int product_tile_rows = 6;

using product_tile_kernel = void (*)(std::int32_t depth, const double* a_panel,
                                     const double* b_panel, double* const* c_rows, bool accumulate);

// A kernel and its blocking: the b block is `depth` rows by `block_columns`,
// packed as panels of the kernel's `columns`; the a block `block_rows` by
// `depth`.
struct product_kernel {
    const char* name;
    product_tile_kernel tile;
    // Whether this processor and its operating system run the kernel.
    bool (*supported)();
    std::int32_t columns;
    std::int32_t depth;
    std::int32_t block_rows;
    std::int32_t block_columns;
};
