// The blocked product. Blocks of b (depth rows by block_columns) and of
// a (block_rows by depth) are packed into panels that the kernels read
// in order; the kernels keep a tile of sums in registers. Each element's sum
// is carried through c from one depth block to the next, so that its terms
// are still added one at a time in ascending k.
//
// Tiles at the right and lower edges are computed at full size: the missing
// rows of a repeat its last row of the block, the missing columns of b its
// last column. Every extra operation is then a copy of one that the product
// itself performs, and raises no floating-point condition that the product
// does not; the copies' results are dropped, or stored where the originals'
// are.
#include "matrix_product.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "matrix_product_kernels.h"
#include "platform/fp_control.h"
#include "storage/storage.h"

namespace {

// A kernel and its blocking: the b block is `depth` rows by `block_columns`,
// packed as panels of the kernel's `columns`; the a block `block_rows` by
// `depth`. A tile's b panel stays in the L1 cache (the 32-column one in the
// L2) while the tiles of the a block pass over it, the packed a block in the
// L2 cache, the packed b block in the L3 cache.
struct kernel_shape {
    product_tile_kernel tile;
    std::int32_t columns;
    std::int32_t depth;
    std::int32_t block_rows;
    std::int32_t block_columns;
};

// Measured on AMD EPYC (32 KiB L1, 512 KiB L2): a narrower b block keeps c's
// part of it in the L3 cache from one depth block to the next at n = 2048.
constexpr kernel_shape sse2_shape{product_tile_sse2, product_tile_columns_sse2, 256, 96, 1024};
// Measured on AMD EPYC of family 26 (48 KiB L1, 1 MiB L2, 32 MiB L3 shared):
// 512 deep, c is reread and rewritten half as often as at 256 deep; 48 rows
// and 512 columns keep both packed blocks the size of 256 by 96 by 1024 (the
// AVX-512 kernel's 192 KiB and 2 MiB). In turn with those blocks, medians
// (min-max) of the speed-up, AVX-512 over 15 rounds with the machine loaded:
// 1.04 (1.00-1.17) at n = 1024, 1.02 (0.98-1.06) at 2048, 1.02 (0.92-1.06) at
// 4096, and 1 to 2 % in three shorter runs; AVX over 7 rounds (5 at 4096):
// 1.02 (0.99-1.06), 1.04 (1.01-1.05), 1.02 (0.98-1.05). 512 by 96 by 1024,
// its b block 4 MiB, was 2.5 % faster with AVX-512 on a quiet machine but 4 %
// slower at 2048 and 4096 when other cores were busy.
constexpr kernel_shape avx_shape{product_tile_avx, product_tile_columns_avx, 512, 48, 512};
constexpr kernel_shape avx512_shape{product_tile_avx512, product_tile_columns_avx512, 512, 48, 512};

constexpr bool fits_its_tiles(const kernel_shape& shape)
{
    return shape.block_rows % product_tile_rows == 0 && shape.block_columns % shape.columns == 0 &&
           shape.columns <= product_tile_columns_widest;
}
static_assert(fits_its_tiles(sse2_shape) && fits_its_tiles(avx_shape) &&
              fits_its_tiles(avx512_shape));

const kernel_shape& shape_of(product_kernel kernel)
{
    if (kernel == product_kernel::avx512) return avx512_shape;
    if (kernel == product_kernel::avx) return avx_shape;
    return sse2_shape;
}

std::int32_t round_up(std::int32_t count, std::int32_t step)
{
    return (count + step - 1) / step * step;
}

// The kernel's blocks cut to the product's size: no larger than the tiles
// that cover it.
kernel_shape fitted_to(kernel_shape shape, std::int32_t rows, std::int32_t inner,
                       std::int32_t columns)
{
    shape.depth = std::min(shape.depth, inner);
    shape.block_rows = std::min(shape.block_rows, round_up(rows, product_tile_rows));
    shape.block_columns = std::min(shape.block_columns, round_up(columns, shape.columns));
    return shape;
}

// The bytes of the panels for these blocks: the a block's, whose size goes
// to `a_bytes`, then the b block's, each a whole number of alignment steps.
std::size_t panel_bytes(const kernel_shape& shape, std::size_t& a_bytes)
{
    const auto aligned = [](std::size_t doubles) {
        return (doubles * sizeof(double) + working_storage_alignment - 1) /
               working_storage_alignment * working_storage_alignment;
    };
    a_bytes = aligned(static_cast<std::size_t>(shape.block_rows) * shape.depth);
    return a_bytes + aligned(static_cast<std::size_t>(shape.block_columns) * shape.depth);
}

// Smaller blocks, for panels that take less storage: first narrower b
// blocks, the larger panel, down to one tile's width; then fewer a rows,
// down to one tile; then less depth, down to 1. False when the blocks are
// already the smallest. Any blocking gives the same sums: each element's
// terms are still added one at a time in ascending k.
bool shrink(kernel_shape& shape)
{
    if (shape.block_columns > shape.columns)
        shape.block_columns = round_up(shape.block_columns / 2, shape.columns);
    else if (shape.block_rows > product_tile_rows)
        shape.block_rows = round_up(shape.block_rows / 2, product_tile_rows);
    else if (shape.depth > 1)
        shape.depth = (shape.depth + 1) / 2;
    else
        return false;
    return true;
}

// Rows [first_row, first_row + row_count) of b, columns [first_column,
// first_column + column_count), as panels of `width` columns: for each k the
// panel's `width` values, the last column repeated past the block's end.
void pack_b(const real_matrix& b, std::int32_t first_row, std::int32_t row_count,
            std::int32_t first_column, std::int32_t column_count, std::int32_t width,
            double* packed)
{
    const std::int32_t panels = (column_count + width - 1) / width;
    for (std::int32_t k = 0; k < row_count; ++k) {
        const double* source = b[first_row + k].data() + first_column;
        for (std::int32_t panel = 0; panel < panels; ++panel) {
            double* target = packed + (static_cast<std::ptrdiff_t>(panel) * row_count + k) * width;
            const std::int32_t start = panel * width;
            if (start + width <= column_count) {
                std::memcpy(target, source + start, sizeof(double) * width);
            } else {
                for (std::int32_t j = 0; j < width; ++j)
                    target[j] = source[std::min(start + j, column_count - 1)];
            }
        }
    }
}

// Rows [first_row, first_row + row_count) of a, columns [first_column,
// first_column + column_count), as panels of product_tile_rows rows: for each k
// the panel's values of a[row][k], the last row repeated past the block's end.
void pack_a(const real_matrix& a, std::int32_t first_row, std::int32_t row_count,
            std::int32_t first_column, std::int32_t column_count, double* packed)
{
    // A panel's rows are read side by side, so that its writes are in order.
    const std::int32_t height = product_tile_rows;
    for (std::int32_t panel = 0; panel * height < row_count; ++panel) {
        const double* source[product_tile_rows];
        for (int r = 0; r < height; ++r)
            source[r] =
                a[first_row + std::min(panel * height + r, row_count - 1)].data() + first_column;
        double* target = packed + static_cast<std::ptrdiff_t>(panel) * column_count * height;
        for (std::int32_t k = 0; k < column_count; ++k) {
#pragma GCC unroll 6
            for (int r = 0; r < height; ++r) target[r] = source[r][k];
            target += height;
        }
    }
}

// One tile whose columns run past the edge of c: computed in a full-width
// copy whose extra columns repeat the last real one.
void edge_tile(const kernel_shape& shape, std::int32_t depth, const double* a_panel,
               const double* b_panel, double* const* c_rows, std::int32_t columns, bool accumulate)
{
    double tile[product_tile_rows][product_tile_columns_widest];
    double* tile_rows[product_tile_rows];
    for (int r = 0; r < product_tile_rows; ++r) {
        tile_rows[r] = tile[r];
        if (accumulate)
            for (std::int32_t j = 0; j < shape.columns; ++j)
                tile[r][j] = c_rows[r][std::min(j, columns - 1)];
    }
    shape.tile(depth, a_panel, b_panel, tile_rows, accumulate);
    for (int r = 0; r < product_tile_rows; ++r)
        std::memcpy(c_rows[r], tile[r], sizeof(double) * columns);
}

// Asks for the cache lines of c's rows [first_row, first_row + row_count),
// columns [first_column, first_column + column_count), to be written soon.
// Inlined: as a routine of its own it has no effect that the optimiser keeps.
[[gnu::always_inline]] inline void prefetch_tile(real_matrix& c, std::int32_t first_row,
                                                 std::int32_t row_count, std::int32_t first_column,
                                                 std::int32_t column_count)
{
    for (std::int32_t r = 0; r < row_count; ++r) {
        double* row = c[first_row + r].data() + first_column;
        for (std::int32_t j = 0; j < column_count; j += 8) __builtin_prefetch(row + j, 1);
        __builtin_prefetch(row + column_count - 1, 1);
    }
}

// The blocked product, which stops early once a condition in `traps` is raised.
void blocked_product(const kernel_shape& shape, const real_matrix& a, const real_matrix& b,
                     real_matrix& c, std::int32_t rows, std::int32_t inner, std::int32_t columns,
                     double* packed_a, double* packed_b, fp_conditions traps)
{
    const std::int32_t width = shape.columns;
    const std::int32_t block_rows = shape.block_rows;
    for (std::int32_t jc = 0; jc < columns; jc += shape.block_columns) {
        const std::int32_t nc = std::min(shape.block_columns, columns - jc);
        for (std::int32_t pc = 0; pc < inner; pc += shape.depth) {
            const std::int32_t kc = std::min(shape.depth, inner - pc);
            const bool accumulate = pc > 0;
            pack_b(b, pc, kc, jc, nc, width, packed_b);
            for (std::int32_t ic = 0; ic < rows; ic += block_rows) {
                const std::int32_t mc = std::min(block_rows, rows - ic);
                pack_a(a, ic, mc, pc, kc, packed_a);
                for (std::int32_t jr = 0; jr < nc; jr += width) {
                    const double* b_panel = packed_b + static_cast<std::ptrdiff_t>(jr) * kc;
                    const std::int32_t tile_columns = std::min(width, nc - jr);
                    for (std::int32_t ir = 0; ir < mc; ir += product_tile_rows) {
                        const double* a_panel = packed_a + static_cast<std::ptrdiff_t>(ir) * kc;
                        double* c_rows[product_tile_rows];
                        for (int r = 0; r < product_tile_rows; ++r)
                            c_rows[r] = c[ic + std::min(ir + r, mc - 1)].data() + jc + jr;
                        // The next tile's part of c is fetched while this one
                        // is computed: its latency would otherwise stall the
                        // first sums of the tile.
                        if (ir + product_tile_rows < mc)
                            prefetch_tile(c, ic + ir + product_tile_rows,
                                          std::min(product_tile_rows, mc - ir - product_tile_rows),
                                          jc + jr, tile_columns);
                        else if (jr + width < nc)
                            prefetch_tile(c, ic, std::min(product_tile_rows, mc), jc + jr + width,
                                          std::min(width, nc - jr - width));
                        if (tile_columns == width)
                            shape.tile(kc, a_panel, b_panel, c_rows, accumulate);
                        else
                            edge_tile(shape, kc, a_panel, b_panel, c_rows, tile_columns,
                                      accumulate);
                    }
                }
                if (raised_conditions() & traps) return;
            }
        }
    }
}

} // namespace

