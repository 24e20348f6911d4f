// SPDX-License-Identifier: GPL-3.0-or-later
// The program thread's services beside the statement protocol (included here, as every caller
// of these needs it too): the GOSUB stack, the variable arena, the reset for a restart and the
// end of the program. All of it runs on the program thread.
#pragma once

#include "base/program_thread.h"
#include "protocol/statement.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The game's END: "Press any key to continue" on the bottom row, then the end of the program.
[[noreturn]] void program_end();

// The GOSUB return stack: 32-bit return points, starting with room for 16 384.
struct GosubStack {
    std::vector<uint32_t> entries = std::vector<uint32_t>(16384);
    uint32_t depth = 0;
    uint32_t capacity = 16384;
};
GosubStack& gosub_stack();
// Stores a return point (growing the stack as needed).
void gosub_push(uint32_t return_point);
// Takes the newest return point; on an empty stack raises error 3 and returns 0.
uint32_t gosub_pop();
// Doubles the capacity; critical error 256 when it cannot.
void gosub_grow();

// The store the game's numbers and arrays are carved from: 1 MiB blocks that never move.
// Exhaustion is critical error 504.
void* var_alloc(size_t n);
void var_arena_init();

// Hooks through which program_reset clears what belongs to others (the game's variables).
using ResetHook = void (*)();
void program_reset_register(ResetHook hook);
// Every variable back to its start state (through the hooks), the data pointer to 0, the GOSUB
// stack emptied.
void program_reset();
