// SPDX-License-Identifier: GPL-3.0-or-later
// rnd_next and the seeding forms that take their seed from an argument; the form that asks the
// player lives with line input (input/random_prompt.cpp).
#include "values/random.h"

#include "base/portable.h"
#include "errors/errors.h"

RandomGenerator& rnd_generator() {
    static RandomGenerator generator;
    return generator;
}

namespace {
constexpr uint32_t multiplier = 0xFD43FD;
constexpr uint32_t increment = 0xC39EC3;
constexpr uint32_t mask24 = 0xFFFFFF;
constexpr float two_to_24 = 16777216.0f;

// The high 32 bits of seed's pattern folded to 16 bits, shifted into place above the low byte.
uint32_t folded_seed(double seed) {
    uint32_t h = static_cast<uint32_t>(bit_pattern<uint64_t>(seed) >> 32);
    h ^= h >> 16;
    return (h & 0xFFFF) << 8;
}
} // namespace

float rnd_next(float x, int given) {
    if (err_pending()) return 0.0f;
    if (!given) x = 1.0f;
    uint32_t& state = rnd_generator().state;
    if (x == 0.0f) return static_cast<float>(state) / two_to_24;
    if (x < 0.0f) {
        const uint32_t b = bit_pattern<uint32_t>(x);
        state = (b & mask24) + (b >> 24);
    }
    state = (state * multiplier + increment) & mask24;
    return static_cast<float>(state) / two_to_24;
}

void rnd_seed_number(double seed, int form) {
    if (err_pending()) return;
    RandomGenerator& g = rnd_generator();
    const uint32_t low_byte = form == 3 ? g.restart_value & 0xFF : g.state & 0xFF;
    g.state = folded_seed(seed) | low_byte;
}

void rnd_restart() {
    rnd_generator() = RandomGenerator{};
}
