// SPDX-License-Identifier: GPL-3.0-or-later
// The precision of the program thread's arithmetic: the game's expressions are evaluated with a
// 64-bit mantissa. An x87 unit rounds to what its control word says, and that differs by system
// (Linux starts threads at 64 bits, 64-bit Windows at 53), so the program thread sets it
// itself, here, on every platform.
#pragma once

// Sets the calling thread's x87 precision to a 64-bit mantissa; nothing where there is no x87
// (long double is then what the platform makes it).
void set_extended_precision();
