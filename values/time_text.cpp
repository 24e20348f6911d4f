/*
 * Builds an eight-byte temporary, places both colons, then writes hour, minute and second as two
 * digits each. A failed clock read still returns the temporary, with its length set to 0.
 */
#include "values/time_text.h"

#include "base/platform.h"
#include "errors/errors.h"

namespace {
// Writes only the value's last two decimal digits; for example, 7 gives "07".
void two_digits(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>('0' + value / 10 % 10);
    at[1] = static_cast<uint8_t>('0' + value % 10);
}
} // namespace

RtString* rts_time() {
    if (err_pending()) return rts_new(0, 1);
    RtString* t = rts_new(8, 1);
    t->data[2] = ':';
    t->data[5] = ':';
    LocalTime now;
    if (!platform().local_time(now)) {
        err_raise(error_illegal_function_call);
        t->len = 0;
        return t;
    }
    two_digits(t->data, now.hour);
    two_digits(t->data + 3, now.minute);
    two_digits(t->data + 6, now.second);
    return t;
}
