// SPDX-License-Identifier: GPL-3.0-or-later
// Typed-line input: the player types a line that is split at commas into fields, one per
// target variable. Every key is echoed at once; a key that makes the line invalid for its
// targets is taken back at once, and the field being typed is stored into its target after
// every accepted change, so Enter only ends the input.
#pragma once

#include "input/field_check.h"

#include <array>
#include <cstdint>

// One target: its type code (see field_check.h) and its storage (an RtString* for strings,
// else the number itself: int8_t ... uint64_t, float, double or long double).
struct InputVar {
    uint32_t type_code = 0;
    void* target = nullptr;
};

// The targets of one input statement, numbered 1 to 256; the caller fills them before each call.
struct InputVarList {
    static constexpr int max_entries = 256;
    std::array<InputVar, max_entries + 1> entries{}; // entry 0 unused
    InputVar& operator[](int i) { return entries[i]; }
};
InputVarList& inp_vars();
// No targets, no line being read, no key refused yet: line input's start state (runtime_reset).
void inp_reset();

// Reads one line into the targets 1..count of inp_vars() on the write page, which already shows
// the prompt. A non-zero low byte of finish_line ends the line on the screen after Enter.
// Returns at once while an error is pending, and as soon as the stop flag is seen (the program is
// ending: nothing is restored). A page copy that cannot be made is critical error 516 or 517.
void inp_read_line(int count, int finish_line);

// What the seam tells a front end (front_end_refused_keys, front_end_waits_for): how many keys
// line input has taken back so far because they made the line invalid, and what the line being
// read takes: none (no line is read), numbers (every target is a number), text (any other line).
uint32_t inp_refused_keys();
enum class LineKind : uint8_t { none, numbers, text };
LineKind inp_line_kind();
