// SPDX-License-Identifier: GPL-3.0-or-later
// The rules a typed field must obey for its target's type, apart from the line-input loop so
// that they can be checked on their own: field text and type code in, valid or not and the
// value out. Nothing here touches the screen, the keys or the string store.
#pragma once

#include <cstdint>

// InputVarList type codes: the size in bits in the low 9 bits, plus the kind bits.
constexpr uint32_t inp_type_size_mask = 0x1FF;
constexpr uint32_t inp_type_whole_line = 0x200; // with the string bit, on entry 1 only
constexpr uint32_t inp_type_untouched = 0x1000000;
constexpr uint32_t inp_type_unsigned = 0x10000000;
constexpr uint32_t inp_type_float = 0x20000000;
constexpr uint32_t inp_type_string = 0x40000000;

constexpr uint32_t inp_type_single = inp_type_float | 32;
constexpr uint32_t inp_type_double = inp_type_float | 64;
constexpr uint32_t inp_type_extended = inp_type_float | 256;
constexpr uint32_t inp_type_int8 = 8, inp_type_int16 = 16, inp_type_int32 = 32, inp_type_int64 = 64;
constexpr uint32_t inp_type_uint8 = inp_type_unsigned | 8, inp_type_uint16 = inp_type_unsigned | 16,
                   inp_type_uint32 = inp_type_unsigned | 32,
                   inp_type_uint64 = inp_type_unsigned | 64;

// The radix prefix of a field: 0 none (or not a valid one), 1 hexadecimal, 2 octal. The empty
// text and a lone ampersand count as a hexadecimal prefix still being typed (value 0).
int inp_prefix_value(const uint8_t* text, int32_t length, uint64_t& value);

// What a field holds for a numeric type. Floating-point values are the converted value of the
// target's precision, carried exactly in `real`; integers carry the bits to store in `bits`.
struct FieldCheck {
    bool valid = false;
    long double real = 0;
    uint64_t bits = 0;
};

// Checks one numeric field (never a string type) against the syntax and range of type_code.
// An invalid field is one the player may not type; the line-input loop takes the key back.
// Unknown sizes accept only the empty field.
FieldCheck inp_check_field(const uint8_t* text, int32_t length, uint32_t type_code);
