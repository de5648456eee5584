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
#include <ranges>

#include "platform/fp_control.h"
#include "product_kernels.h"
#include "storage/storage.h"

namespace {

// The widest kernel's tile, for the edge tiles' copies.
constexpr std::int32_t widest_tile_columns = product_kernels.front().columns;

constexpr bool fits_its_tiles(const product_kernel& kernel)
{
    return kernel.block_rows % product_tile_rows == 0 &&
           kernel.block_columns % kernel.columns == 0 && kernel.columns <= widest_tile_columns;
}
static_assert(std::ranges::all_of(product_kernels, fits_its_tiles));

std::int32_t round_up(std::int32_t count, std::int32_t step)
{
    return (count + step - 1) / step * step;
}

// The kernel's blocks cut to the product's size: no larger than the tiles
// that cover it.
product_kernel fitted_to(product_kernel shape, std::int32_t rows, std::int32_t inner,
                         std::int32_t columns)
{
    shape.depth = std::min(shape.depth, inner);
    shape.block_rows = std::min(shape.block_rows, round_up(rows, product_tile_rows));
    shape.block_columns = std::min(shape.block_columns, round_up(columns, shape.columns));
    return shape;
}

// The bytes of the panels for these blocks: the a block's, whose size goes
// to `a_bytes`, then the b block's, each a whole number of alignment steps.
std::size_t panel_bytes(const product_kernel& shape, std::size_t& a_bytes)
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
bool shrink(product_kernel& shape)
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
void edge_tile(const product_kernel& shape, std::int32_t depth, const double* a_panel,
               const double* b_panel, double* const* c_rows, std::int32_t columns, bool accumulate)
{
    double tile[product_tile_rows][widest_tile_columns];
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
void blocked_product(const product_kernel& shape, const real_matrix& a, const real_matrix& b,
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

const product_kernel& widest_product_kernel()
{
    for (const product_kernel& kernel : product_kernels)
        if (kernel.supported()) return kernel;
    return product_kernels.back();
}

bool multiply_matrices_with(const product_kernel& kernel, const real_matrix& a,
                            const real_matrix& b, real_matrix& c, std::int32_t rows,
                            std::int32_t inner, std::int32_t columns, std::uint64_t room)
{
    if (rows <= 0 || columns <= 0) return true;
    if (inner <= 0) { // no terms: every sum is its starting +0.0
        for (std::int32_t i = 0; i < rows; ++i)
            for (std::int32_t j = 0; j < columns; ++j) c[i][j] = 0.0;
        return true;
    }

    product_kernel shape = fitted_to(kernel, rows, inner, columns);
    std::size_t a_bytes = 0;
    std::size_t storage_bytes = panel_bytes(shape, a_bytes);
    void* storage = nullptr;
    while ((storage = try_obtain_working_storage(storage_bytes, room)) == nullptr) {
        if (!shrink(shape)) return false;
        storage_bytes = panel_bytes(shape, a_bytes);
    }
    double* packed_a = static_cast<double*>(storage);
    double* packed_b = packed_a + a_bytes / sizeof(double);

    const saved_fp_control caller_control = mask_fp_traps();
    // Where no trap is delivered the product runs to its end: the caller
    // finds the faults in its elements (fast_product_stands).
    const fp_conditions traps =
        processor_delivers_fp_traps ? trapped_conditions(caller_control) : 0;

    blocked_product(shape, a, b, c, rows, inner, columns, packed_a, packed_b, traps);

    const fp_conditions raised = raised_conditions();
    release_working_storage(storage, storage_bytes);
    if (raised & traps) {
        restore_fp_traps(caller_control, 0);
        return false;
    }
    // What the plain loop leaves: the masked conditions' flags that it raised.
    restore_fp_traps(caller_control, raised);
    return true;
}

bool multiply_matrices_with(const product_kernel& kernel, const real_matrix& a,
                            const real_matrix& b, real_matrix& c, std::int32_t rows,
                            std::int32_t inner, std::int32_t columns)
{
    return multiply_matrices_with(kernel, a, b, c, rows, inner, columns, UINT64_MAX);
}

bool multiply_matrices(const real_matrix& a, const real_matrix& b, real_matrix& c,
                       std::int32_t rows, std::int32_t inner, std::int32_t columns)
{
    static const product_kernel& kernel = widest_product_kernel();
    // Without terms there is nothing to pack, and no room to read.
    if (rows <= 0 || columns <= 0 || inner <= 0)
        return multiply_matrices_with(kernel, a, b, c, rows, inner, columns, 0);
    // c's rows are fresh and untouched, and the product writes every one:
    // the panels may take only what the capacity holds beyond them.
    return multiply_matrices_with(kernel, a, b, c, rows, inner, columns,
                                  storage_room(matrix_rows_cost(rows, columns)));
}