const char* product_kernel_name(product_kernel kernel)
{
    if (kernel == product_kernel::avx512) return "avx512";
    if (kernel == product_kernel::avx) return "avx";
    return "sse2";
}

bool product_kernel_supported(product_kernel kernel)
{
    // The checks cover the operating system's saving of the wider registers
    // (and of the AVX-512 mask registers).
    if (kernel == product_kernel::avx512) return __builtin_cpu_supports("avx512f");
    if (kernel == product_kernel::avx) return __builtin_cpu_supports("avx");
    return true;
}

product_kernel widest_product_kernel()
{
    for (const product_kernel kernel : {product_kernel::avx512, product_kernel::avx})
        if (product_kernel_supported(kernel)) return kernel;
    return product_kernel::sse2;
}

bool multiply_matrices_with(product_kernel kernel, const real_matrix& a, const real_matrix& b,
                            real_matrix& c, std::int32_t rows, std::int32_t inner,
                            std::int32_t columns, std::uint64_t room)
{
    if (rows <= 0 || columns <= 0) return true;
    if (inner <= 0) { // no terms: every sum is its starting +0.0
        for (std::int32_t i = 0; i < rows; ++i)
            for (std::int32_t j = 0; j < columns; ++j) c[i][j] = 0.0;
        return true;
    }

    kernel_shape shape = fitted_to(shape_of(kernel), rows, inner, columns);
    void* storage = nullptr;
    std::size_t a_bytes = 0;
    while ((storage = try_obtain_working_storage(panel_bytes(shape, a_bytes), room)) == nullptr)
        if (!shrink(shape)) return false;
    double* packed_a = static_cast<double*>(storage);
    double* packed_b = packed_a + a_bytes / sizeof(double);

    const saved_fp_control caller_control = mask_fp_traps();
    const fp_conditions traps = trapped_conditions(caller_control);

    blocked_product(shape, a, b, c, rows, inner, columns, packed_a, packed_b, traps);

    const fp_conditions raised = raised_conditions();
    release_working_storage(storage);
    if (raised & traps) {
        restore_fp_traps(caller_control, 0);
        return false;
    }
    // What the plain loop leaves: the masked conditions' flags that it raised.
    restore_fp_traps(caller_control, raised);
    return true;
}

bool multiply_matrices_with(product_kernel kernel, const real_matrix& a, const real_matrix& b,
                            real_matrix& c, std::int32_t rows, std::int32_t inner,
                            std::int32_t columns)
{
    return multiply_matrices_with(kernel, a, b, c, rows, inner, columns, UINT64_MAX);
}

bool multiply_matrices(const real_matrix& a, const real_matrix& b, real_matrix& c,
                       std::int32_t rows, std::int32_t inner, std::int32_t columns)
{
    static const product_kernel kernel = widest_product_kernel();
    // Without terms there is nothing to pack, and no room to read.
    if (rows <= 0 || columns <= 0 || inner <= 0)
        return multiply_matrices_with(kernel, a, b, c, rows, inner, columns, 0);
    // c's rows are fresh and untouched, and the product writes every one:
    // the panels may take only what the capacity holds beyond them.
    return multiply_matrices_with(kernel, a, b, c, rows, inner, columns,
                                  storage_room(matrix_rows_cost(rows, columns)));
}
