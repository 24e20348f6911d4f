// SPDX-License-Identifier: GPL-3.0-or-later
// The local time of day as text.
#pragma once

#include "values/rt_string.h"

// A temporary "hh:mm:ss" (hours 00-23). When the clock or the local-time conversion fails:
// error 5 and a temporary of length 0. While an error is pending: a temporary of length 0.
RtString* rts_time();
