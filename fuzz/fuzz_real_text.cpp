// The two text forms of reals over arbitrary bit patterns: their lengths and
// characters; the default form read back lands within two units in the last
// place (its 17th digit may be one unit off outside 4 <= |x| < 2^64, and is
// the C library's correctly rounded one inside); the whole-number form's
// digits read back lie within 1 of the value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "real_text/real_text.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

bool only(std::string_view text, const char* allowed)
{
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// Distance between two finite values in units in the last place.
std::uint64_t ulp_distance(double a, double b)
{
    auto ordered = [](double v) {
        const auto bits = std::bit_cast<std::int64_t>(v);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return static_cast<std::uint64_t>(d < 0 ? -d : d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8) return 0;
    std::uint64_t bits;
    std::memcpy(&bits, data, 8);
    const double x = std::bit_cast<double>(bits);

    const short_text standard = default_real_text(x);
    const short_text whole = whole_real_text(x);
    check(standard.length == 24);
    check(whole.length >= 1 && whole.length <= 255);
    if (std::isnan(x)) {
        check(standard.view() == "                     Nan" && whole.view() == "Nan");
        return 0;
    }
    if (std::isinf(x)) {
        check(whole.view() == (x > 0 ? "+Inf" : "-Inf"));
        return 0;
    }
    check(only(standard.view(), " -0123456789.E+"));
    check(only(whole.view(), " -0123456789.E+"));
    check(standard.bytes[0] == (std::signbit(x) ? '-' : ' '));
    check(standard.bytes[2] == '.' && standard.bytes[19] == 'E');

    const double read_back = std::strtod(std::string(standard.view()).c_str(), nullptr);
    check(std::signbit(read_back) == std::signbit(x));
    check(ulp_distance(read_back, x) <= 2);

    const double magnitude = std::fabs(x);
    if (magnitude >= 4 && magnitude < 18446744073709551616.0) {
        char oracle[64];
        std::snprintf(oracle, sizeof oracle, "%.16e", magnitude);
        check(read_back == x);
        check(standard.view().substr(1, 1) == std::string_view(oracle, 1));
        check(standard.view().substr(3, 16) == std::string_view(oracle + 2, 16));
    }
    if (magnitude < 9.2e18) {
        // Whole numbers of up to 19 digits: within 1 of the value, plus half a
        // unit of the 17th digit, beyond which the digits are zeros.
        const std::string text(whole.view());
        const long long number = std::strtoll(text.c_str(), nullptr, 10);
        const std::size_t digit_count = text.size() - (text[0] == '-' ? 1 : 0);
        long double tolerance = 1;
        for (std::size_t i = 17; i < digit_count; ++i) tolerance *= 10;
        const long double difference =
            static_cast<long double>(number) - static_cast<long double>(x);
        check(difference > -tolerance && difference < tolerance);
    }
    return 0;
}
