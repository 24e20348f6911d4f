// SPDX-License-Identifier: GPL-3.0-or-later
// The record behind the runtime strings: descriptor pool, byte heap, the three lists and the
// low-memory area of the two permanent strings. Only the string store writes it; tests and
// diagnostics read it to check the store's invariants.
#pragma once

#include "values/rt_string.h"

#include <cstdint>
#include <vector>

// A released list position holds this mark.
inline RtString* const rts_empty_mark = reinterpret_cast<RtString*>(~uintptr_t{0});

// HeapList, TempList and the low-memory list: capacity + 1 entries, count in use.
struct RtList {
    RtString** entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

struct DescriptorPool {
    std::vector<RtString*> blocks; // every block ever allocated; descriptors never go back
    uint32_t handed_out = 0;       // descriptors of the newest block already given out
    RtString** released = nullptr; // the released-descriptor stack
    uint32_t released_count = 0;
    uint32_t released_capacity = 0;
};

struct StringHeap {
    uint8_t* base = nullptr;
    uint64_t size = 0;
    uint64_t used = 0; // offset of the first free byte
};

// Bytes of the emulated low memory given to strings: 4-byte records (16-bit length, 16-bit
// offset) from the bottom, string bytes above the record area.
struct LowMemoryArea {
    static constexpr uint32_t size = 65536;
    static constexpr uint32_t record_area = 1024;
    uint8_t* bytes = nullptr;
    uint32_t records_used = 0;
    uint32_t bytes_used = record_area;
};

struct StringStore {
    DescriptorPool pool;
    StringHeap heap;
    RtList heap_list;
    RtList temp_list;
    RtList low_list;
    LowMemoryArea low;
    RtString* empty = nullptr;
    RtString* space = nullptr;
};

inline constexpr uint32_t rts_descriptor_block = 65536;
inline constexpr uint32_t rts_list_capacity = 65535;
inline constexpr uint64_t rts_heap_start_size = 1048576;
inline constexpr uint32_t rts_gap = 32;

// The store in use (created by rts_store_init, or on first use).
const StringStore& rts_store();

// Strings alive now: descriptors given out and not released (the two permanent ones among
// them). For tests that look for strings nothing frees (the store is its own pool, which a leak
// checker cannot see into).
inline uint64_t rts_live_count(const StringStore& s) {
    const DescriptorPool& p = s.pool;
    if (p.blocks.empty()) return 0;
    return uint64_t{p.blocks.size() - 1} * rts_descriptor_block + p.handed_out - p.released_count;
}
