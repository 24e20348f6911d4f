// SPDX-License-Identifier: GPL-3.0-or-later
// data_read_string collects one item with a three-state quote machine; data_read_number scans
// the item into a DigitRecord (data_scan_number), converts it (num_from_digits) and checks it
// against the target type. Text-to-double conversion runs in the "C" numeric locale.
#include "values/data_block.h"

#include "errors/errors.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

DataReader& data_reader() {
    static DataReader reader;
    return reader;
}

void data_reset() {
    data_reader().position = 0;
}

namespace {

constexpr uint32_t type_size_mask = 0x1FF;
constexpr uint32_t type_unsigned = 0x10000000;
constexpr uint32_t type_float = 0x20000000;

enum class Quote { outside, inside, closed };

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// Appends one digit; false when it would be the 257th.
bool record_digit(DigitRecord& r, char c) {
    if (r.digit_count == sizeof r.digits) return false;
    r.digits[r.digit_count++] = c;
    return true;
}

// After the ampersand: &H hexadecimal, &O octal digits up to the comma or the end.
int scan_radix_item(const DataBlock& block, int32_t& p, DigitRecord& r) {
    if (p >= block.length) return data_scan_ok;
    const char kind = block.text[p];
    if (kind == ',') {
        ++p;
        return data_scan_ok;
    }
    const bool hex = kind == 'H' || kind == 'h';
    if (!hex && kind != 'O' && kind != 'o') return data_scan_bad_character;
    ++p;
    while (p < block.length) {
        const char c = block.text[p];
        if (c == ',') {
            ++p;
            return data_scan_ok;
        }
        if (hex ? !is_hex_digit(c) : (c < '0' || c > '7')) return data_scan_bad_character;
        if (!record_digit(r, c)) return data_scan_too_many_digits;
        r.radix = hex ? 1 : 2;
        ++p;
    }
    return data_scan_ok;
}

// Builds "d1.d2...dN" + "E" + exponent (at most 17 digits) and converts it with strtod.
double decimal_value(const DigitRecord& r) {
    char text[64];
    char* out = text;
    if (r.negative) *out++ = '-';
    *out++ = r.digits[0];
    *out++ = '.';
    const int count = r.digit_count < 17 ? r.digit_count : 17;
    if (count == 1) *out++ = '0';
    for (int i = 1; i < count; ++i)
        *out++ = r.digits[i];
    *out++ = 'E';
    out = std::to_chars(out, text + sizeof text - 1, r.exponent).ptr;
    *out = '\0';
    return std::strtod(text, nullptr);
}

// The integer range check of data_read_number; false on overflow. A hexadecimal or octal item
// may use the unsigned range of a signed target and is then the two's-complement pattern.
bool fit_integer(long double& v, uint32_t bits, bool is_unsigned, bool radix_item) {
    if (v < -0x1p63L || v > 0x1p63L) return false;
    v = std::nearbyint(v); // halves to even under the default rounding mode
    if (bits == 0 || bits > 64) bits = 64;
    const long double span = std::ldexp(1.0L, static_cast<int>(bits));
    if (is_unsigned) return v >= 0 && v <= span - 1;
    const long double half = span / 2;
    if (v >= -half && v <= half - 1) return true;
    if (radix_item && v >= 0 && v <= span - 1) {
        v -= span;
        return true;
    }
    return false;
}

// Where a decimal item's scan stands.
enum class Phase { start, integer, fraction, exponent_mark, exponent };

struct DecimalScan {
    Phase phase = Phase::start;
    bool exponent_negative = false;
    int64_t exponent_value = 0;
    int exponent_digits = 0;
};

// A sign: the number's before anything else, the exponent's right after its E or D.
int scan_sign(char c, DecimalScan& s, DigitRecord& r) {
    if (s.phase == Phase::start) {
        r.negative = c == '-';
        s.phase = Phase::integer;
    } else if (s.phase == Phase::exponent_mark) {
        s.exponent_negative = c == '-';
        s.phase = Phase::exponent;
    } else {
        return data_scan_bad_character;
    }
    return data_scan_ok;
}

int scan_point(DecimalScan& s, DigitRecord& r) {
    if (s.phase >= Phase::fraction) return data_scan_bad_character;
    if (r.digit_count == 0) r.exponent = -1;
    s.phase = Phase::fraction;
    return data_scan_ok;
}

int scan_exponent_mark(DecimalScan& s) {
    if (s.phase >= Phase::exponent_mark) return data_scan_bad_character;
    s.phase = Phase::exponent_mark;
    return data_scan_ok;
}

// Leading zeros are not recorded: before the point they say nothing, after it they only move
// the exponent.
int scan_digit(char c, DecimalScan& s, DigitRecord& r) {
    if (s.phase <= Phase::integer) {
        s.phase = Phase::integer;
        if (c == '0' && r.digit_count == 0) return data_scan_ok;
        if (r.digit_count > 0) ++r.exponent;
        if (!record_digit(r, c)) return data_scan_too_many_digits;
    } else if (s.phase == Phase::fraction) {
        if (c == '0' && r.digit_count == 0) {
            --r.exponent;
            return data_scan_ok;
        }
        if (!record_digit(r, c)) return data_scan_too_many_digits;
    } else {
        s.phase = Phase::exponent;
        if (c == '0' && s.exponent_digits == 0) return data_scan_ok;
        if (++s.exponent_digits == 19) return data_scan_too_many_digits;
        s.exponent_value = s.exponent_value * 10 + (c - '0');
    }
    return data_scan_ok;
}

int scan_decimal_char(char c, DecimalScan& s, DigitRecord& r) {
    switch (c) {
    case '-':
    case '+': return scan_sign(c, s, r);
    case '.': return scan_point(s, r);
    case 'D':
    case 'E':
    case 'd':
    case 'e': return scan_exponent_mark(s);
    default:
        if (c < '0' || c > '9') return data_scan_bad_character;
        return scan_digit(c, s, r);
    }
}

// A decimal item up to the comma or the end: sign, digits, point, E or D and the exponent.
int scan_decimal_item(const DataBlock& block, int32_t& p, DigitRecord& r) {
    DecimalScan s;
    while (p < block.length) {
        const char c = block.text[p];
        if (c == ',') {
            ++p;
            break;
        }
        const int result = scan_decimal_char(c, s, r);
        if (result != data_scan_ok) return result;
        ++p;
    }
    r.exponent += s.exponent_negative ? -s.exponent_value : s.exponent_value;
    if (r.digit_count == 0) {
        r.exponent = 0;
        r.negative = false;
    }
    return data_scan_ok;
}

} // namespace

