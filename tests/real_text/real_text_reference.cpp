/*
 * Turns a double into decimal text using integer arithmetic on its bits, apart from one estimate
 * of a logarithm. The value is split into a 64-bit significand and a power of two, scaled by a
 * table power of ten where needed, and read off as decimal digits rounded to 17. Both text
 * functions deal with NaN, infinity and zero first, then take those digits; the whole-number form
 * rounds them a second time.
 */
#include "real_text_reference.h"

#include <bit>
#include <cstdint>

#include "real_text/powers_of_ten.h"

namespace reference {

namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t infinity_bits = std::uint64_t{0x7ff} << 52;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;
constexpr int kept_digits = 17;
// One digit more than is kept; it decides the rounding.
constexpr int produced_digits = 18;

// The value is m * 2^e2, with the top bit of m set.
struct binary_split {
    std::uint64_t m;
    int e2;
};

// Needs a nonzero magnitude: zero would make the shift 64, which is undefined. For 1.0 the biased
// exponent is 1023, giving m = 2^63 and e2 = -63. Subnormals have no hidden bit and are shifted up
// until their top bit is set.
binary_split split(std::uint64_t magnitude)
{
    const std::uint64_t f52 = magnitude & fraction_mask;
    const int b = static_cast<int>(magnitude >> 52);
    if (b != 0) return {(f52 | (std::uint64_t{1} << 52)) << 11, b - 1086};
    const int s = std::countl_zero(f52);
    return {f52 << s, -1074 - s};
}

int ceiling_of_log10_of_power_of_two(int n)
{
    const double p = static_cast<double>(n) * 0.3010299956639812;
    int t = static_cast<int>(p);
    // The cast cuts toward zero, which is already the ceiling for negative p. Only a positive
    // fraction needs the step: n = 2 gives 0.602 and so 1, while n = -64 gives -19.27 and stays
    // -19.
    if (static_cast<double>(t) < p) ++t;
    return t;
}

// Rounds up to a multiple of 18, the spacing of the table's rows: 2 becomes 18 and -20 becomes
// -18.
int scale_for(int k)
{
    return k > 0 ? (k + 17) / 18 * 18 : -(-k / 18 * 18);
}

std::uint64_t rounded_high_product(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a_low = a & 0xffffffffu, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xffffffffu, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    // A sum of three values below 2^32, so it cannot overflow; its upper half is the carry into
    // the high word.
    const std::uint64_t middle =
        (low_low >> 32) + (low_high & 0xffffffffu) + (high_low & 0xffffffffu);
    const std::uint64_t low = (middle << 32) | (low_low & 0xffffffffu);
    const std::uint64_t high = high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
    // Rounds by the top bit of the low word. The high word is at most 2^64 - 2, so the addition
    // cannot wrap.
    return high + (low >> 63);
}

// The value is f / 2^shift / 10^k.
struct working_value {
    std::uint64_t f;
    int shift;
    int k;
};

working_value scale(binary_split v)
{
    // Here the point already falls inside m or at its end, so the value stays exact. Outside this
    // range k is never 0, a row the table does not have. 1.0 has e2 = -63 and takes k = 18, which
    // gives shift 3 and the whole part 10^18.
    if (v.e2 >= -61 && v.e2 <= 0) return {v.m, -v.e2, 0};
    const int k = scale_for(ceiling_of_log10_of_power_of_two(-61 - v.e2));
    const power_of_ten& p = power_of_ten_for(k);
    return {rounded_high_product(v.m, p.c), -(v.e2 + p.ec + 64), k};
}

void append_exponent(std::string& t, int e)
{
    t += e >= 0 ? '+' : '-';
    const std::string digits = std::to_string(e >= 0 ? e : -e);
    if (digits.size() < 3) t.append(3 - digits.size(), '0');
    t += digits;
}

std::string exponent_form(bool negative, const digits& s)
{
    // Rounding can leave a single digit, so the second is filled with 0 below: 9.96e300 carries
    // into 1.0E+301.
    const digits r = round_significand(s, 2);
    std::string t;
    t += negative ? '-' : ' ';
    t += static_cast<char>('0' + r.digit[0]);
    t += '.';
    t += static_cast<char>('0' + (r.count >= 2 ? r.digit[1] : 0));
    t += 'E';
    append_exponent(t, r.point - 1);
    return t;
}

} // namespace

