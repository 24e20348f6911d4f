// SPDX-License-Identifier: GPL-3.0-or-later
// num_to_text and num_to_text_double share one routine over a fixed-layout scientific text S
// (sign, digit, point, mantissa digits, letter, exponent sign, three exponent digits); the
// integer variants are plain decimal. Formatting uses the "C" locale of the C library.
#include "screen/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

RtString* make_text(const char* text, size_t len) {
    RtString* s = rts_new(static_cast<int32_t>(len), 1);
    std::memcpy(s->data, text, len);
    return s;
}

RtString* make_text(const std::string& text) {
    return make_text(text.data(), text.size());
}

// The value formatted "% .<decimals>E" with the exponent widened to three digits.
std::string scientific(double value, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "% .*E", decimals, value);
    std::string s = buf;
    const size_t e = s.find('E');
    if (s.size() - (e + 2) == 2) s.insert(e + 2, 1, '0');
    return s;
}

struct Precision {
    int digits;     // significant digits of S
    char letter;    // exponent letter shown
    int max_exp;    // fixed form only up to this exponent ...
    int min_span;   // ... and while exponent - digits is at least this
    bool nine_rule; // a 16th digit of 9 falls back to 15 digits
};

constexpr Precision single_precision{7, 'E', 6, -8, false};
constexpr Precision double_precision{16, 'D', 15, -17, true};

std::string real_text(double value, const Precision& pr) {
    // Left to us: infinities and not-a-number, which the game never prints.
    if (std::isinf(value)) return value < 0 ? "-INF" : " INF";
    if (std::isnan(value)) return std::signbit(value) ? "-NAN" : " NAN";

    const int last = pr.digits + 1; // position of the last mantissa digit in S
    std::string s = scientific(value, pr.digits - 1);
    if (pr.nine_rule && s[last] == '9') {
        // Shown at one digit less; the 15-digit text may carry into a new exponent.
        std::string t = scientific(value, pr.digits - 2);
        s = t.substr(0, last) + "0" + t.substr(last);
    }

    int d = pr.digits;
    for (int i = last; i >= 1; --i) {
        if (s[i] == '.') continue;
        if (s[i] != '0') break;
        --d;
    }
    if (d == 0) return " 0";

    const int exp_sign_at = last + 2;
    int x = (s[exp_sign_at + 1] - '0') * 100 + (s[exp_sign_at + 2] - '0') * 10 +
            (s[exp_sign_at + 3] - '0');
    if (s[exp_sign_at] == '-') x = -x;

    if (x <= pr.max_exp && x - d >= pr.min_span) {
        const int n = d - x - 1 > 0 ? d - x - 1 : 0;
        char buf[400];
        std::snprintf(buf, sizeof buf, "% .*f", n, value);
        std::string f = buf;
        if (f[1] == '0') f.erase(1, 1);
        return f;
    }

    std::string out = s.substr(0, 2);
    if (d > 1) out += s.substr(2, static_cast<size_t>(d));
    out += pr.letter;
    out += s[exp_sign_at];
    out += (x <= 99 && x >= -99) ? s.substr(exp_sign_at + 2, 2) : s.substr(exp_sign_at + 1, 3);
    return out;
}

RtString* signed_text(long long value) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "% lld", value);
    return make_text(buf, static_cast<size_t>(n));
}

RtString* unsigned_text(unsigned long long value) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, " %llu", value);
    return make_text(buf, static_cast<size_t>(n));
}

} // namespace

RtString* num_to_text(float value) {
    return make_text(real_text(static_cast<double>(value), single_precision));
}

RtString* num_to_text_double(double value) {
    return make_text(real_text(value, double_precision));
}

RtString* num_to_text_i64(int64_t value) {
    return signed_text(value);
}
RtString* num_to_text_i32(int32_t value) {
    return signed_text(value);
}
RtString* num_to_text_i16(int16_t value) {
    return signed_text(value);
}
RtString* num_to_text_i8(int8_t value) {
    return signed_text(value);
}
RtString* num_to_text_u64(uint64_t value) {
    return unsigned_text(value);
}
RtString* num_to_text_u32(uint32_t value) {
    return unsigned_text(value);
}
RtString* num_to_text_u16(uint16_t value) {
    return unsigned_text(value);
}
RtString* num_to_text_u8(uint8_t value) {
    return unsigned_text(value);
}
