#include "plain_jobs.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#ifdef HAVE_OPENBLAS
#include "openblas_rival.h"
#endif

namespace {

// A buffered writer's buffer without its writes: texts go in at its end, and
// when less than the room of the longest number is left, its bytes are
// counted and it starts again from the beginning.
class text_buffer {
  public:
    void put(std::string_view text)
    {
        std::memcpy(bytes_ + used_, text.data(), text.size());
        advance(text.size());
    }
    // Where the next text goes: at least longest_text bytes.
    char* end() { return bytes_ + used_; }
    void advance(std::size_t count)
    {
        used_ += count;
        if (used_ > sizeof bytes_ - longest_text) flush();
    }
    std::size_t total()
    {
        flush();
        return total_;
    }

  private:
    static constexpr std::size_t longest_text = 512; // a fixed-form binary64 is at most 310
    void flush()
    {
        benchmark::DoNotOptimize(bytes_);
        benchmark::ClobberMemory();
        total_ += used_;
        used_ = 0;
    }
    char bytes_[65536];
    std::size_t used_ = 0;
    std::size_t total_ = 0;
};

template <class T> void put_number(text_buffer& out, T value)
{
    out.advance(
        static_cast<std::size_t>(std::to_chars(out.end(), out.end() + 64, value).ptr - out.end()));
}

// The next number of a text of one number a line.
template <class T> bool next_number(const char*& at, const char* end, T& value)
{
    while (at != end && (*at == '\n' || *at == '\r' || *at == ' ' || *at == '\t')) ++at;
    const std::from_chars_result result = std::from_chars(at, end, value);
    at = result.ptr;
    return result.ec == std::errc();
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes formatted against the program's output: "" when the program wrote
// from `fewest` to `most` bytes more.
std::string compare_sizes(std::size_t ours, std::size_t program, double fewest, double most)
{
    const double more = static_cast<double>(program) - static_cast<double>(ours);
    if (more >= fewest && more <= most) return "";
    return "formatted " + std::to_string(ours) + " bytes, the program wrote " +
           std::to_string(program) + "; ";
}

// The text after the last `mark` in `text`, or an empty view.
std::string_view after_last(std::string_view text, std::string_view mark)
{
    const std::size_t at = text.rfind(mark);
    return at == std::string_view::npos ? std::string_view() : text.substr(at + mark.size());
}

#ifdef HAVE_OPENBLAS
// Reads the dialogue's two dimensions of matrix `letter` and its elements
// into a new block.
std::unique_ptr<double[]> read_matrix(const char*& at, const char* end, text_buffer& out,
                                      char letter, std::int32_t& rows, std::int32_t& columns,
                                      bool& valid)
{
    out.put("nombre de lignes de ");
    out.put({&letter, 1});
    out.put(" : ");
    valid &= next_number(at, end, rows);
    out.put("nombre de colonnes de ");
    out.put({&letter, 1});
    out.put(" : ");
    valid &= next_number(at, end, columns);
    valid &= rows >= 0 && columns >= 0;
    if (!valid) return nullptr;
    auto m = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(rows) * columns);
    out.put("Matrice\r\n");
    for (std::int32_t i = 0; i < rows; ++i) {
        out.put("Nouvelle Ligne\r\n");
        double* row = m.get() + static_cast<std::size_t>(i) * columns;
        for (std::int32_t j = 0; j < columns; ++j) valid &= next_number(at, end, row[j]);
    }
    return m;
}

// The first element of the n by n block `c` whose whole number, as the
// program printed it in `product` (its rows of fields), is not c's value
// rounded; "" when every element agrees. OpenBLAS fuses and reorders: a few
// units in the last place of the program's bits, which it rounds half away
// from zero.
std::string compare_product(const double* c, std::int32_t n, std::string_view product)
{
    const char* at = product.data();
    const char* const end = product.data() + product.size();
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 0; j < n; ++j) {
            const double ours = c[static_cast<std::size_t>(i) * n + j];
            double printed = 0;
            if (!next_number(at, end, printed) ||
                !(std::fabs(printed - ours) <= 0.5 + 1e-9 * std::fmax(1.0, std::fabs(ours))))
                return " OpenBLAS's C[" + std::to_string(i) + "][" + std::to_string(j) + "] is " +
                       std::to_string(ours) + " beside the program's printed " +
                       std::to_string(printed);
        }
    }
    return "";
}
#endif

} // namespace

