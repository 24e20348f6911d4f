// SPDX-License-Identifier: GPL-3.0-or-later
// Seeding the random numbers in every form, the asking one included: it needs line input and
// printing, so it lives with them rather than with the generator.
#pragma once

// Seeds from seed's bit pattern: form 1 keeps the low byte of the current state, form 3 takes
// it from the restart value; any other form asks the player for a number.
void rnd_seed(double seed, int form);

// The asking form: prints "Random-number seed (-32768 to 32767)? " and reads a signed 16-bit
// number v with line input; the state becomes v's 16 bits above the current low byte.
void inp_ask_seed();
