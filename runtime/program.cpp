// SPDX-License-Identifier: GPL-3.0-or-later
// The GOSUB stack, the variable arena and program_reset: the services the program thread calls
// between and inside the game's statements.
#include "runtime/program.h"

#include "base/flags.h"
#include "base/platform.h"
#include "errors/errors.h"
#include "values/data_block.h"

#include <memory>
#include <new>

// ---- GOSUB stack ----

namespace {
GosubStack gosub;
}

GosubStack& gosub_stack() {
    return gosub;
}

void gosub_grow() {
    if (static_cast<int32_t>(gosub.capacity) < 0) err_out_of_memory(critical_out_of_stack_space);
    const uint32_t capacity = gosub.capacity * 2;
    try {
        gosub.entries.resize(capacity);
    } catch (const std::bad_alloc&) {
        err_out_of_memory(critical_out_of_stack_space);
    }
    gosub.capacity = capacity;
}

void gosub_push(uint32_t return_point) {
    gosub.entries[gosub.depth] = return_point;
    ++gosub.depth;
    if (gosub.depth == gosub.capacity) gosub_grow();
}

uint32_t gosub_pop() {
    if (gosub.depth == 0) {
        err_raise(error_return_without_gosub);
        return 0;
    }
    return gosub.entries[--gosub.depth];
}

// ---- variable arena ----

namespace {

struct VarArena {
    // Every block stays allocated for the life of the process: variables carved from an
    // earlier block keep their storage when a new block is opened.
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    size_t size = 0;
    size_t used = 0;
};
VarArena arena;

// Opens a block of size bytes and carves the first used bytes of it; exhaustion is critical.
uint8_t* open_block(size_t size, size_t used) {
    uint8_t* block = new (std::nothrow) uint8_t[size];
    if (!block) err_out_of_memory(critical_variable_arena);
    arena.blocks.emplace_back(block);
    arena.size = size;
    arena.used = used;
    return block;
}

} // namespace

void var_arena_init() {
    // Blocks live as long as the process: a second run in one process carves from them.
    if (arena.blocks.empty()) open_block(1048576, 0);
}

void* var_alloc(size_t n) {
    if (arena.blocks.empty()) var_arena_init();
    if (arena.used + n < arena.size) {
        void* p = arena.blocks.back().get() + arena.used;
        arena.used += n;
        return p;
    }
    return open_block(n + 2 * arena.size, n);
}

// ---- restart ----

namespace {
constexpr int max_reset_hooks = 16;
ResetHook reset_hooks[max_reset_hooks];
int reset_hook_count = 0;
} // namespace

void program_reset_register(ResetHook hook) {
    for (int i = 0; i < reset_hook_count; ++i) {
        if (reset_hooks[i] == hook) return;
    }
    if (reset_hook_count < max_reset_hooks) reset_hooks[reset_hook_count++] = hook;
}

void program_reset() {
    for (int i = 0; i < reset_hook_count; ++i)
        reset_hooks[i]();
    data_reset();
    gosub.depth = 0;
}
