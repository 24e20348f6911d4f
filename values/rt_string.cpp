// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime string store. In call order: rts_store_init builds the pool, heap and lists and
// the two permanent strings; rts_new places bytes by bumping heap_used (a 32-byte gap after
// each string so it can grow in place); rts_assign takes over a temporary's bytes, copies, or
// grows the destination in place / relocates it; rts_free and rts_release_temps release
// strings and pull heap_used back; heap_make_room compacts and then grows the heap.
//
// Any placement may move the heap: nothing here keeps a heap pointer across a call that
// places bytes, and heap bytes are moved with memmove because a string and its source may
// overlap. Exhausted memory is a critical error (508-515) that ends the process.
#include "values/rt_string.h"

#include "errors/errors.h"
#include "values/string_store.h"

#include <cstdlib>
#include <cstring>

namespace {

StringStore store;

void ensure_store() {
    if (!store.heap.base) rts_store_init();
}

// ---- descriptors ----

// A zeroed descriptor: the top of the released stack, else the next one of the current block.
RtString* take_descriptor() {
    DescriptorPool& p = store.pool;
    if (p.released_count > 0) {
        RtString* d = p.released[--p.released_count];
        *d = RtString{};
        return d;
    }
    if (p.blocks.empty() || p.handed_out == rts_descriptor_block) {
        auto* block = static_cast<RtString*>(std::calloc(rts_descriptor_block, sizeof(RtString)));
        if (!block) err_out_of_memory(critical_released_descriptors);
        p.blocks.push_back(block);
        p.handed_out = 0;
    }
    return &p.blocks.back()[p.handed_out++];
}

void release_descriptor(RtString* d) {
    DescriptorPool& p = store.pool;
    if (p.released_count == p.released_capacity) {
        const uint64_t cap = uint64_t{p.released_capacity} * 2;
        auto* grown = static_cast<RtString**>(std::realloc(p.released, cap * sizeof(RtString*)));
        if (!grown) err_out_of_memory(critical_released_descriptors);
        p.released = grown;
        p.released_capacity = static_cast<uint32_t>(cap);
    }
    p.released[p.released_count++] = d;
}

// ---- lists ----

bool list_resize(RtList& l, uint32_t capacity) {
    auto* grown = static_cast<RtString**>(
        std::realloc(l.entries, (uint64_t{capacity} + 1) * sizeof(RtString*)));
    if (!grown) return false;
    l.entries = grown;
    l.capacity = capacity;
    return true;
}

// Slides the live entries down over the empty marks; doubles the capacity when the list is
// still at least half full.
void list_compact(RtList& l, ErrorNumber failure) {
    uint32_t live = 0;
    for (uint32_t i = 0; i < l.count; ++i) {
        RtString* e = l.entries[i];
        if (e == rts_empty_mark) continue;
        l.entries[live] = e;
        e->list_index = live;
        ++live;
    }
    l.count = live;
    if (live >= l.capacity / 2 && !list_resize(l, l.capacity * 2)) err_out_of_memory(failure);
}

// Appends to the HeapList or the low-memory list (positions are address order there).
void list_append(RtList& l, RtString* s, ErrorNumber failure) {
    if (l.count > l.capacity) list_compact(l, failure);
    s->list_index = l.count;
    l.entries[l.count++] = s;
}

// Lists s in the TempList; temp_index values are positions, so the list only ever grows.
void temp_append(RtString* s) {
    RtList& t = store.temp_list;
    if (t.count > t.capacity && !list_resize(t, t.capacity * 2))
        err_out_of_memory(critical_temp_list);
    s->temp_index = t.count;
    t.entries[t.count++] = s;
    s->is_temp = 1;
}

// ---- heap ----

uint64_t offset_of(const uint8_t* p) {
    return static_cast<uint64_t>(p - store.heap.base);
}

// Closes every gap of more than 32 bytes, then grows the heap geometrically unless the live
// bytes leave room for need with headroom. The heap may move: live entries are re-pointed.
void heap_make_room(uint64_t need) {
    StringHeap& h = store.heap;
    RtList& l = store.heap_list;
    uint8_t* dest = h.base;
    if (l.count != 0) {
        h.used = 0;
        for (uint32_t i = 0; i < l.count; ++i) {
            RtString* e = l.entries[i];
            if (e == rts_empty_mark) continue;
            if (offset_of(e->data) > offset_of(dest) + rts_gap) {
                std::memmove(dest, e->data, static_cast<size_t>(e->len));
                e->data = dest;
            }
            dest = e->data + e->len;
            h.used = offset_of(dest);
        }
    }
    if (need + 2 * h.used + rts_gap < h.size) return;

    const uint64_t new_size = need + 2 * h.size;
    const uintptr_t old_base = reinterpret_cast<uintptr_t>(h.base);
    auto* grown = static_cast<uint8_t*>(std::realloc(h.base, new_size));
    if (!grown) err_out_of_memory(critical_string_heap);
    h.base = grown;
    h.size = new_size;
    const uintptr_t new_base = reinterpret_cast<uintptr_t>(grown);
    if (new_base == old_base) return;
    for (uint32_t i = 0; i < l.count; ++i) {
        RtString* e = l.entries[i];
        if (e == rts_empty_mark) continue;
        e->data =
            reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(e->data) - old_base + new_base);
    }
}

