// SPDX-License-Identifier: GPL-3.0-or-later
// The game's arithmetic: single-precision variables, expressions in x87 extended precision.
//
// Every field read inside an expression goes through R(), so that the whole expression is
// evaluated in long double and rounded to float only where it is stored. Constants with a
// fraction are passed through R() as the double (0.67) or float (0.2f) they are written as.
// The game divides only in floating point, where a zero divisor gives an infinity, not a fault.
#pragma once

#include "errors/errors.h"
#include "values/random.h"

#include <cmath>
#include <cstdint>

using Real = long double;

// R(x): x as a Real, so the expression around it runs in extended precision; it rounds nothing.
constexpr Real R(double v) {
    return v;
}

// One draw of the game's random numbers: 0 <= x < 1.
inline Real rnd() {
    return rnd_next(1.0f, 1);
}

// The game's rounding down: the largest whole number not above x (a floor, not a cast to int:
// INT(-0.5) is -1, and the result stays a Real).
inline Real INT(Real x) {
    return floorl(x);
}

// A real value taken as a whole number for indexing: nearest, halves to even.
inline int32_t whole(Real x) {
    return static_cast<int32_t>(nearbyintl(x));
}

// The number of a dispatch on an answer: rounded like whole(); a negative number is error 5
// and dispatches nowhere.
inline int32_t dispatch_number(Real x) {
    const Real n = nearbyintl(x);
    if (n < 0) {
        err_raise(error_illegal_function_call);
        return 0;
    }
    return n > 1000 ? 0 : static_cast<int32_t>(n);
}
