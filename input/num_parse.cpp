// num_parse: a scan that collects the significant digits, the decimal position and the
// exponent, then either the exact 64-bit integer or a normalised text for the C conversion.
#include "input/num_parse.h"

#include "errors/errors.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

constexpr int max_significant = 256;
constexpr int max_exponent_digits = 18;

enum Phase { start, integer_part, fraction_part, exponent_letter, exponent_part };

// The C numeric locale, whatever the user's locale says.
locale_t c_locale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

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
            err_raise(6);
            return 0;
        }
        value = (value << shift) | static_cast<uint64_t>(d);
    }
    return static_cast<long double>(static_cast<int64_t>(value));
}

} // namespace

long double num_parse(RtString* text) {
    if (text == nullptr || text->len <= 0) return 0;
    const uint8_t* p = text->data;
    const uint8_t* const end = p + text->len;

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

    for (; p < end; ++p) {
        const uint8_t c = *p;
        if (c == ' ' || c == '\t') continue;
        if (c == '&') {
            if (phase != start) break;
            if (end - p < 3) return 0;
            if (p[1] == 'O' || p[1] == 'o') return radix_literal(p + 2, end, 8);
            if (p[1] == 'H' || p[1] == 'h') return radix_literal(p + 2, end, 16);
            return 0;
        }
        if (c == '-' || c == '+') {
            if (phase == start) {
                negative = c == '-';
                phase = integer_part;
            } else if (phase == exponent_letter) {
                negative_exponent = c == '-';
                phase = exponent_part;
            } else {
                break;
            }
            continue;
        }
        if (c == '.') {
            if (phase >= fraction_part) break;
            phase = fraction_part;
            continue;
        }
        if (c == 'D' || c == 'E' || c == 'd' || c == 'e') {
            if (phase >= exponent_letter) break;
            phase = exponent_letter;
            continue;
        }
        if (c < '0' || c > '9') break;
        const int d = c - '0';
        if (phase <= integer_part) {
            phase = integer_part;
            if (d == 0 && significant == 0) continue;
            ++decimal_position;
            if (stored < max_significant) digits[stored++] = static_cast<char>(c);
            ++significant;
            if (integer > (INT64_MAX - d) / 10) integer_overflow = true;
            if (!integer_overflow) integer = integer * 10 + d;
        } else if (phase == fraction_part) {
            if (d == 0 && significant == 0) {
                --decimal_position;
                continue;
            }
            if (stored < max_significant) digits[stored++] = static_cast<char>(c);
            ++significant;
        } else {
            phase = exponent_part;
            if (d == 0 && exponent_digits == 0) continue;
            if (exponent_digits == max_exponent_digits) break;
            exponent = exponent * 10 + d;
            ++exponent_digits;
        }
    }

    if (significant == 0) return 0;
    // Past 19 digits the integer no longer fits; the text conversion then rounds it instead.
    if (exponent == 0 && significant == decimal_position && !integer_overflow)
        return static_cast<long double>(negative ? -integer : integer);

    if (negative_exponent) exponent = -exponent;
    // Digits past the store only add precision that extended precision cannot hold anyway.
    char built[max_significant + 48];
    int n = 0;
    if (negative) built[n++] = '-';
    built[n++] = digits[0];
    if (stored > 1) {
        built[n++] = '.';
        for (int i = 1; i < stored; ++i)
            built[n++] = digits[i];
    }
    std::snprintf(built + n, sizeof built - n, "E%lld",
                  static_cast<long long>(exponent + decimal_position - 1));
    return strtold_l(built, nullptr, c_locale());
}
