// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/precision.h"

void set_extended_precision() {
#if defined(__x86_64__) || defined(__i386__)
    // The precision control is bits 8 and 9 of the control word; 11 is the 64-bit mantissa.
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control |= 0x300;
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}