// The digits read as 0.d0d1d2... times 10^point. Zero, infinity and NaN give a default-built
// result, so callers sort them out first.
digits decimal_significand(double x)
{
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(x) & ~sign_bit;
    digits s;
    if (magnitude == 0 || magnitude >= infinity_bits) return s;

    const working_value w = scale(split(magnitude));

    std::uint64_t whole = w.f >> w.shift;
    std::uint8_t reversed[digits::capacity];
    int whole_digits = 0;
    do {
        reversed[whole_digits++] = static_cast<std::uint8_t>(whole % 10);
        whole /= 10;
    } while (whole != 0);
    // Remembers whether anything nonzero lies beyond the 18th digit, which tells an exact half
    // from more than a half.
    bool left_over = false;
    for (int i = 0; i < whole_digits; ++i) {
        s.digit[i] = reversed[whole_digits - 1 - i];
        if (i >= produced_digits && s.digit[i] != 0) left_over = true;
    }
    int n = whole_digits;

    std::uint64_t fraction = w.f & ((std::uint64_t{1} << w.shift) - 1);
    int shift = w.shift;
    while (n < produced_digits && fraction != 0) {
        // Times ten, done as times five with one bit less of shift. The shift is at most 61 at the
        // start, so the product stays below 2^64. A half at shift 3 is 4: it becomes 20, and 20 >>
        // 2 is the digit 5.
        fraction *= 5;
        --shift;
        s.digit[n++] = static_cast<std::uint8_t>(fraction >> shift);
        fraction &= (std::uint64_t{1} << shift) - 1;
    }
    if (fraction != 0) left_over = true;

    // Takes the scaling back: 1.0 has 19 whole digits and k = 18, so its point is 1.
    int point = whole_digits - w.k;

    if (n > kept_digits) {
        const int d = s.digit[kept_digits];
        // Halves go to the even digit, and only when nothing is left over.
        const bool up = d > 5 || (d == 5 && (left_over || s.digit[kept_digits - 1] % 2 != 0));
        n = kept_digits;
        if (up) {
            int i = kept_digits - 1;
            while (i >= 0 && s.digit[i] == 9) --i;
            // All nines carry into a new leading 1, one place higher.
            if (i < 0) {
                s.digit[0] = 1;
                n = 1;
                ++point;
            } else {
                ++s.digit[i];
                n = i + 1;
            }
        }
        for (int i = n; i < digits::capacity; ++i) s.digit[i] = 0;
    }
    s.count = n;
    s.point = point;
    return s;
}

// Keeps k digits, rounding halves away from zero. With k = 0 the result is either no digits or a
// single 1 one place higher, as for 0.7.
digits round_significand(const digits& s, int k)
{
    if (k < 0) {
        digits none;
        none.point = s.point;
        return none;
    }
    const int n = s.count;
    if (k >= n) return s;

    int dropped = s.digit[k];
    // A 4 followed by nines nearly to the end counts as a half that was missed by a few last
    // digits. So 2.4999999999999996 rounds to 3 at k = 1.
    if (dropped == 4 && k + 4 <= n) {
        bool nines = true;
        for (int i = k + 1; i <= n - 3; ++i)
            if (s.digit[i] != 9) nines = false;
        if (nines && s.digit[n - 2] >= 8) dropped = 9;
    }

    digits r = s;
    for (int i = k; i < n; ++i) r.digit[i] = 0;
    r.count = k;
    if (dropped >= 5) {
        int i = k - 1;
        while (i >= 0 && r.digit[i] == 9) r.digit[i--] = 0;
        if (i < 0) {
            r.digit[0] = 1;
            r.count = 1;
            ++r.point;
        } else {
            ++r.digit[i];
            r.count = i + 1;
        }
    }
    return r;
}

// Each form is 24 characters wide, the padded Nan and infinities included.
std::string default_real_text(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits & sign_bit) != 0;
    const std::uint64_t magnitude = bits & ~sign_bit;
    if (magnitude > infinity_bits) return std::string(21, ' ') + "Nan";
    if (magnitude == infinity_bits) return std::string(20, ' ') + (negative ? "-Inf" : "+Inf");
    std::string t(1, negative ? '-' : ' ');
    if (magnitude == 0) return t + "0.0000000000000000E+000";

    const digits s = decimal_significand(x);
    t += static_cast<char>('0' + s.digit[0]);
    t += '.';
    for (int i = 1; i < kept_digits; ++i)
        t += static_cast<char>('0' + (i < s.count ? s.digit[i] : 0));
    t += 'E';
    append_exponent(t, s.point - 1);
    return t;
}

std::string whole_real_text(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits & sign_bit) != 0;
    const std::uint64_t magnitude = bits & ~sign_bit;
    if (magnitude > infinity_bits) return "Nan";
    if (magnitude == infinity_bits) return negative ? "-Inf" : "+Inf";
    if (magnitude == 0) return negative ? "-0" : "0";

    const digits s = decimal_significand(x);
    // Keeping s.point digits keeps the whole part: 2.5 gives 3. For 0.04 the point is -1, which
    // leaves no digits and so zero.
    const digits whole = round_significand(s, s.point);
    const bool is_zero = whole.count == 0 || whole.point <= 0;
    const int length = is_zero ? 1 : whole.point;
    // The sign counts toward the 255 characters, so a negative number has room for one digit less.
    if ((negative ? 1 : 0) + length > 255) return exponent_form(negative, s);

    std::string t = negative ? "-" : "";
    if (is_zero) return t + '0';
    for (int i = 0; i < whole.count; ++i) t += static_cast<char>('0' + whole.digit[i]);
    // Cannot be negative: rounding to s.point digits leaves at most that many, and a carry moves
    // the point up.
    t.append(static_cast<std::size_t>(whole.point - whole.count), '0');
    return t;
}

} // namespace reference
