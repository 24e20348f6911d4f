// SPDX-License-Identifier: GPL-3.0-or-later
// decimal_convert: the digits and the power of ten become an exact ratio of big integers, the
// quotient is taken to one bit past the format's precision with the remainder as the sticky
// bit, and that is rounded once. Slow beside a library's fast paths, but the game converts one
// typed number at a time.
#include "input/decimal_convert.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Magnitudes beyond these decimal exponents are an infinity or a zero in every format here
// (the widest, IEEE quadruple and x87 extended, end near 1.2E4932 and 6.5E-4966).
constexpr int64_t overflow_decimal = 4940;
constexpr int64_t underflow_decimal = -4970;
constexpr int64_t exponent_cap = 1000000000;

// An unsigned big integer, 32 bits a word, least significant first, no zero words on top.
class Big {
  public:
    explicit Big(uint32_t v = 0) {
        if (v) w_.push_back(v);
    }
    bool zero() const { return w_.empty(); }
    int64_t bits() const {
        if (w_.empty()) return 0;
        return 32 * static_cast<int64_t>(w_.size() - 1) + (32 - __builtin_clz(w_.back()));
    }
    bool bit(int64_t i) const {
        const size_t word = static_cast<size_t>(i / 32);
        return word < w_.size() && ((w_[word] >> (i % 32)) & 1);
    }
    void multiply_add(uint32_t factor, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& word : w_) {
            const uint64_t v = static_cast<uint64_t>(word) * factor + carry;
            word = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) w_.push_back(static_cast<uint32_t>(carry));
    }
    void multiply_power_of_ten(int64_t n) {
        for (; n >= 9; n -= 9)
            multiply_add(1000000000, 0);
        static const uint32_t small[] = {1,      10,      100,      1000,     10000,
                                         100000, 1000000, 10000000, 100000000};
        if (n > 0) multiply_add(small[n], 0);
    }
    Big shifted(int64_t n) const {
        Big r;
        if (w_.empty()) return r;
        const size_t words = static_cast<size_t>(n / 32);
        const int bits = static_cast<int>(n % 32);
        r.w_.assign(words, 0);
        uint32_t carry = 0;
        for (uint32_t word : w_) {
            r.w_.push_back(bits ? (word << bits) | carry : word);
            carry = bits ? word >> (32 - bits) : 0;
        }
        if (carry) r.w_.push_back(carry);
        return r;
    }
    friend int compare(const Big& a, const Big& b) {
        if (a.w_.size() != b.w_.size()) return a.w_.size() < b.w_.size() ? -1 : 1;
        for (size_t i = a.w_.size(); i-- > 0;)
            if (a.w_[i] != b.w_[i]) return a.w_[i] < b.w_[i] ? -1 : 1;
        return 0;
    }
    // this -= b, with b not above this.
    void subtract(const Big& b) {
        int64_t borrow = 0;
        for (size_t i = 0; i < w_.size(); ++i) {
            int64_t v = static_cast<int64_t>(w_[i]) - borrow - (i < b.w_.size() ? b.w_[i] : 0);
            borrow = v < 0;
            w_[i] = static_cast<uint32_t>(v + (borrow << 32));
        }
        while (!w_.empty() && w_.back() == 0)
            w_.pop_back();
    }

  private:
    std::vector<uint32_t> w_;
};

// A format by its precision p (bits of the significand, the leading one counted) and the
// binary exponents of its largest and smallest normal powers of two.
struct Format {
    int precision;
    int max_exponent, min_exponent;
};
template <class T> constexpr Format format_of() {
    return {std::numeric_limits<T>::digits, std::numeric_limits<T>::max_exponent - 1,
            std::numeric_limits<T>::min_exponent - 1};
}

struct Decimal {
    bool any_digit = false; // a text with none converts to +0, whatever sign it shows
    bool negative = false;
    std::string digits;   // significant digits, no leading or trailing zeros
    int64_t exponent = 0; // value = digits × 10^exponent
};

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