bool is_heap_string(const RtString* s) {
    return !s->is_fixed && !s->is_readonly && !s->in_low_memory;
}

// Moves d to the top of the heap with s's bytes. s may be a heap string dropped from the list
// just before (trailing-entry cut); its bytes then stay where they are while the heap is
// compacted below them, but the heap may still move as a whole.
void heap_relocate(RtString* d, RtString* s) {
    StringHeap& h = store.heap;
    RtList& l = store.heap_list;
    const uint64_t n = static_cast<uint32_t>(s->len);
    l.entries[d->list_index] = rts_empty_mark;

    const bool s_in_heap = is_heap_string(s);
    const bool s_listed = s_in_heap && s->list_index < l.count && l.entries[s->list_index] == s;
    const uint64_t s_offset = s_in_heap ? offset_of(s->data) : 0;
    if (n + h.used > h.size) heap_make_room(n);
    if (s_in_heap && !s_listed) s->data = h.base + s_offset;

    list_append(l, d, critical_heap_list);
    d->data = h.base + h.used;
    d->len = s->len;
    h.used += n;
    std::memmove(d->data, s->data, n);
}

bool fits_in_heap(const RtString* d, int32_t len) {
    return offset_of(d->data) + static_cast<uint32_t>(len) <= store.heap.size;
}

// d (a heap string) takes the longer value of s: in place when nothing live follows within
// reach, else relocated.
void heap_grow(RtString* d, RtString* s) {
    StringHeap& h = store.heap;
    RtList& l = store.heap_list;
    const int32_t n = s->len;
    auto grow_in_place = [&](bool at_top) {
        std::memmove(d->data, s->data, static_cast<size_t>(n));
        d->len = n;
        if (at_top) h.used = offset_of(d->data) + static_cast<uint32_t>(n);
    };

    if (d->list_index + 1 == l.count) {
        if (fits_in_heap(d, n)) return grow_in_place(true);
        return heap_relocate(d, s);
    }
    for (uint32_t i = d->list_index + 1; i < l.count; ++i) {
        RtString* r = l.entries[i];
        if (r == rts_empty_mark || (r == s && s->is_temp)) continue;
        if (offset_of(r->data) >= offset_of(d->data) + static_cast<uint32_t>(n)) {
            return grow_in_place(false);
        }
        return heap_relocate(d, s);
    }
    l.count = d->list_index + 1;
    if (fits_in_heap(d, n)) return grow_in_place(true);
    heap_relocate(d, s);
}

// ---- low memory ----

void low_write_record(RtString* s) {
    const uint16_t len = static_cast<uint16_t>(s->len);
    const uint16_t off = static_cast<uint16_t>(s->data - store.low.bytes);
    auto* record = static_cast<uint8_t*>(s->low_memory_entry);
    std::memcpy(record, &len, 2);
    std::memcpy(record + 2, &off, 2);
}

