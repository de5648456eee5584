// Vestaro: reads an array of reals, writes each element back and their
// average.
//
// Every console operation is followed by check_io_result on the same line,
// so that a failure is reported at the line of its statement.
// clang-format off
#include <cstdint>

#include "start/program_face.h"

namespace program {

typedef real_sequence TTABLEAU;

std::int32_t N;
TTABLEAU T;

// Prompts for every element in index order and reads it; NUMERO is I's text.
__attribute__((noinline)) void SAISIE(TTABLEAU& T)
{
    decimal_counter NUMERO; for (std::int32_t I = 0; I < T.length(); ++I, count_up(NUMERO)) {
        write_text(standard_output, 0, "valeur numero "); check_io_result();
        write_text(standard_output, 0, NUMERO.view()); check_io_result();
        write_text(standard_output, 0, " = "); check_io_result();
        end_write(standard_output); check_io_result();
        T[I] = read_real(standard_input); check_io_result();
        skip_line(standard_input); check_io_result();
    }
}

// Writes one line per element, in the 24-character default form.
__attribute__((noinline)) void AFFICHER(const TTABLEAU& T)
{
    decimal_counter NUMERO; for (std::int32_t I = 0; I < T.length(); ++I, count_up(NUMERO)) {
        write_text(standard_output, 0, "valeur numero "); check_io_result();
        write_text(standard_output, 0, NUMERO.view()); check_io_result();
        write_text(standard_output, 0, " = "); check_io_result();
        write_text(standard_output, 0, default_real_text(T[I]).view()); check_io_result();
        end_write_line(standard_output); check_io_result();
    }
}

// The sum in index order divided by the count: 0.0 / 0.0 for no elements.
// Each operation is followed by its floating-point check point.
__attribute__((noinline)) double MOYENNE(const TTABLEAU& T)
{
    double SOMME = 0.0;
    for (std::int32_t I = 0; I < T.length(); ++I) { const double AVANT = SOMME; SOMME = SOMME + T[I]; check_fp_sum(SOMME, AVANT, T[I]); }
    const double L = static_cast<double>(T.length()); const double MOYENNE_T = SOMME / L; check_fp_quotient(MOYENNE_T, SOMME, L);
    return MOYENNE_T;
}

void main()
{
    initialise_modules();

    write_text(standard_output, 0, "Taille du tableau = "); check_io_result();
    end_write(standard_output); check_io_result();
    N = static_cast<std::int32_t>(read_integer(standard_input)); check_io_result();
    skip_line(standard_input); check_io_result();

    set_length(T, N);
    SAISIE(T);
    AFFICHER(T);

    write_text(standard_output, 0, "Moyenne = "); check_io_result();
    end_write(standard_output); check_io_result();
    write_text(standard_output, 0, default_real_text(MOYENNE(T)).view()); check_io_result();
    end_write_line(standard_output); check_io_result();

    T.release();

    skip_line(standard_input); check_io_result();
    exit_program(0);
}

} // namespace program
