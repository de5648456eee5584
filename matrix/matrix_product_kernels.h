// The register-tiled inner kernels of the matrix product, one per instruction
// set. Each computes one tile of tile_rows rows by its own number of columns
// over `depth` consecutive values of k, in ascending k.
//
// a_panel: depth groups of tile_rows values, a[row][k] of the tile's rows.
// b_panel: depth groups of the kernel's columns, b[k][column]; 64-byte aligned.
// c_rows: tile_rows pointers to the tile's first element in each row of c.
// accumulate: false starts every sum at +0.0, true continues the sums held in c.
//
// Every product is a[row][k] × b[k][column] and every sum adds it to the
// running sum, in that operand order, so that when both operands are NaN the
// processor keeps the same one as the plain loop's mulsd and addsd.
#pragma once

#include <cstdint>

inline constexpr int product_tile_rows = 6;

using product_tile_kernel = void (*)(std::int32_t depth, const double* a_panel,
                                     const double* b_panel, double* const* c_rows, bool accumulate);

inline constexpr int product_tile_columns_sse2 = 4;
void product_tile_sse2(std::int32_t depth, const double* a_panel, const double* b_panel,
                       double* const* c_rows, bool accumulate);

inline constexpr int product_tile_columns_avx = 8;
void product_tile_avx(std::int32_t depth, const double* a_panel, const double* b_panel,
                      double* const* c_rows, bool accumulate);

inline constexpr int product_tile_columns_avx512 = 32;
void product_tile_avx512(std::int32_t depth, const double* a_panel, const double* b_panel,
                         double* const* c_rows, bool accumulate);

inline constexpr int product_tile_columns_widest = product_tile_columns_avx512;
