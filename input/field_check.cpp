// SPDX-License-Identifier: GPL-3.0-or-later
// inp_check_field: the syntax and range rules of a typed field, one function per kind of
// target (floating point, small integers, 64-bit integers), and inp_prefix_value for &H / &O.
#include "input/field_check.h"

#include "input/decimal_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Limits of the magnitude check: the largest and smallest decimal exponents a value may reach,
// with the leading digits of the largest finite and smallest subnormal value at those exponents.
struct FloatLimits {
    bool magnitude_check;
    bool allow_d; // D as the exponent letter
    int max_leading_zeros;
    int top_m;
    const char* top_digits;
    int max_digits;
    int low_m;
    const char* low_digits;
};
constexpr FloatLimits single_limits{true, false, 43, 39, "3402823", 8, -44, "1401298"};
constexpr FloatLimits double_limits{true, true, 322, 309, "17976931", 16, -323, "4940656"};
constexpr FloatLimits extended_limits{false, true, 0, 0, "", 0, 0, ""};

// Exponents beyond this many are refused by the magnitude check anyway; saturating keeps the
// arithmetic in range however many digits are typed.
constexpr int64_t exponent_cap = 1000000000;

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool is_exponent_letter(uint8_t c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

FieldCheck valid(long double real = 0, uint64_t bits = 0) {
    return {true, real, bits};
}
FieldCheck invalid() {
    return {};
}

// Compares the leading significant digits with a reference from the left: the sign of the
// first difference, 0 when they agree as far as both go.
int compare_leading(const char* digits, int count, const char* reference) {
    const int n = std::min<int>(count, static_cast<int>(std::strlen(reference)));
    for (int k = 0; k < n; ++k)
        if (digits[k] != reference[k]) return digits[k] > reference[k] ? 1 : -1;
    return 0;
}

long double convert_unsigned(uint64_t v, int size) {
    if (size == 32) return static_cast<float>(v);
    if (size == 64) return static_cast<double>(v);
    return static_cast<long double>(v);
}

// A decimal field as the scan found it.
struct DecimalField {
    int int_digits = 0, fraction_digits = 0;
    int leading_zeros = 0; // fraction zeros before the first non-zero fraction digit
    int significant = 0;   // significant digits seen
    char leading[8];       // the first of them, for the magnitude check
    bool nonzero_fraction = false;
    int64_t exponent = 0;
    int32_t d_letter = -1; // where a D exponent letter stands: the conversion reads it as E

    void note_significant(uint8_t c) {
        if (significant < 8) leading[significant] = static_cast<char>(c);
        ++significant;
    }
};

// Where the scan goes after one part of the field.
enum class Next { invalid, lone_zero, fraction, exponent, end };

// The integer part from i (past any sign); j ends on the point or the exponent letter. A leading
// 0 is the whole field or comes right before the point.
Next scan_integer_part(const uint8_t* f, int32_t length, int32_t i, int32_t& j, DecimalField& d) {
    j = i;
    if (f[i] == '0') {
        if (i == length - 1) return Next::lone_zero;
        if (f[i + 1] != '.') return Next::invalid;
        j = i + 1;
        return Next::fraction;
    }
    for (; j < length; ++j) {
        const uint8_t c = f[j];
        if (is_exponent_letter(c)) return j == i ? Next::invalid : Next::exponent;
        if (c == '.') return Next::fraction;
        if (!is_digit(c)) return Next::invalid;
        ++d.int_digits;
        d.note_significant(c);
    }
    return Next::end;
}

// The fraction after the point at j; j ends on the exponent letter. An exponent needs a
// significant digit and a digit right before it.
Next scan_fraction(const uint8_t* f, int32_t length, int32_t& j, DecimalField& d) {
    for (++j; j < length; ++j) {
        const uint8_t c = f[j];
        if (is_exponent_letter(c))
            return d.significant == 0 || f[j - 1] == '.' ? Next::invalid : Next::exponent;
        if (!is_digit(c)) return Next::invalid;
        ++d.fraction_digits;
        if (!d.nonzero_fraction) {
            if (c == '0')
                ++d.leading_zeros;
            else
                d.nonzero_fraction = true;
        }
        if (d.significant > 0 || c != '0') d.note_significant(c);
    }
    return Next::end;
}

// The exponent from its letter at j: a D only where the target allows it, an optional sign,
// digits without a leading zero.
bool scan_exponent(const uint8_t* f, int32_t length, int32_t j, bool allow_d, DecimalField& d) {
    if (f[j] == 'D' || f[j] == 'd') {
        if (!allow_d) return false;
        d.d_letter = j;
    }
    ++j;
    bool negative = false;
    if (j < length && (f[j] == '-' || f[j] == '+')) {
        negative = f[j] == '-';
        ++j;
    }
    if (j < length && f[j] == '0' && j + 1 < length) return false;
    for (; j < length; ++j) {
        if (!is_digit(f[j])) return false;
        d.exponent = std::min(d.exponent * 10 + (f[j] - '0'), exponent_cap);
    }
    if (negative) d.exponent = -d.exponent;
    return true;
}

// Whether the value stays between the smallest subnormal and the largest finite value of the
// target, judged by its decimal magnitude and leading digits, with no more digits than the
// target holds.
bool within_magnitude(const DecimalField& d, const FloatLimits& lim) {
    int leading_zeros = d.leading_zeros, fraction_digits = d.fraction_digits;
    // A lone fraction zero (12345678.0) neither adds a digit nor moves the magnitude.
    if (leading_zeros == 1 && fraction_digits == 1) leading_zeros = fraction_digits = 0;
    if (leading_zeros > lim.max_leading_zeros) return false;
    if (d.int_digits > 0 || fraction_digits > leading_zeros) {
        int64_t m = d.int_digits > 0 ? d.int_digits : -leading_zeros;
        m += d.exponent;
        const int shown = std::min(d.significant, 8);
        if (m > lim.top_m) return false;
        if (m == lim.top_m && compare_leading(d.leading, shown, lim.top_digits) > 0) return false;
        if (fraction_digits > 0) {
            const int digits = d.int_digits == 0 ? fraction_digits - leading_zeros
                                                 : d.int_digits + fraction_digits;
            if (digits > lim.max_digits) return false;
        }
        if (m < lim.low_m) return false;
        if (m == lim.low_m && compare_leading(d.leading, shown, lim.low_digits) < 0) return false;
    }
    return true;
}

// The field converted at the target's precision, with a D exponent letter read
// as E.
FieldCheck convert_decimal(const uint8_t* f, int32_t length, int size, int32_t d_letter) {
    char text[512];
    const int32_t n = std::min<int32_t>(length, sizeof text - 1);
    std::memcpy(text, f, n);
    text[n] = 0;
    if (d_letter >= 0 && d_letter < n) text[d_letter] = 'E';
    long double value;
    if (size == 32)
        value = decimal_to_single(text);
    else
        value = decimal_to_double(text);
    // The digit checks stop at the leading digits, so 34028236E31 passes them; a value that
    // overflows its type must never reach the program.
    if (std::isinf(value)) return invalid();
    return valid(value);
}

// A field for a floating-point target: a radix-prefixed integer, or a decimal number scanned
// part by part (integer part, fraction, exponent), checked for magnitude and converted.
FieldCheck check_float(const uint8_t* f, int32_t length, int size, const FloatLimits& lim) {
    if (length == 0) return valid();
    if (f[0] == '&') {
        uint64_t v = 0;
        if (inp_prefix_value(f, length, v) == 0) return invalid();
        return valid(convert_unsigned(v, size));
    }
    int32_t i = 0;
    if (f[0] == '-') {
        if (length == 1) return valid();
        i = 1;
    }

    DecimalField d;
    int32_t j = i;
    Next next = scan_integer_part(f, length, i, j, d);
    if (next == Next::lone_zero) return valid(); // the target stays 0, nothing converted
    if (next == Next::fraction) next = scan_fraction(f, length, j, d);
    if (next == Next::exponent)
        next = scan_exponent(f, length, j, lim.allow_d, d) ? Next::end : Next::invalid;
    if (next == Next::invalid) return invalid();
    if (lim.magnitude_check && !within_magnitude(d, lim)) return invalid();
    return convert_decimal(f, length, size, d.d_letter);
}

// Radix-prefixed integers: the value must fit the target and the text may hold no more digits
// than the target's largest value has in that radix.
FieldCheck check_prefixed_integer(int kind, uint64_t v, int32_t length, int size) {
    const uint64_t max = size == 64 ? UINT64_MAX : (uint64_t{1} << size) - 1;
    const int32_t max_digits = kind == 1 ? size / 4 : (size + 2) / 3;
    if (v > max || length > 2 + max_digits) return invalid();
    return valid(0, v);
}

FieldCheck check_small_integer(const uint8_t* f, int32_t length, int size, bool is_unsigned) {
    if (length == 0) return valid();
    uint64_t prefixed = 0;
    if (const int kind = inp_prefix_value(f, length, prefixed))
        return check_prefixed_integer(kind, prefixed, length, size);
    const uint64_t max = (uint64_t{1} << size) - 1;
    int32_t i = 0;
    bool negative = false;
    if (!is_unsigned && f[0] == '-') {
        if (length == 1) return valid();
        negative = true;
        i = 1;
    }
    if (f[i] == '0' && i + 1 < length) return invalid();
    const uint64_t limit = is_unsigned ? max : negative ? max / 2 + 1 : max / 2;
    uint64_t v = 0;
    for (int32_t j = i; j < length; ++j) {
        if (!is_digit(f[j])) return invalid();
        v = v * 10 + (f[j] - '0');
        if (v > limit) return invalid();
    }
    return valid(0, negative ? uint64_t{0} - v : v);
}

FieldCheck check_wide_integer(const uint8_t* f, int32_t length, bool is_unsigned) {
    if (length == 0) return valid();
    uint64_t prefixed = 0;
    if (const int kind = inp_prefix_value(f, length, prefixed))
        return check_prefixed_integer(kind, prefixed, length, 64);
    int32_t i = 0;
    bool negative = false;
    if (!is_unsigned && f[0] == '-') {
        if (length == 1) return valid();
        negative = true;
        i = 1;
    }
    if (f[i] == '0' && i + 1 < length) return invalid();
    for (int32_t j = i; j < length; ++j)
        if (!is_digit(f[j])) return invalid();
    const int32_t digits = length - i;
    const char* largest = is_unsigned ? "18446744073709551615"
                          : negative  ? "9223372036854775808"
                                      : "9223372036854775807";
    const int32_t largest_digits = static_cast<int32_t>(std::strlen(largest));
    if (digits > largest_digits) return invalid();
    if (digits == largest_digits && std::memcmp(f + i, largest, digits) > 0) return invalid();
    // In range by now: the digits add up without overflow, and a negative value wraps to its
    // two's-complement pattern.
    uint64_t v = 0;
    for (int32_t j = i; j < length; ++j)
        v = v * 10 + static_cast<uint64_t>(f[j] - '0');
    return valid(0, negative ? uint64_t{0} - v : v);
}

} // namespace

