// SPDX-License-Identifier: GPL-3.0-or-later
// Runtime strings: every text of the system. One contiguous byte heap with bump placement,
// take-over of temporaries on assignment, and compaction plus growth when the heap is full.
// The store belongs to the program thread alone; it has no lock.
#pragma once

#include <cstdint>

struct RtString {
    uint8_t* data = nullptr;
    int32_t len = 0;
    uint8_t in_low_memory = 0;
    void* low_memory_entry = nullptr;
    uint32_t low_memory_entry_offset = 0;
    uint32_t list_index = 0;
    uint8_t is_temp = 0;
    uint32_t temp_index = 0; // 0: not in the TempList
    uint8_t is_fixed = 0;
    uint8_t is_readonly = 0;
    void* field_binding = nullptr;
};

// Creates the store (descriptor pool, heap, lists) and the two permanent strings. Calling it
// again starts a fresh store (tests); every earlier string is then invalid.
void rts_store_init();

// A new heap string of length bytes for the caller to fill; listed as a temporary when
// temporary is non-zero.
RtString* rts_new(int32_t length, int temporary);
// Read-only temporaries over constant text (nothing is copied).
RtString* rts_from_text(const char* text);
RtString* rts_from_bytes(const char* text, int32_t length);
// Releases the descriptor and, for a heap string, its place in the heap.
void rts_free(RtString* s);
// d takes the value of s; a temporary s is consumed. Returns d.
RtString* rts_assign(RtString* d, RtString* s);
// a followed by b (may return a or b itself when the other is empty).
RtString* rts_concat(RtString* a, RtString* b);

// The TempList count: the level a statement saves and cleans back to.
uint32_t rts_temp_level();
// Releases every temporary listed at or above level.
void rts_release_temps(uint32_t level);
// Releases the temporaries at or above level and hands back value, to wrap a tested value.
template <class T> T rts_cleanup_temps(uint32_t level, T value) {
    rts_release_temps(level);
    return value;
}

// The permanent empty string and the permanent one-space string.
RtString* rts_empty();
RtString* rts_space();
