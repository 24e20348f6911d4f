// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime's random numbers: a 24-bit linear congruential generator whose sequence is fixed
// exactly (the same seed gives the same values everywhere).
#pragma once

#include <cstdint>

// The generator's record: its state (24 bits kept in 32) and the state a program restart
// returns to. Program thread only.
struct RandomGenerator {
    uint32_t state = 0x50000;
    uint32_t restart_value = 0x50000;
};
RandomGenerator& rnd_generator();

// The next number in [0, 1). x = 0 repeats the last value; x < 0 reseeds from x's bit pattern
// first; given = 0 means no argument (as x = 1). Returns 0 while an error is pending.
float rnd_next(float x, int given);

// Seeds from seed's bit pattern: form 3 takes the low byte from the restart value, form 1 (and
// any other) keeps the current one. The form that asks the player is rnd_seed, with line input.
void rnd_seed_number(double seed, int form);

// The program-restart reset: state and restart value back to 0x50000.
void rnd_restart();
