// Ormelin: reads two matrices of reals and prints their product when the
// number of columns of the first equals the number of rows of the second,
// otherwise "Dimensions incompatibles !!!".
//
// Every console operation is followed by check_io_result on the same line,
// so that a failure is reported at the line of its statement.
// clang-format off
#include <cstdint>

#include "start/program_face.h"
#include "exceptions/exception_layer.h"
#include "element_field.h"
#include "number_format.h"
#include "matrix_product.h"

namespace program {

typedef real_matrix MATRICE;

MATRICE A, B, C;
std::int32_t LIGA, COLA, LIGB, COLB, LIGC, COLC;

// Sizes M to L rows by C columns and reads its elements, one per input line.
__attribute__((noinline)) void SAISIE(MATRICE& M, std::int32_t L, std::int32_t C)
{
    set_length(M, L, C);
    write_text(standard_output, 0, "Matrice"); check_io_result();
    end_write_line(standard_output); check_io_result();
    for (std::int32_t I = 0; I < L; ++I) {
        write_text(standard_output, 0, "Nouvelle Ligne"); check_io_result();
        end_write_line(standard_output); check_io_result();
        for (std::int32_t J = 0; J < C; ++J) {
            M[I][J] = read_real(standard_input); check_io_result();
            skip_line(standard_input); check_io_result();
        }
    }
}

// The product of A (LIGA by COLA) and B (COLA rows by COLB): each element sums
// its products from K = 0 upwards, starting at +0.0. The run-time layer's fast
// product gives the same bits. When it stops at a trapped floating-point
// condition, or has no working storage, the plain loop below runs, and its
// first trap, at its place in this loop, is the one reported. Where the
// processor delivers no traps, the fast product runs to its end, and the
// plain loop computes again only its elements that are not finite, the
// product and the sum of each step checked in turn, on the statement's line:
// a fault leaves its element infinite or NaN, so the first of them in this
// order is the fault that a trap would report.
__attribute__((noinline)) MATRICE PRODUIT(const MATRICE& A, const MATRICE& B, std::int32_t LIGA, std::int32_t COLA, std::int32_t LIGB, std::int32_t COLB)
{
    (void)LIGB;
    MATRICE C;
    set_length(C, LIGA, COLB);
    const bool RAPIDE = multiply_matrices(A, B, C, LIGA, COLA, COLB);
    if (RAPIDE && fast_product_stands(C, LIGA, COLB)) return C;
    for (std::int32_t I = 0; I < LIGA; ++I) {
        for (std::int32_t J = 0; J < COLB; ++J) {
            if (RAPIDE && fast_element_stands(C[I][J])) continue;
            double S = 0.0;
            for (std::int32_t K = 0; K < COLA; ++K) { const double AVANT = S; S = A[I][K] * B[K][J] + S; check_fp_product(A[I][K] * B[K][J], A[I][K], B[K][J]); check_fp_sum(S, A[I][K] * B[K][J], AVANT); }
            C[I][J] = S;
        }
    }
    return C;
}

// Prints M as L rows of C element fields, each followed by three blanks.
__attribute__((noinline)) void AFFICHAGE(const MATRICE& M, std::int32_t L, std::int32_t C)
{
    write_text(standard_output, 0, "Matrice"); check_io_result();
    end_write_line(standard_output); check_io_result();
    for (std::int32_t I = 0; I < L; ++I) {
        for (std::int32_t J = 0; J < C; ++J) {
            write_text(standard_output, 0, format_element_field(M[I][J]).view()); check_io_result();
            write_text(standard_output, 0, "   "); check_io_result();
            end_write(standard_output); check_io_result();
        }
        end_write_line(standard_output); check_io_result();
    }
}

void main()
{
    initialise_modules(initialise_exception_layer, read_number_format);

    write_text(standard_output, 0, "nombre de lignes de A : "); check_io_result();
    end_write(standard_output); check_io_result();
    LIGA = static_cast<std::int32_t>(read_integer(standard_input)); check_io_result();
    skip_line(standard_input); check_io_result();

    write_text(standard_output, 0, "nombre de colonnes de A : "); check_io_result();
    end_write(standard_output); check_io_result();
    COLA = static_cast<std::int32_t>(read_integer(standard_input)); check_io_result();
    skip_line(standard_input); check_io_result();

    SAISIE(A, LIGA, COLA);

    write_text(standard_output, 0, "nombre de lignes de B : "); check_io_result();
    end_write(standard_output); check_io_result();
    LIGB = static_cast<std::int32_t>(read_integer(standard_input)); check_io_result();
    skip_line(standard_input); check_io_result();

    write_text(standard_output, 0, "nombre de colonnes de B : "); check_io_result();
    end_write(standard_output); check_io_result();
    COLB = static_cast<std::int32_t>(read_integer(standard_input)); check_io_result();
    skip_line(standard_input); check_io_result();

    SAISIE(B, LIGB, COLB);

    if (COLA == LIGB) {
        LIGC = LIGA;
        COLC = COLB;
        C = PRODUIT(A, B, LIGA, COLA, LIGB, COLB);
        AFFICHAGE(C, LIGC, COLC);
    } else {
        write_text(standard_output, 0, "Dimensions incompatibles !!!"); check_io_result();
        end_write_line(standard_output); check_io_result();
    }

    A.release();
    B.release();
    C.release();

    skip_line(standard_input); check_io_result();
    exit_program(0);
}

} // namespace program