int inp_prefix_value(const uint8_t* text, int32_t length, uint64_t& value) {
    value = 0;
    if (length <= 0) return 1;
    if (text[0] != '&') return 0;
    if (length == 1) return 1;
    const int32_t digits = length - 2;
    uint64_t v = 0;
    if (text[1] == 'H' || text[1] == 'h') {
        if (digits > 16) return 0;
        for (int32_t k = 2; k < length; ++k) {
            const uint8_t c = text[k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return 0;
            v = v << 4 | static_cast<uint64_t>(d);
        }
        value = v;
        return 1;
    }
    if (text[1] == 'O' || text[1] == 'o') {
        if (digits > 22 || (digits == 22 && text[2] > '1')) return 0;
        for (int32_t k = 2; k < length; ++k) {
            if (text[k] < '0' || text[k] > '7') return 0;
            v = v << 3 | static_cast<uint64_t>(text[k] - '0');
        }
        value = v;
        return 2;
    }
    return 0;
}

FieldCheck inp_check_field(const uint8_t* text, int32_t length, uint32_t type_code) {
    const int size = static_cast<int>(type_code & inp_type_size_mask);
    if (type_code & inp_type_string) return valid();
    if (type_code & inp_type_float) {
        switch (size) {
        case 32: return check_float(text, length, 32, single_limits);
        case 64: return check_float(text, length, 64, double_limits);
        case 256: return check_float(text, length, 256, extended_limits);
        default: return length == 0 ? valid() : invalid();
        }
    }
    const bool is_unsigned = (type_code & inp_type_unsigned) != 0;
    switch (size) {
    case 8:
    case 16:
    case 32: return check_small_integer(text, length, size, is_unsigned);
    case 64: return check_wide_integer(text, length, is_unsigned);
    default: return length == 0 ? valid() : invalid();
    }
}
