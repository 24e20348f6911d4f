// SPDX-License-Identifier: GPL-3.0-or-later
// rts_left, rts_right and rts_mid reduce to one rule (keep) once the kept part is known;
// rts_equal and rts_not_equal compare lengths first, then bytes.
#include "values/string_functions.h"

#include <cstring>

namespace {

bool is_disposable(const RtString* s) {
    return s->is_temp && !s->is_fixed && !s->is_readonly && !s->in_low_memory;
}

// The result of keeping len bytes of s from byte offset from (both already within s).
RtString* keep(RtString* s, int32_t from, int32_t len) {
    if (len == s->len) return s;
    if (is_disposable(s)) {
        s->data += from;
        s->len = len;
        return s;
    }
    RtString* r = rts_new(len, 1);
    // rts_new may have moved the heap: s->data is read only now.
    std::memcpy(r->data, s->data + from, static_cast<size_t>(len));
    if (s->is_temp) rts_free(s);
    return r;
}

int32_t clamp_count(const RtString* s, int32_t n) {
    if (n > s->len) n = s->len;
    if (n < 0) n = 0;
    return n;
}

bool same(const RtString* a, const RtString* b) {
    if (a->len != b->len) return false;
    return a->len == 0 || std::memcmp(a->data, b->data, static_cast<size_t>(a->len)) == 0;
}

} // namespace

RtString* rts_left(RtString* s, int32_t n) {
    return keep(s, 0, clamp_count(s, n));
}

RtString* rts_right(RtString* s, int32_t n) {
    n = clamp_count(s, n);
    return keep(s, s->len - n, n);
}

RtString* rts_mid(RtString* s, int32_t start, int32_t length, int length_given) {
    // 64 bits: start + length must not wrap for lengths near the 32-bit limit.
    int64_t from = start;
    int64_t count;
    const int64_t size = s->len;
    if (length_given) {
        count = length;
        if (from <= 0) {
            count += from - 1;
            from = 1;
        }
        if (count <= 0 || from > size) {
            from = 1;
            count = 0;
        } else if (from + count > size) {
            count = size - from + 1;
        }
    } else {
        if (from <= 0) from = 1;
        count = size - from + 1;
        if (count <= 0) {
            from = 1;
            count = 0;
        }
    }
    return keep(s, static_cast<int32_t>(from - 1), static_cast<int32_t>(count));
}

int32_t rts_equal(RtString* a, RtString* b) {
    return same(a, b) ? -1 : 0;
}

int32_t rts_not_equal(RtString* a, RtString* b) {
    return same(a, b) ? 0 : -1;
}