// A permanent low-memory string with its own record.
RtString* low_new(const char* text, int32_t len) {
    LowMemoryArea& a = store.low;
    if (a.records_used + 4 > LowMemoryArea::record_area)
        err_out_of_memory(critical_low_memory_records);
    if (a.bytes_used + static_cast<uint32_t>(len) > LowMemoryArea::size)
        err_out_of_memory(critical_low_memory_bytes);
    RtString* s = take_descriptor();
    s->in_low_memory = 1;
    s->data = a.bytes + a.bytes_used;
    s->len = len;
    std::memcpy(s->data, text, static_cast<size_t>(len));
    a.bytes_used += static_cast<uint32_t>(len);
    s->low_memory_entry = a.bytes + a.records_used;
    s->low_memory_entry_offset = a.records_used;
    a.records_used += 4;
    list_append(store.low_list, s, critical_low_memory_list);
    low_write_record(s);
    return s;
}

// A low-memory d takes the longer value of s: in place when its bytes are the last placed,
// else at the top of the area. The area does not grow.
void low_grow(RtString* d, RtString* s) {
    LowMemoryArea& a = store.low;
    const uint32_t n = static_cast<uint32_t>(s->len);
    const uint32_t start = static_cast<uint32_t>(d->data - a.bytes);
    if (start + static_cast<uint32_t>(d->len) == a.bytes_used) {
        if (start + n > LowMemoryArea::size) err_out_of_memory(critical_low_memory_area);
        a.bytes_used = start + n;
    } else {
        if (a.bytes_used + n > LowMemoryArea::size) err_out_of_memory(critical_low_memory_area);
        d->data = a.bytes + a.bytes_used;
        a.bytes_used += n;
    }
    std::memmove(d->data, s->data, n);
    d->len = s->len;
}

void free_store() {
    for (RtString* block : store.pool.blocks)
        std::free(block);
    std::free(store.pool.released);
    std::free(store.heap.base);
    std::free(store.heap_list.entries);
    std::free(store.temp_list.entries);
    std::free(store.low_list.entries);
    std::free(store.low.bytes);
    store = StringStore{};
}

} // namespace

const StringStore& rts_store() {
    ensure_store();
    return store;
}

void rts_store_init() {
    free_store();
    DescriptorPool& p = store.pool;
    p.released = static_cast<RtString**>(std::malloc(rts_descriptor_block * sizeof(RtString*)));
    if (!p.released) err_out_of_memory(critical_released_descriptors);
    p.released_capacity = rts_descriptor_block;

    if (!list_resize(store.heap_list, rts_list_capacity)) err_out_of_memory(critical_heap_list);
    if (!list_resize(store.temp_list, rts_list_capacity)) err_out_of_memory(critical_temp_list);
    if (!list_resize(store.low_list, rts_list_capacity))
        err_out_of_memory(critical_low_memory_list);
    // Entry 0 of the TempList is never used: downward scans for empty marks stop there.
    store.temp_list.entries[0] = nullptr;
    store.temp_list.count = 1;

    store.heap.base = static_cast<uint8_t*>(std::malloc(rts_heap_start_size));
    if (!store.heap.base) err_out_of_memory(critical_string_heap);
    store.heap.size = rts_heap_start_size;

    store.low.bytes = static_cast<uint8_t*>(std::calloc(LowMemoryArea::size, 1));
    if (!store.low.bytes) err_out_of_memory(critical_low_memory_records);
    store.empty = low_new("", 0);
    store.space = low_new(" ", 1);
}

RtString* rts_new(int32_t length, int temporary) {
    ensure_store();
    StringHeap& h = store.heap;
    const uint64_t n = static_cast<uint32_t>(length);
    if (n + h.used + rts_gap > h.size) heap_make_room(n + rts_gap);
    RtString* s = take_descriptor();
    s->data = h.base + h.used;
    s->len = length;
    h.used += n + rts_gap;
    list_append(store.heap_list, s, critical_heap_list);
    if (temporary) temp_append(s);
    return s;
}

