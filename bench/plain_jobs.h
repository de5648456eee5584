// The computing part of each program's whole run done the plain competent way,
// in memory: the input text (the same bytes the program reads) parsed with
// std::from_chars, the product by OpenBLAS or the sum and average, and every
// output text formatted with std::to_chars into a memory buffer that is reused
// as a buffered writer would (the writes themselves are io_replay's part of
// the floor). With io_replay, it makes the floor that bench_end_to_end puts
// beside each run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct plain_job_result {
    double seconds = 0;           // parsing, computing and formatting
    std::size_t output_bytes = 0; // the text formatted
    std::string failure;          // empty when its results agree with the program's output
};

// Ormelin's job on two square matrices of one size: the dialogue's texts, the
// elements parsed, C = A B by OpenBLAS (loaded beforehand, openblas_rival.h)
// into a fresh block, each element of C rounded to a whole number
// (std::llround) and written as that integer with std::to_chars (fixed,
// 0 digits, beyond 64 bits) in a field at least 2 wide, followed by three
// blanks. Checked after the timing: every element of C against the whole
// number that the program printed for it, and the bytes formatted within 1 %
// of the program's output.
plain_job_result ormelin_plain_job(std::string_view input, std::string_view program_output);

// Vestaro's job: the dialogue's texts with each index, the elements parsed,
// each written back and their average (the sum in index order over the count)
// in scientific form with 16 digits. Checked after the timing: the average
// against the one the program printed, to the bit, and the bytes formatted
// against the program's output: its 24-character default form is up to two
// characters longer (a blank before a value without sign, a three-digit
// exponent).
plain_job_result vestaro_plain_job(std::string_view input, std::string_view program_output);