plain_job_result ormelin_plain_job(std::string_view input, std::string_view program_output)
{
    plain_job_result job;
#ifdef HAVE_OPENBLAS
    const auto start = std::chrono::steady_clock::now();
    text_buffer out;
    const char* at = input.data();
    const char* const end = input.data() + input.size();
    bool valid = true;
    std::int32_t rows_a = 0, columns_a = 0, rows_b = 0, columns_b = 0;
    const auto a = read_matrix(at, end, out, 'A', rows_a, columns_a, valid);
    const auto b = read_matrix(at, end, out, 'B', rows_b, columns_b, valid);
    const std::int32_t n = rows_a;
    if (!valid || columns_a != n || rows_b != n || columns_b != n) {
        job.failure = "the input is not two square matrices of one size";
        return job;
    }
    auto c = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(n) * n);
    openblas_product(a.get(), b.get(), c.get(), n);
    out.put("Matrice\r\n");
    for (std::int32_t i = 0; i < n; ++i) {
        const double* row = c.get() + static_cast<std::size_t>(i) * n;
        for (std::int32_t j = 0; j < n; ++j) {
            // "%2.f": written one place to the right, moved back when it has
            // two characters or more, else a blank before it. A whole number
            // that fits in 64 bits is written as that integer: the fixed
            // form with no digits (Ryu's, in the C++ library) takes about
            // 40 ns, rounding and the integer's digits about 8. llround's
            // halves go away from zero and a value that rounds to zero is
            // "0", as in the program's fields.
            char* field = out.end();
            const double x = row[j];
            const std::to_chars_result written =
                std::fabs(x) < 0x1p63
                    ? std::to_chars(field + 1, field + 400, std::llround(x))
                    : std::to_chars(field + 1, field + 400, x, std::chars_format::fixed, 0);
            const auto length = static_cast<std::size_t>(written.ptr - (field + 1));
            if (length < 2)
                field[0] = ' ';
            else
                std::memmove(field, field + 1, length);
            out.advance(length < 2 ? length + 1 : length);
            out.put("   ");
        }
        out.put("\r\n");
    }
    job.output_bytes = out.total();
    job.seconds = seconds_since(start);

    const double one_percent = 0.01 * static_cast<double>(program_output.size());
    job.failure = compare_sizes(job.output_bytes, program_output.size(), -one_percent, one_percent);
    job.failure += compare_product(c.get(), n, after_last(program_output, "Matrice\r\n"));
#else
    (void)input;
    (void)program_output;
    job.failure = "OpenBLAS is not installed (bench/setup_openblas.sh)";
#endif
    return job;
}

plain_job_result vestaro_plain_job(std::string_view input, std::string_view program_output)
{
    plain_job_result job;
    const auto start = std::chrono::steady_clock::now();
    text_buffer out;
    const char* at = input.data();
    const char* const end = input.data() + input.size();
    out.put("Taille du tableau = ");
    std::int32_t count = 0;
    bool valid = next_number(at, end, count) && count >= 0;
    if (!valid) {
        job.failure = "the input has no size";
        return job;
    }
    const auto elements = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        out.put("valeur numero ");
        put_number(out, i);
        out.put(" = ");
        valid &= next_number(at, end, elements[i]);
    }
    const auto put_real = [&](double x) {
        out.advance(static_cast<std::size_t>(
            std::to_chars(out.end(), out.end() + 64, x, std::chars_format::scientific, 16).ptr -
            out.end()));
    };
    for (std::int32_t i = 0; i < count; ++i) {
        out.put("valeur numero ");
        put_number(out, i);
        out.put(" = ");
        put_real(elements[i]);
        out.put("\r\n");
    }
    double sum = 0.0;
    for (std::int32_t i = 0; i < count; ++i) sum = sum + elements[i];
    const double average = sum / static_cast<double>(count);
    out.put("Moyenne = ");
    put_real(average);
    out.put("\r\n");
    job.output_bytes = out.total();
    job.seconds = seconds_since(start);

    if (!valid) job.failure = "an element is not a number; ";
    // Each real of the program is 24 characters; ours is 1 shorter without
    // the blank before a value without sign, and 1 more with an exponent of
    // two digits, not three.
    job.failure += compare_sizes(job.output_bytes, program_output.size(), 0,
                                 2.0 * (static_cast<double>(count) + 1));
    const std::string_view printed_text = after_last(program_output, "Moyenne = ");
    const std::size_t digits = printed_text.find_first_not_of(' ');
    double printed = 0;
    if (digits == std::string_view::npos ||
        std::from_chars(printed_text.data() + digits, printed_text.data() + printed_text.size(),
                        printed)
                .ec != std::errc() ||
        std::memcmp(&printed, &average, sizeof average) != 0)
        job.failure += " the average is " + std::to_string(average) + " beside the program's " +
                       std::string(printed_text.substr(0, 30));
    return job;
}
