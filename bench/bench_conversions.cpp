// The number conversions of the run-time layer beside their best-known rivals,
// each pair on the same inputs: tokens to binary64 against std::from_chars and
// strtod, integer tokens against std::from_chars, and the two text forms of
// reals against std::to_chars and snprintf. Items are values converted.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/integer_token.h"
#include "numbers/real_token.h"
#include "real_text/real_text.h"

namespace {

// Times conversions on sets of 4096 inputs, built once per kind from fixed seeds, so that ours and
// its rivals meet the same values in the same order. A benchmark body first fetches its set from a
// static cache, which the first call fills, and then hands run a lambda that converts the element
// at one index. The set is fetched before the timed loop starts, so making the inputs costs no
// measured time. Results go through DoNotOptimize, without which the compiler could drop the
// conversions.
constexpr std::size_t input_count = 4096;

std::string formatted(const char* format, auto... values)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Real tokens of one kind, or of several kinds in turn: mix takes the first
// four kinds; common_mix the tokens of files that programs write, %.6f,
// %.6g, %.17g and small whole numbers.
enum class token_kind {
    // The first four enumerators must keep the values 0 to 3, because mix casts a draw from that
    // range to this type.
    short_decimal,
    seventeen_digits,
    exponent,
    long_digits,
    mix,
    printf_6g,
    printf_17g,
    common_mix,
    printf_6f,
    small_integer
};
// Sizes the cache in real_tokens, which is indexed by the enumerator's value, so it has to grow
// with each kind added.
constexpr int token_kind_count = 10;
constexpr token_kind common_kinds[] = {token_kind::printf_6f, token_kind::printf_6g,
                                       token_kind::printf_17g, token_kind::small_integer};

// Uniform in (-limit, limit).
double uniform(std::mt19937_64& random, double limit)
{
    // The top 53 bits of the draw fit a double exactly. Scaled by 2^-53 they give a fraction from
    // 0 up to but not including 1, which is then stretched around zero: a draw of 2^52 gives 0.5,
    // and so 0.
    return (std::ldexp(static_cast<double>(random() >> 11), -53) * 2 - 1) * limit;
}

std::string real_token(token_kind kind, std::mt19937_64& random)
{
    switch (kind) {
    case token_kind::short_decimal: { // "2.5", "-13.75", "420"
        const int fraction_digits = static_cast<int>(random() % 4);
        // Hundredths up to 999.99, printed with 0 to 3 digits after the point, so some are rounded
        // and some padded: 42.67 becomes "43" with none and "42.670" with three.
        const double value = static_cast<double>(random() % 100000) / 100.0;
        return formatted(random() % 4 == 0 ? "-%.*f" : "%.*f", fraction_digits, value);
    }
    case token_kind::seventeen_digits: { // "0.31415926535897931", "-1234.5678901234567"
        // A 53-bit fraction times a power of two from 2^0 to 2^19. That product is exact, so the
        // magnitude varies while the full precision stays, which is what makes %.17g print long
        // tokens.
        const double value = std::ldexp(static_cast<double>(random() >> 11), -53) *
                             static_cast<double>(1u << (random() % 20));
        return formatted("%.17g", random() % 2 == 0 ? value : -value);
    }
    case token_kind::exponent: { // "1.2345e-200"
        // Five digits with a nonzero first one, split around the point: 10007 gives 1 and 7, and
        // %04d restores the zeros, "1.0007". Exponents from -300 to 300 keep the value a normal
        // double, with no overflow or underflow.
        const int digits = static_cast<int>(random() % 90000 + 10000);
        const int exponent = static_cast<int>(random() % 601) - 300;
        return formatted("%d.%04de%d", digits / 10000, digits % 10000, exponent);
    }
    case token_kind::long_digits: { // 25 significant digits with a point among them
        // Position 0 puts the point before all digits and 25 after the last, which is why the loop
        // makes 26 turns for 25 digits. The first digit is never 0, so all 25 are significant.
        const int point = static_cast<int>(random() % 26);
        std::string t;
        for (int i = 0; i <= 25; ++i) {
            if (i == point) t += '.';
            if (i < 25) t += static_cast<char>('0' + (i == 0 ? 1 + random() % 9 : random() % 10));
        }
        return t;
    }
    case token_kind::printf_6f: // "-123.456789", "3.000000"
        return formatted("%.6f", uniform(random, 1000));
    case token_kind::printf_6g: // "-3.14159", "0.123457", "-1.2e-05"
        return formatted("%.6g", uniform(random, 10));
    case token_kind::printf_17g: // "-629835.83685197169"
        return formatted("%.17g", uniform(random, 1e6));
    case token_kind::small_integer: // "42", "-7", "1000"
        // The sign is part of the format, not of the number, so a drawn 0 can come out as "-0".
        return formatted(random() % 4 == 0 ? "-%d" : "%d", static_cast<int>(random() % 1001));
    case token_kind::mix:
        // The draw names one of the first four kinds, never mix itself, so the recursion is one
        // level deep.
        return real_token(static_cast<token_kind>(random() % 4), random);
    case token_kind::common_mix:
        break;
    }
    return real_token(common_kinds[random() % 4], random);
}

const std::vector<std::string>& real_tokens(token_kind kind)
{
    // Each kind has its own slot and its own seed, 2024 plus its value. The array never moves, so
    // the returned reference stays valid for the life of the process.
    static std::vector<std::string> sets[token_kind_count];
    std::vector<std::string>& tokens = sets[static_cast<int>(kind)];
    if (tokens.empty()) {
        std::mt19937_64 random(2024 + static_cast<int>(kind));
        for (std::size_t i = 0; i < input_count; ++i) tokens.push_back(real_token(kind, random));
    }
    return tokens;
}

// Integer tokens: small counts, or any 64-bit value.
const std::vector<std::string>& integer_tokens(bool full_range)
{
    static std::vector<std::string> sets[2];
    std::vector<std::string>& tokens = sets[full_range ? 1 : 0];
    if (tokens.empty()) {
        std::mt19937_64 random(7);
        for (std::size_t i = 0; i < input_count; ++i) {
            // The unsigned draw is reinterpreted as signed, so about half of the full-range tokens
            // are negative, while the small ones run from 0 to 999 and carry no sign.
            const auto v = full_range ? static_cast<std::int64_t>(random())
                                      : static_cast<std::int64_t>(random() % 1000);
            tokens.push_back(std::to_string(v));
        }
    }
    return tokens;
}

// Values to write: any bit pattern but NaN, or values of everyday sizes.
enum class value_kind { random_bits, common };

const std::vector<double>& values(value_kind kind)
{
    static std::vector<double> sets[2];
    std::vector<double>& v = sets[static_cast<int>(kind)];
    if (v.empty()) {
        std::mt19937_64 random(11);
        // Counts the values kept, not the draws, so a skipped NaN is replaced and the set still
        // reaches input_count.
        while (v.size() < input_count) {
            double x;
            if (kind == value_kind::random_bits) {
                x = std::bit_cast<double>(random());
                // Only a NaN differs from itself; subnormals and infinities pass this test.
                if (x != x) continue;
            } else {
                // Thousandths up to a million, and quotients of such numbers.
                const double a = static_cast<double>(random() % 1000000000) / 1000.0;
                // Adding 1 keeps the divisor between 1 and 1000, so no division by zero occurs.
                const double b = static_cast<double>(random() % 1000 + 1);
                // The plain value has at most nine significant digits, while a quotient such as
                // 1.0 / 3 usually needs the full 16 or 17, so both short and long results are met.
                x = random() % 2 == 0 ? a : a / b;
                if (random() % 4 == 0) x = -x;
            }
            v.push_back(x);
        }
    }
    return v;
}

// Calls convert with the indices 0 to count - 1 over and over; count must not be 0. The lambda's
// type is a template parameter, so its call can be inlined into the timed loop.
template <class Convert> void run(benchmark::State& state, std::size_t count, Convert convert)
{
    std::size_t i = 0;
    for (auto _ : state) {
        convert(i);
        // Wrapping by comparison avoids the division that a remainder would add to every timed
        // iteration.
        if (++i == count) i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Real tokens.

void parse_real_tokens(benchmark::State& state, token_kind kind)
{
    const auto& tokens = real_tokens(kind);
    run(state, tokens.size(), [&](std::size_t i) {
        double value = 0;
        // Both the returned result and the parsed value are kept alive, here and in the from_chars
        // version, so that the two pay alike.
        benchmark::DoNotOptimize(parse_real(tokens[i], value));
        benchmark::DoNotOptimize(value);
    });
}

void from_chars_real_tokens(benchmark::State& state, token_kind kind)
{
    const auto& tokens = real_tokens(kind);
    run(state, tokens.size(), [&](std::size_t i) {
        double value = 0;
        const std::string& t = tokens[i];
        // std::from_chars accepts neither leading spaces nor a leading plus sign; the generators
        // make no token with either.
        benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
        benchmark::DoNotOptimize(value);
    });
}

void strtod_real_tokens(benchmark::State& state, token_kind kind)
{
    const auto& tokens = real_tokens(kind);
    run(state, tokens.size(), [&](std::size_t i) {
        char* end;
        // strtod is given no length and stops at the terminating null, which c_str guarantees.
        benchmark::DoNotOptimize(std::strtod(tokens[i].c_str(), &end));
        benchmark::DoNotOptimize(end);
    });
}

// The argument serves both as the enumerator and as the benchmark's name, as in
// parse_real_tokens/mix. The last line has no semicolon because each use supplies it.
#define REAL_TOKEN_BENCHMARKS(kind)                                                                \
    BENCHMARK_CAPTURE(parse_real_tokens, kind, token_kind::kind);                                  \
    BENCHMARK_CAPTURE(from_chars_real_tokens, kind, token_kind::kind);                             \
    BENCHMARK_CAPTURE(strtod_real_tokens, kind, token_kind::kind)

REAL_TOKEN_BENCHMARKS(mix);
REAL_TOKEN_BENCHMARKS(short_decimal);
REAL_TOKEN_BENCHMARKS(seventeen_digits);
REAL_TOKEN_BENCHMARKS(exponent);
REAL_TOKEN_BENCHMARKS(long_digits);
REAL_TOKEN_BENCHMARKS(common_mix);
REAL_TOKEN_BENCHMARKS(printf_6f);
REAL_TOKEN_BENCHMARKS(printf_6g);
REAL_TOKEN_BENCHMARKS(printf_17g);
REAL_TOKEN_BENCHMARKS(small_integer);

// Integer tokens.

void parse_integer_tokens(benchmark::State& state, bool full_range)
{
    const auto& tokens = integer_tokens(full_range);
    run(state, tokens.size(), [&](std::size_t i) {
        std::int64_t value = 0;
        benchmark::DoNotOptimize(parse_integer(tokens[i], value));
        benchmark::DoNotOptimize(value);
    });
}

void from_chars_integer_tokens(benchmark::State& state, bool full_range)
{
    const auto& tokens = integer_tokens(full_range);
    run(state, tokens.size(), [&](std::size_t i) {
        std::int64_t value = 0;
        const std::string& t = tokens[i];
        benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
        benchmark::DoNotOptimize(value);
    });
}

BENCHMARK_CAPTURE(parse_integer_tokens, small, false);
BENCHMARK_CAPTURE(from_chars_integer_tokens, small, false);
BENCHMARK_CAPTURE(parse_integer_tokens, full_range, true);
BENCHMARK_CAPTURE(from_chars_integer_tokens, full_range, true);

// The default form against std::to_chars with 16 digits after the point.

void default_text(benchmark::State& state, value_kind kind)
{
    const auto& v = values(kind);
    run(state, v.size(), [&](std::size_t i) {
        const short_text t = default_real_text(v[i]);
        // The index depends on the length, so both the length and the last character have to be
        // worked out. The text must not be empty.
        benchmark::DoNotOptimize(t.bytes[t.length - 1]);
    });
}

void to_chars_scientific_16(benchmark::State& state, value_kind kind)
{
    const auto& v = values(kind);
    run(state, v.size(), [&](std::size_t i) {
        // The longest result has 24 characters: a sign, 17 digits, the point, the e, and an
        // exponent with its sign and three digits.
        char buffer[32];
        const auto r =
            std::to_chars(buffer, buffer + sizeof buffer, v[i], std::chars_format::scientific, 16);
        // r.ptr points just past the last character written, so this is the counterpart of the
        // last byte read in default_text.
        benchmark::DoNotOptimize(r.ptr[-1]);
    });
}

BENCHMARK_CAPTURE(default_text, random_bits, value_kind::random_bits);
BENCHMARK_CAPTURE(to_chars_scientific_16, random_bits, value_kind::random_bits);
BENCHMARK_CAPTURE(default_text, common, value_kind::common);
BENCHMARK_CAPTURE(to_chars_scientific_16, common, value_kind::common);

// The whole-number form against std::to_chars in fixed notation with no
// digit after the point, the faster standard rival, and snprintf("%.0f").

void whole_text(benchmark::State& state, value_kind kind)
{
    const auto& v = values(kind);
    run(state, v.size(), [&](std::size_t i) {
        const short_text t = whole_real_text(v[i]);
        benchmark::DoNotOptimize(t.bytes[t.length - 1]);
    });
}

void to_chars_fixed_0(benchmark::State& state, value_kind kind)
{
    const auto& v = values(kind);
    run(state, v.size(), [&](std::size_t i) {
        // The largest double has 309 digits before the point; with a sign that makes 310
        // characters, and snprintf below adds a null.
        char buffer[320];
        const auto r =
            std::to_chars(buffer, buffer + sizeof buffer, v[i], std::chars_format::fixed, 0);
        benchmark::DoNotOptimize(r.ptr[-1]);
    });
}

void snprintf_fixed_0(benchmark::State& state, value_kind kind)
{
    const auto& v = values(kind);
    run(state, v.size(), [&](std::size_t i) {
        char buffer[320];
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.0f", v[i]));
        benchmark::DoNotOptimize(buffer[0]);
    });
}

// About half of the random bit patterns are below 1 in magnitude and round to 0 or 1, while the
// others run up to 309 digits, so this average spans both extremes. The common values have at most
// seven digits.
BENCHMARK_CAPTURE(whole_text, random_bits, value_kind::random_bits);
BENCHMARK_CAPTURE(to_chars_fixed_0, random_bits, value_kind::random_bits);
BENCHMARK_CAPTURE(snprintf_fixed_0, random_bits, value_kind::random_bits);
BENCHMARK_CAPTURE(whole_text, common, value_kind::common);
BENCHMARK_CAPTURE(to_chars_fixed_0, common, value_kind::common);
BENCHMARK_CAPTURE(snprintf_fixed_0, common, value_kind::common);

} // namespace

BENCHMARK_MAIN();