int data_scan_number(const DataBlock& block, int32_t& pointer, DigitRecord& r) {
    std::memset(&r, 0, sizeof r);
    if (pointer >= block.length) return data_scan_no_item;
    if (block.text[pointer] == '&') {
        ++pointer;
        return scan_radix_item(block, pointer, r);
    }
    return scan_decimal_item(block, pointer, r);
}

bool num_from_digits(const DigitRecord& r, long double& value) {
    value = 0;
    if (r.digit_count == 0) return true;
    if (r.radix != 0) {
        const bool hex = r.radix == 1;
        if (hex && r.digit_count > 16) return false;
        if (!hex && (r.digit_count > 22 || (r.digit_count == 22 && r.digits[0] > '1'))) {
            return false;
        }
        uint64_t bits = 0;
        for (int i = 0; i < r.digit_count; ++i) {
            bits = hex ? bits * 16 + static_cast<uint64_t>(hex_value(r.digits[i]))
                       : bits * 8 + static_cast<uint64_t>(r.digits[i] - '0');
        }
        value = static_cast<long double>(static_cast<int64_t>(bits));
        return true;
    }
    if (r.exponent > 308) return false;
    if (r.exponent == 308) {
        static const char largest[] = "17976931348623157";
        const int count = r.digit_count < 17 ? r.digit_count : 17;
        for (int i = 0; i < count; ++i) {
            if (r.digits[i] > largest[i]) return false;
            if (r.digits[i] < largest[i]) break;
        }
    }
    if (r.exponent < -324) return true;
    const double d = decimal_value(r);
    if (std::isinf(d)) return false;
    value = d;
    return true;
}

void data_read_string(const DataBlock& block, RtString* target) {
    if (err_pending()) return;
    int32_t& p = data_reader().position;
    if (p >= block.length) {
        err_raise(error_out_of_data);
        rts_assign(target, rts_from_bytes("", 0));
        return;
    }
    // The collected text is always one run of the block: from the item's first byte, or from
    // just after its opening quote.
    Quote state = Quote::outside;
    int32_t start = p;
    int32_t length = 0;
    while (p < block.length) {
        const char c = block.text[p];
        if (c == ',' && state != Quote::inside) {
            ++p;
            break;
        }
        if (state == Quote::closed) {
            err_raise(error_out_of_data);
            length = 0;
            break;
        }
        if (c == '"' && state == Quote::outside && length == 0) {
            state = Quote::inside;
            start = p + 1;
        } else if (c == '"' && state == Quote::inside) {
            state = Quote::closed;
        } else {
            ++length;
        }
        ++p;
    }
    rts_assign(target, rts_from_bytes(block.text + start, length));
}

long double data_read_number(const DataBlock& block, uint32_t type_code) {
    if (err_pending()) return 0;
    const int32_t item_start = data_reader().position;
    auto fail = [&](ErrorCode code) -> long double {
        data_reader().position = item_start;
        err_raise(code);
        return 0;
    };

    DigitRecord r;
    switch (data_scan_number(block, data_reader().position, r)) {
    case data_scan_no_item: err_raise(error_out_of_data); return 0;
    case data_scan_bad_character: return fail(error_syntax);
    case data_scan_too_many_digits: return fail(error_overflow);
    default: break;
    }
    long double v;
    if (!num_from_digits(r, v)) return fail(error_overflow);

    const uint32_t bits = type_code & type_size_mask;
    if (type_code & type_float) {
        if (bits >= 64) return v;
        // The limit is the double nearest 3.402823466E+38, as the item's value is a double.
        constexpr long double single_limit = 3.402823466E+38;
        if (v > single_limit || v < -single_limit) return fail(error_overflow);
        return v;
    }
    if (!fit_integer(v, bits, (type_code & type_unsigned) != 0, r.radix != 0))
        return fail(error_overflow);
    return v;
}