Decimal read_decimal(const char* p) {
    Decimal d;
    while (is_space(*p))
        ++p;
    if (*p == '-' || *p == '+') d.negative = *p++ == '-';
    int64_t point_shift = 0;
    bool point = false;
    for (;; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (!is_digit(*p)) break;
        d.any_digit = true;
        if (d.digits.empty() && *p == '0') {
            if (point) --point_shift;
            continue;
        }
        d.digits += *p;
        if (point) --point_shift;
    }
    if (!d.any_digit) return {};
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negative = false;
        if (*q == '-' || *q == '+') negative = *q++ == '-';
        if (is_digit(*q)) {
            int64_t e = 0;
            for (; is_digit(*q); ++q)
                if (e < exponent_cap) e = e * 10 + (*q - '0');
            d.exponent = negative ? -e : e;
        }
    }
    d.exponent += point_shift;
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

// The decimal, rounded once to the format, as a long double (which holds every format here
// exactly).
long double round_to(const Decimal& d, Format f) {
    const long double sign = d.negative ? -1.0L : 1.0L;
    if (d.digits.empty()) return sign * 0.0L;
    const int64_t magnitude = d.exponent + static_cast<int64_t>(d.digits.size());
    if (magnitude > overflow_decimal) return sign * std::numeric_limits<long double>::infinity();
    if (magnitude < underflow_decimal) return sign * 0.0L;

    Big n, m(1);
    for (char c : d.digits)
        n.multiply_add(10, static_cast<uint32_t>(c - '0'));
    if (d.exponent >= 0)
        n.multiply_power_of_ten(d.exponent);
    else
        m.multiply_power_of_ten(-d.exponent);

    // The value n / m lies in [2^e, 2^(e+1)).
    int64_t e = n.bits() - m.bits();
    if (compare(e >= 0 ? n : n.shifted(-e), e >= 0 ? m.shifted(e) : m) < 0) --e;
    if (e > f.max_exponent) return sign * std::numeric_limits<long double>::infinity();
    // The weight of the last bit kept; below the normal range it stays at the smallest.
    int64_t last = std::max<int64_t>(e, f.min_exponent) - (f.precision - 1);

    // q = floor(n / m × 2^(1 - last)): the kept bits and the rounding bit; the remainder says
    // whether anything lies below it.
    const int64_t shift = 1 - last;
    Big r = shift >= 0 ? n.shifted(shift) : n;
    const Big divisor = shift >= 0 ? m : m.shifted(-shift);
    std::vector<bool> q(static_cast<size_t>(f.precision) + 2, false);
    for (int64_t b = f.precision + 1; b >= 0; --b) {
        const Big part = divisor.shifted(b);
        if (compare(r, part) >= 0) {
            r.subtract(part);
            q[static_cast<size_t>(b)] = true;
        }
    }
    const bool round_bit = q[0];
    const bool sticky = !r.zero();
    // The kept bits, most significant first, into an integer-valued long double: every prefix
    // has at most p bits, so each step is exact.
    long double kept = 0;
    for (int64_t b = f.precision + 1; b >= 1; --b)
        kept = kept * 2 + (q[static_cast<size_t>(b)] ? 1 : 0);
    const bool odd = q[1];
    if (round_bit && (sticky || odd)) kept += 1; // exact: at most 2^p
    const long double value = std::ldexp(kept, static_cast<int>(last));
    if (std::ilogb(value) > f.max_exponent)
        return sign * std::numeric_limits<long double>::infinity();
    return sign * value;
}

} // namespace

float decimal_to_single(const char* text) {
    return static_cast<float>(round_to(read_decimal(text), format_of<float>()));
}

double decimal_to_double(const char* text) {
    return static_cast<double>(round_to(read_decimal(text), format_of<double>()));
}

long double decimal_to_extended(const char* text) {
    return round_to(read_decimal(text), format_of<long double>());
}