RtString* rts_from_bytes(const char* text, int32_t length) {
    ensure_store();
    RtString* s = take_descriptor();
    static char nothing[1] = {0};
    s->data = reinterpret_cast<uint8_t*>(const_cast<char*>(text ? text : nothing));
    s->len = text ? length : 0;
    s->is_readonly = 1;
    temp_append(s);
    return s;
}

RtString* rts_from_text(const char* text) {
    return rts_from_bytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

void rts_free(RtString* s) {
    // File record buffers do not exist in this system: there is nothing to unbind from.
    s->field_binding = nullptr;

    if (s->temp_index != 0) {
        RtList& t = store.temp_list;
        t.entries[s->temp_index] = rts_empty_mark;
        while (t.entries[t.count - 1] == rts_empty_mark)
            --t.count;
    }
    if (!s->is_fixed && !s->is_readonly) {
        if (s->in_low_memory) {
            RtList& l = store.low_list;
            l.entries[s->list_index] = rts_empty_mark;
            if (s->list_index + 1 == l.count) --l.count;
        } else {
            RtList& l = store.heap_list;
            StringHeap& h = store.heap;
            l.entries[s->list_index] = rts_empty_mark;
            while (l.count > 0 && l.entries[l.count - 1] == rts_empty_mark)
                --l.count;
            if (l.count > 0) {
                const RtString* last = l.entries[l.count - 1];
                const uint64_t end = offset_of(last->data) + static_cast<uint32_t>(last->len);
                h.used = end + rts_gap < h.size ? end + rts_gap : h.size;
            } else {
                h.used = 0;
            }
        }
    }
    release_descriptor(s);
}

RtString* rts_assign(RtString* d, RtString* s) {
    if (d == s) {
        // Assigning a string to itself changes nothing (and must not consume it).
    } else if (d->is_fixed) {
        const int32_t n = s->len < d->len ? s->len : d->len;
        std::memmove(d->data, s->data, static_cast<size_t>(n));
        std::memset(d->data + n, ' ', static_cast<size_t>(d->len - n));
        if (s->is_temp) rts_free(s);
    } else if (s->is_temp && !s->is_fixed && !s->is_readonly &&
               s->in_low_memory == d->in_low_memory) {
        // Take-over: d moves onto the temporary's bytes and list entry; no byte is copied.
        RtList& l = d->in_low_memory ? store.low_list : store.heap_list;
        RtList& t = store.temp_list;
        l.entries[d->list_index] = rts_empty_mark;
        l.entries[s->list_index] = d;
        d->list_index = s->list_index;
        t.entries[s->temp_index] = rts_empty_mark;
        if (s->temp_index + 1 == t.count) --t.count;
        d->data = s->data;
        d->len = s->len;
        release_descriptor(s);
    } else {
        if (d->len >= s->len) {
            std::memmove(d->data, s->data, static_cast<size_t>(s->len));
            d->len = s->len;
        } else if (d->in_low_memory) {
            low_grow(d, s);
        } else {
            heap_grow(d, s);
        }
        if (s->is_temp) rts_free(s);
    }
    if (d->low_memory_entry) low_write_record(d);
    return d;
}

RtString* rts_concat(RtString* a, RtString* b) {
    if (b->len == 0) return a;
    if (a->len == 0) return b;
    RtString* r = rts_new(a->len + b->len, 1);
    // rts_new may have moved the heap: a's and b's data are read only now.
    std::memmove(r->data, a->data, static_cast<size_t>(a->len));
    std::memmove(r->data + a->len, b->data, static_cast<size_t>(b->len));
    if (a->is_temp) rts_free(a);
    if (b->is_temp && b != a) rts_free(b);
    return r;
}

uint32_t rts_temp_level() {
    ensure_store();
    return store.temp_list.count;
}

void rts_release_temps(uint32_t level) {
    ensure_store();
    RtList& t = store.temp_list;
    if (level < 1) level = 1; // entry 0 is not a string
    while (t.count > level) {
        --t.count;
        RtString* e = t.entries[t.count];
        if (e != rts_empty_mark) rts_free(e);
    }
}

RtString* rts_empty() {
    ensure_store();
    return store.empty;
}

RtString* rts_space() {
    ensure_store();
    return store.space;
}
