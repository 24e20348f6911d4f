// SPDX-License-Identifier: GPL-3.0-or-later
// num_parse: a scan (scan_number, one mark or digit at a time) that collects the significant
// digits, the decimal position and the exponent, then either the exact 64-bit integer or a
// normalised text for the C conversion (convert_digits).
#include "input/num_parse.h"

#include "errors/errors.h"
#include "input/decimal_convert.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int max_significant = 256;
constexpr int max_exponent_digits = 18;

enum Phase { start, integer_part, fraction_part, exponent_letter, exponent_part };

int digit_value(uint8_t c, int radix) {
    if (c >= '0' && c <= '9') return c - '0' < radix ? c - '0' : -1;
    if (radix == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (radix == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// &H and &O literals starting at p (the character after the letter). Counting starts at the
// first non-zero digit; too many digits raise error 6.
long double radix_literal(const uint8_t* p, const uint8_t* end, int radix) {
    const int shift = radix == 16 ? 4 : 3;
    const int limit = radix == 16 ? 16 : 22;
    uint64_t value = 0;
    int counted = 0, first = 0;
    for (; p < end; ++p) {
        const int d = digit_value(*p, radix);
        if (d < 0) break;
        if (counted == 0 && d == 0) continue;
        if (counted == 0) first = d;
        ++counted;
        if (counted > limit || (radix == 8 && counted == limit && first > 1)) {
            err_raise(error_overflow);
            return 0;
        }
        value = (value << shift) | static_cast<uint64_t>(d);
    }
    return static_cast<long double>(static_cast<int64_t>(value));
}

// The value of a text whose number starts with an ampersand: &O and &H literals, else 0.
long double ampersand_literal(const uint8_t* p, const uint8_t* end) {
    if (end - p < 3) return 0;
    if (p[1] == 'O' || p[1] == 'o') return radix_literal(p + 2, end, 8);
    if (p[1] == 'H' || p[1] == 'h') return radix_literal(p + 2, end, 16);
    return 0;
}

// What the scan of a decimal number collects.
struct NumberScan {
    int64_t integer = 0;
    bool integer_overflow = false;
    char digits[max_significant];
    int stored = 0;      // significant digits kept in digits[]
    int significant = 0; // significant digits seen
    int64_t decimal_position = 0;
    int64_t exponent = 0;
    int exponent_digits = 0;
    bool negative = false, negative_exponent = false;
    Phase phase = start;
};

// A sign, the decimal point or an exponent letter; false where it cannot continue the number.
bool take_mark(NumberScan& n, uint8_t c) {
    if (c == '-' || c == '+') {
        if (n.phase == start) {
            n.negative = c == '-';
            n.phase = integer_part;
        } else if (n.phase == exponent_letter) {
            n.negative_exponent = c == '-';
            n.phase = exponent_part;
        } else {
            return false;
        }
        return true;
    }
    if (c == '.') {
        if (n.phase >= fraction_part) return false;
        n.phase = fraction_part;
        return true;
    }
    if (n.phase >= exponent_letter) return false;
    n.phase = exponent_letter;
    return true;
}

// A digit: a significant digit of the integer part (also kept as the exact integer while it
// fits) or of the fraction, or an exponent digit. Leading zeros only move the decimal position.
// False once the exponent has all the digits it may have.
bool take_digit(NumberScan& n, uint8_t c) {
    const int d = c - '0';
    if (n.phase <= integer_part) {
        n.phase = integer_part;
        if (d == 0 && n.significant == 0) return true;
        ++n.decimal_position;
        if (n.stored < max_significant) n.digits[n.stored++] = static_cast<char>(c);
        ++n.significant;
        if (n.integer > (INT64_MAX - d) / 10) n.integer_overflow = true;
        if (!n.integer_overflow) n.integer = n.integer * 10 + d;
    } else if (n.phase == fraction_part) {
        if (d == 0 && n.significant == 0) {
            --n.decimal_position;
            return true;
        }
        if (n.stored < max_significant) n.digits[n.stored++] = static_cast<char>(c);
        ++n.significant;
    } else {
        n.phase = exponent_part;
        if (d == 0 && n.exponent_digits == 0) return true;
        if (n.exponent_digits == max_exponent_digits) return false;
        n.exponent = n.exponent * 10 + d;
        ++n.exponent_digits;
    }
    return true;
}

// Scans up to the first character that cannot continue the number; blanks are skipped
// anywhere. Returns the ampersand when one starts the number, else nullptr.
const uint8_t* scan_number(const uint8_t* p, const uint8_t* end, NumberScan& n) {
    for (; p < end; ++p) {
        const uint8_t c = *p;
        if (c == ' ' || c == '\t') continue;
        if (c == '&') {
            if (n.phase != start) break;
            return p;
        }
        if (c == '-' || c == '+' || c == '.' || c == 'D' || c == 'E' || c == 'd' || c == 'e') {
            if (!take_mark(n, c)) break;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (!take_digit(n, c)) break;
    }
    return nullptr;
}

// The scanned number as a normalised text (d.dddEn) converted at extended precision. Digits past
// the store only add precision that extended precision cannot hold anyway.
long double convert_digits(const NumberScan& n) {
    const int64_t exponent = n.negative_exponent ? -n.exponent : n.exponent;
    char built[max_significant + 48];
    int k = 0;
    if (n.negative) built[k++] = '-';
    built[k++] = n.digits[0];
    if (n.stored > 1) {
        built[k++] = '.';
        for (int i = 1; i < n.stored; ++i)
            built[k++] = n.digits[i];
    }
    std::snprintf(built + k, sizeof built - k, "E%lld",
                  static_cast<long long>(exponent + n.decimal_position - 1));
    return decimal_to_extended(built);
}

} // namespace

long double num_parse(RtString* text) {
    if (text == nullptr || text->len <= 0) return 0;
    const uint8_t* const end = text->data + text->len;
    NumberScan n;
    if (const uint8_t* ampersand = scan_number(text->data, end, n))
        return ampersand_literal(ampersand, end);
    if (n.significant == 0) return 0;
    // Past 19 digits the integer no longer fits; the text conversion then rounds it instead.
    if (n.exponent == 0 && n.significant == n.decimal_position && !n.integer_overflow)
        return static_cast<long double>(n.negative ? -n.integer : n.integer);
    return convert_digits(n);
}
