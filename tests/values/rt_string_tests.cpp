/*
 * Tests the runtime string store. Strings live in a bump-allocated heap that leaves a 32-byte gap
 * after each new string. A HeapList keeps heap strings in address order, and a TempList tracks
 * temporaries, with entry 0 held empty. Released descriptors are recycled from a pool, and a
 * low-memory area keeps 16-bit length/offset records. Hand-written cases pin placement, take-over
 * on assignment, in-place growth, relocation, compaction and the growth of the heap and lists. A
 * randomized model mirrors every string with a std::string and checks the lists and bytes as it
 * goes.
 */
#include "values/rt_string.h"
#include "values/string_functions.h"
#include "values/string_store.h"

#include "tests/flags_fixture.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

std::string text(const RtString* s) {
    // Reads exactly len bytes, so it works with or without a terminator after the data.
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->len));
}

uint64_t offset(const RtString* s) {
    // Meaningful only for heap strings; literals and low-memory strings point outside the heap
    // area.
    return static_cast<uint64_t>(s->data - rts_store().heap.base);
}

// A string variable as the game makes it: a non-temporary of length 0, then assigned.
RtString* variable(const std::string& value = "") {
    // Assigning from rts_from_bytes, a read-only temporary, leaves v a non-temporary heap string
    // holding its own copy.
    RtString* v = rts_new(0, 0);
    if (!value.empty())
        rts_assign(v, rts_from_bytes(value.data(), static_cast<int32_t>(value.size())));
    return v;
}

// A new heap string holding value, placed as rts_new places it (gap of 32 after it).
RtString* placed(const std::string& value, int temporary) {
    // The bytes are written straight into the new string, so no other string moves and the 32-byte
    // gap follows it.
    RtString* t = rts_new(static_cast<int32_t>(value.size()), temporary);
    std::memcpy(t->data, value.data(), value.size());
    return t;
}

// A heap temporary holding value (a computed result, not a literal).
RtString* heap_temp(const std::string& value) {
    return placed(value, 1);
}

uint32_t live_heap_entries() {
    const RtList& l = rts_store().heap_list;
    uint32_t live = 0;
    // Counts slots not holding rts_empty_mark, so holes left by released strings are not counted.
    for (uint32_t i = 0; i < l.count; ++i)
        live += l.entries[i] != rts_empty_mark;
    return live;
}

class StringStoreTest : public VirtualWorld {
  protected:
    const StringStore& store = rts_store();
};

TEST_F(StringStoreTest, fresh_store_has_the_start_sizes_and_the_two_permanent_strings) {
    // Start sizes: a 1 MiB heap and list capacities of 65535. TempList starts at count 1 because
    // entry 0 is reserved, and the low list holds the empty string and the space.
    EXPECT_EQ(store.heap.size, 1048576u);
    EXPECT_EQ(store.heap.used, 0u);
    EXPECT_EQ(store.heap_list.count, 0u);
    EXPECT_EQ(store.heap_list.capacity, 65535u);
    EXPECT_EQ(store.temp_list.count, 1u);
    EXPECT_EQ(store.temp_list.capacity, 65535u);
    EXPECT_EQ(store.low_list.count, 2u);
    EXPECT_EQ(store.pool.released_capacity, 65536u);

    RtString* empty = rts_empty();
    RtString* space = rts_space();
    EXPECT_EQ(empty->len, 0);
    EXPECT_EQ(text(space), " ");
    for (RtString* s : {empty, space}) {
        EXPECT_EQ(s->in_low_memory, 1);
        EXPECT_EQ(s->is_temp, 0);
        // The record holds the 16-bit length, then the 16-bit offset of the bytes.
        uint16_t record[2];
        std::memcpy(record, s->low_memory_entry, 4);
        EXPECT_EQ(record[0], s->len);
        EXPECT_EQ(store.low.bytes + record[1], s->data);
    }
}

TEST_F(StringStoreTest, new_strings_are_placed_by_bump_with_a_32_byte_gap) {
    // Worked placement: a has 10 bytes at 0, so b lands at 10+32 = 42. b has 0 bytes, so c lands
    // at 42+32 = 74, and used becomes 74+5+32 = 111. The temp level is 2, counting the reserved
    // entry and b.
    RtString* a = rts_new(10, 0);
    RtString* b = rts_new(0, 1);
    RtString* c = rts_new(5, 0);
    EXPECT_EQ(offset(a), 0u);
    EXPECT_EQ(offset(b), 42u);
    EXPECT_EQ(offset(c), 74u);
    EXPECT_EQ(store.heap.used, 111u);
    EXPECT_EQ(a->list_index, 0u);
    EXPECT_EQ(c->list_index, 2u);
    EXPECT_EQ(a->temp_index, 0u);
    EXPECT_EQ(b->temp_index, 1u);
    EXPECT_EQ(b->is_temp, 1);
    EXPECT_EQ(rts_temp_level(), 2u);
}

TEST_F(StringStoreTest, literals_are_read_only_temporaries_over_the_text_itself) {
    // The descriptor points at the caller's array itself, so nothing is copied and heap.used stays
    // 0.
    static const char hello[] = "hello";
    RtString* s = rts_from_text(hello);
    EXPECT_EQ(s->data, reinterpret_cast<const uint8_t*>(hello));
    EXPECT_EQ(s->len, 5);
    EXPECT_EQ(s->is_readonly, 1);
    EXPECT_EQ(s->is_temp, 1);
    EXPECT_EQ(rts_from_text(nullptr)->len, 0);
    // An explicit length of 2 takes only "ab" from "abc".
    EXPECT_EQ(rts_from_bytes("abc", 2)->len, 2);
    EXPECT_EQ(store.heap.used, 0u); // nothing copied
}

TEST_F(StringStoreTest, concat_with_an_empty_side_returns_the_other_argument_itself) {
    RtString* a = variable("abc");
    RtString* empty_temp = rts_from_text("");
    // The shortcut releases nothing. The empty literal keeps TempList slot 1, the first one after
    // the reserved entry.
    EXPECT_EQ(rts_concat(a, empty_temp), a);
    EXPECT_EQ(empty_temp->temp_index, 1u) << "an empty temporary b stays listed until cleanup";
    RtString* b = rts_from_text("xyz");
    EXPECT_EQ(rts_concat(rts_empty(), b), b);
}

TEST_F(StringStoreTest, concat_makes_a_temporary_and_releases_temporary_arguments) {
    RtString* a = variable("ab");
    RtString* t = heap_temp("cd");
    // The inner concat makes temporary "abcd" and releases t. The outer concat releases that
    // intermediate and the literal "ef", leaving only a and r live.
    RtString* r = rts_concat(rts_concat(a, t), rts_from_text("ef"));
    EXPECT_EQ(text(r), "abcdef");
    EXPECT_EQ(text(a), "ab");
    EXPECT_EQ(r->is_temp, 1);
    // The intermediate and both temporary arguments were released: only r is listed above a.
    EXPECT_EQ(live_heap_entries(), 2u);
}

TEST_F(StringStoreTest, assigning_to_a_fixed_length_string_truncates_or_pads_with_spaces) {
    uint8_t bytes[5];
    // The descriptor lives on the stack over caller-owned bytes, so assignment must copy into
    // those 5 bytes and never reallocate.
    RtString fixed;
    fixed.data = bytes;
    fixed.len = 5;
    fixed.is_fixed = 1;
    struct Case {
        const char* value;
        const char* stored;
    } cases[] = {{"abcdefg", "abcde"}, {"ab", "ab   "}, {"", "     "}, {"vwxyz", "vwxyz"}};
    for (const Case& c : cases) {
        const uint32_t level = rts_temp_level();
        EXPECT_EQ(rts_assign(&fixed, rts_from_text(c.value)), &fixed);
        EXPECT_EQ(text(&fixed), c.stored) << c.value;
        EXPECT_EQ(bytes, fixed.data) << "fixed bytes never move";
        EXPECT_EQ(rts_temp_level(), level) << "the source temporary is released";
    }
}

TEST_F(StringStoreTest, assigning_a_disposable_temporary_takes_over_its_bytes) {
    RtString* v = variable();
    const uint32_t v_old_index = v->list_index;
    RtString* t = heap_temp("taken over");
    uint8_t* t_bytes = t->data;
    const uint32_t t_list_index = t->list_index;
    const uint32_t level_before = rts_temp_level();

    // Take-over works like this: v's old HeapList slot becomes an empty mark, v moves into t's
    // slot, and t's descriptor goes onto pool.released.
    EXPECT_EQ(rts_assign(v, t), v);
    EXPECT_EQ(v->data, t_bytes) << "no copy: v sits on the temporary's bytes";
    EXPECT_EQ(text(v), "taken over");
    EXPECT_EQ(store.heap_list.entries[v_old_index], rts_empty_mark);
    EXPECT_EQ(v->list_index, t_list_index);
    EXPECT_EQ(store.heap_list.entries[t_list_index], v);
    EXPECT_EQ(rts_temp_level(), level_before - 1) << "it was the top TempList entry";
    EXPECT_EQ(v->is_temp, 0);
    // The temporary's descriptor is recycled (zeroed) by the next request.
    ASSERT_GT(store.pool.released_count, 0u);
    EXPECT_EQ(store.pool.released[store.pool.released_count - 1], t);
    RtString* next = rts_from_text("x");
    // The recycled descriptor comes back zeroed, so a read-only literal built on it has list_index
    // 0.
    EXPECT_EQ(next, t);
    EXPECT_EQ(next->list_index, 0u);
}

TEST_F(StringStoreTest, take_over_of_a_temporary_below_the_top_leaves_the_temp_count) {
    RtString* v = variable();
    RtString* t = heap_temp("below");
    rts_from_text("top");
    // level is 3: the reserved entry, t in slot 1, and "top" in slot 2. So t's slot, level-2,
    // turns into an empty mark and the count stays.
    const uint32_t level = rts_temp_level();
    rts_assign(v, t);
    EXPECT_EQ(rts_temp_level(), level);
    EXPECT_EQ(store.temp_list.entries[level - 2], rts_empty_mark);
}

TEST_F(StringStoreTest, last_heap_string_grows_in_place_and_heap_used_becomes_its_end) {
    RtString* keep = variable("first");
    RtString* v = variable("ab");
    uint8_t* before = v->data;
    const std::string longer = "a considerably longer value than before";
    // v is the highest heap string, so it can grow past its old gap without moving.
    rts_assign(v, rts_from_text(longer.c_str()));
    EXPECT_EQ(v->data, before);
    EXPECT_EQ(text(v), longer);
    EXPECT_EQ(store.heap.used, offset(v) + longer.size()) << "no gap after an in-place growth";
    EXPECT_EQ(text(keep), "first");
}

TEST_F(StringStoreTest, shorter_value_is_copied_into_place_and_keeps_the_room) {
    RtString* v = variable("longer value");
    RtString* w = variable("after");
    uint8_t* before = v->data;
    rts_assign(v, rts_from_text("short"));
    EXPECT_EQ(v->data, before);
    EXPECT_EQ(text(v), "short");
    // The room left behind still belongs to v: growing back to 12 bytes stays in place.
    rts_assign(v, rts_from_text("twelve bytes"));
    EXPECT_EQ(v->data, before);
    EXPECT_EQ(text(w), "after");
}

TEST_F(StringStoreTest, growth_beside_a_live_neighbour_stays_in_place_only_while_it_fits) {
    // v (length 0) at 0, w at 32: 32 bytes fit before w, 33 do not.
    RtString* v = variable();
    RtString* w = variable("w");
    ASSERT_EQ(offset(w), 32u);
    const std::string fits(32, 'f');
    rts_assign(v, rts_from_bytes(fits.data(), 32));
    EXPECT_EQ(offset(v), 0u);
    EXPECT_EQ(text(v), fits);

    const uint64_t top = store.heap.used;
    const uint32_t old_index = v->list_index;
    const std::string too_long(33, 'g');
    // 33 bytes would run into w at offset 32, so v is moved to heap.used and its old slot is
    // marked empty.
    rts_assign(v, rts_from_bytes(too_long.data(), 33));
    EXPECT_EQ(offset(v), top) << "relocated to heap_used";
    EXPECT_EQ(store.heap.used, top + 33) << "no gap after a relocated string";
    EXPECT_EQ(store.heap_list.entries[old_index], rts_empty_mark);
    EXPECT_EQ(store.heap_list.entries[v->list_index], v);
    EXPECT_EQ(text(v), too_long);
    EXPECT_EQ(text(w), "w");
}

TEST_F(StringStoreTest, growth_with_only_empty_marks_after_drops_them_and_moves_in_place) {
    // a takes over an older temporary: a's newer, empty-marked entry stays after it.
    RtString* t = heap_temp("cc");
    RtString* a = variable();
    const uint32_t a_old_index = a->list_index;
    // After taking over t, a holds t's slot 0, and its own slot 1 is left as an empty mark at the
    // end of the list.
    rts_assign(a, t);
    ASSERT_EQ(store.heap_list.count, 2u);
    ASSERT_EQ(store.heap_list.entries[a_old_index], rts_empty_mark);
    ASSERT_EQ(a->list_index, 0u);

    const std::string big(200, 'z');
    uint8_t* before = a->data;
    rts_assign(a, rts_from_bytes(big.data(), 200));
    EXPECT_EQ(a->data, before);
    EXPECT_EQ(store.heap_list.count, 1u) << "the trailing entries are dropped";
    EXPECT_EQ(store.heap.used, offset(a) + 200);
    EXPECT_EQ(text(a), big);
}

TEST_F(StringStoreTest, growth_past_the_end_of_the_heap_area_relocates_after_making_room) {
    // A string near the end of the heap area cannot grow in place beyond it.
    RtString* filler = rts_new(1048576 - 100, 1);
    RtString* v = variable("tail");
    ASSERT_EQ(offset(v), 1048576u - 100 + 32);
    rts_free(filler); // v stays near the end
    const std::string big(100, 'q');
    rts_assign(v, rts_from_bytes(big.data(), 100));
    EXPECT_EQ(text(v), big);
    EXPECT_EQ(offset(v), 0u) << "compacted to the bottom, then placed at heap_used";
    EXPECT_EQ(live_heap_entries(), 1u);
}

TEST_F(StringStoreTest, heap_used_follows_the_last_live_string_and_is_0_after_the_last_release) {
    RtString* a = variable("aaaa");
    RtString* b = variable("bb");
    RtString* c = variable("c");
    rts_free(b);
    // Releasing b from the middle leaves a hole. heap.used still ends 32 bytes past c, the highest
    // live string.
    EXPECT_EQ(store.heap.used, offset(c) + 1 + 32) << "a hole in the middle changes nothing";
    rts_free(c);
    // With c gone, a is the highest live string, so heap.used becomes a's end plus the gap: 4+32 =
    // 36.
    EXPECT_EQ(store.heap.used, offset(a) + 4 + 32);
    EXPECT_EQ(store.heap_list.count, 1u) << "trailing empty marks are dropped";
    rts_free(a);
    EXPECT_EQ(store.heap.used, 0u);
    EXPECT_EQ(store.heap_list.count, 0u);
}

TEST_F(StringStoreTest, releasing_temporaries_lowers_the_count_over_empty_marks) {
    // Slots: t1 gets 1, t2 gets 2 and t3 gets 3, so the level is 4. Freeing t2 only marks its
    // slot, because t3 still sits above it.
    RtString* t1 = rts_from_text("1");
    RtString* t2 = heap_temp("2");
    RtString* t3 = rts_from_text("3");
    EXPECT_EQ(rts_temp_level(), 4u);
    rts_free(t2);
    EXPECT_EQ(rts_temp_level(), 4u);
    rts_free(t3);
    EXPECT_EQ(rts_temp_level(), 2u) << "t3's entry and t2's empty mark below it";
    rts_free(t1);
    EXPECT_EQ(rts_temp_level(), 1u) << "entry 0 stops the scan";
}

TEST_F(StringStoreTest, cleanup_releases_every_temporary_at_or_above_the_level) {
    RtString* v = variable("kept");
    const uint32_t level = rts_temp_level();
    // rts_cleanup_temps returns its second argument unchanged, here 42.
    EXPECT_EQ(rts_cleanup_temps(level, 42), 42) << "nothing above the level";
    EXPECT_EQ(live_heap_entries(), 1u);

    heap_temp("one");
    rts_from_text("two");
    RtString* three = heap_temp("three");
    // v takes over three, so cleanup releases one, two and four while v keeps the bytes.
    rts_assign(v, three); // taken over: its TempList entry is already empty
    heap_temp("four");
    EXPECT_EQ(rts_cleanup_temps(level, -1), -1);
    EXPECT_EQ(rts_temp_level(), level);
    EXPECT_EQ(text(v), "three");
    EXPECT_EQ(live_heap_entries(), 1u);
    // Only v is left live, so heap.used is its end plus the 32-byte gap.
    EXPECT_EQ(store.heap.used, offset(v) + 5 + 32);

    rts_from_text("x");
    rts_release_temps(0); // below entry 0: the same as level 1
    EXPECT_EQ(rts_temp_level(), 1u);
}

TEST_F(StringStoreTest, assigning_a_string_to_itself_keeps_it) {
    RtString* t = heap_temp("self");
    const uint32_t level = rts_temp_level();
    // Self-assignment must not release or move anything, even for a temporary.
    EXPECT_EQ(rts_assign(t, t), t);
    EXPECT_EQ(text(t), "self");
    EXPECT_EQ(rts_temp_level(), level);
    EXPECT_EQ(store.heap_list.entries[t->list_index], t);
}

TEST_F(StringStoreTest, assigning_a_variable_copies_and_leaves_the_source) {
    RtString* a = variable("source");
    RtString* b = variable();
    // a is a variable, not a temporary, so b gets new bytes and a keeps its own.
    rts_assign(b, a);
    EXPECT_EQ(text(b), "source");
    EXPECT_EQ(text(a), "source");
    EXPECT_NE(a->data, b->data);
}

TEST_F(StringStoreTest, compaction_closes_gaps_wider_than_32_bytes_only) {
    RtString* a = placed("aaaa", 0); // 0
    RtString* hole = heap_temp(std::string(100, 'h'));
    RtString* b = placed("bbbb", 0);  // after a 100+32-byte hole once hole is gone
    RtString* small = heap_temp("s"); // 1+32 bytes of hole once gone
    RtString* c = placed("cccc", 0);
    rts_free(hole);
    rts_free(small);
    // Placement: a at 0 (4 bytes), hole at 36 (100 bytes), b at 168, small at 204 and c at 237.
    // Freeing the hole leaves a 164-byte gap before b.
    ASSERT_EQ(offset(b), 4u + 32 + 100 + 32);

    // A request that does not fit makes room: compaction first.
    const uint64_t fill = store.heap.size - store.heap.used - 10;
    // The request needs fill+32 bytes, but only fill+10 are free, so the store must make room.
    rts_new(static_cast<int32_t>(fill), 1);
    EXPECT_EQ(offset(a), 0u);
    // Compaction packs b right after a, with no 32-byte gap kept.
    EXPECT_EQ(offset(b), 4u) << "a gap of 132 bytes is closed completely";
    EXPECT_EQ(offset(c), 8u) << "after b moved, c's gap is wider than 32 as well";
    EXPECT_EQ(text(a), "aaaa");
    EXPECT_EQ(text(b), "bbbb");
    EXPECT_EQ(text(c), "cccc");
}

TEST_F(StringStoreTest, a_gap_of_32_bytes_or_less_is_not_closed) {
    RtString* a = placed("aaaa", 0);
    RtString* b = placed("bbbb", 0);
    // b sits exactly 32 bytes after a's end, which is a gap of 32: not wide enough to close.
    ASSERT_EQ(offset(b), 36u);
    rts_new(static_cast<int32_t>(store.heap.size - store.heap.used - 10), 1);
    EXPECT_EQ(offset(b), 36u);
    EXPECT_EQ(text(a), "aaaa");
}

TEST_F(StringStoreTest, heap_grows_to_need_plus_twice_its_size_when_compaction_is_not_enough) {
    // 600,000 live bytes once compacted, the heap's top far above them.
    RtString* big = rts_new(600000, 0);
    std::memset(big->data, 'B', 600000);
    // Layout: big covers 0 to 600000, hole starts at 600032, and the empty marker sits at 1040064.
    // Freeing the hole leaves heap.used at 1040096.
    RtString* hole = rts_new(440000, 1);
    RtString* marker = variable(); // length 0, beyond the hole
    rts_free(hole);
    ASSERT_EQ(store.heap.used, offset(marker) + 32);
    ASSERT_GT(store.heap.used + 10000, store.heap.size) << "the request must make room";

    RtString* r = rts_new(10000 - 32, 1); // need = 10,000
    // 10000 + 2 × 1048576 = 2107152. The new size is the request's need plus twice the old size.
    EXPECT_EQ(store.heap.size, 2107152u);
    EXPECT_EQ(offset(marker), 600000u) << "compacted down against big";
    EXPECT_EQ(offset(r), 600000u) << "placed at the compacted top";
    EXPECT_EQ(store.heap.used, 600000u + 10000);
    // big's 600000 bytes survive the compaction and the move to the larger heap.
    EXPECT_EQ(std::count(big->data, big->data + 600000, 'B'), 600000);
}

TEST_F(StringStoreTest, compaction_alone_suffices_when_the_live_bytes_leave_headroom) {
    RtString* hole = rts_new(1000000, 1);
    RtString* v = variable("v");
    // Once the hole is gone, only v's 1 byte is live, so compaction moves v to 0 and the
    // 100000-byte request fits without growth.
    rts_free(hole);
    rts_new(100000, 1);
    EXPECT_EQ(store.heap.size, 1048576u);
    EXPECT_EQ(offset(v), 0u);
}

TEST_F(StringStoreTest, heap_list_compacts_when_full_and_doubles_only_when_half_full) {
    // Fill the list past its capacity with mostly released entries: compaction, no growth.
    std::vector<RtString*> all, kept;
    for (uint32_t i = 0; i < 65536; ++i)
        all.push_back(rts_new(0, 0));
    for (uint32_t i = 0; i < 65536; ++i) {
        // Every fourth string is kept: 16384 strings. The rest are freed, except the last.
        if (i % 4 == 0)
            kept.push_back(all[i]);
        else if (i != 65535)
            rts_free(all[i]); // the last stays, so nothing is trimmed
    }
    ASSERT_EQ(store.heap_list.count, 65536u);
    rts_new(0, 0);
    EXPECT_EQ(store.heap_list.capacity, 65535u);
    // After compaction: the 16384 kept strings, the last unfreed string, and the new one. The kept
    // strings' list_index values follow their new slots.
    EXPECT_EQ(store.heap_list.count, 16384u + 1 + 1);
    for (uint32_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(store.heap_list.entries[kept[i]->list_index], kept[i]);
    }

    // A list whose live entries are at least half the capacity doubles.
    while (store.heap_list.count <= store.heap_list.capacity)
        rts_new(0, 0);
    // Now the live entries fill the list, at least half its capacity, so it doubles from 65535 to
    // 131070.
    rts_new(0, 0);
    EXPECT_EQ(store.heap_list.capacity, 131070u);
    EXPECT_EQ(store.heap_list.entries[kept.back()->list_index], kept.back());
}

TEST_F(StringStoreTest, temp_list_and_descriptor_stack_double_and_descriptors_recycle) {
    const uint32_t n = 70000;
    std::vector<RtString*> temps;
    for (uint32_t i = 0; i < n; ++i)
        temps.push_back(rts_from_text("t"));
    // 70001 entries, counting the reserved one, exceed 65535, so TempList doubles once.
    EXPECT_EQ(store.temp_list.capacity, 131070u);
    EXPECT_EQ(rts_temp_level(), n + 1);
    EXPECT_EQ(store.pool.blocks.size(), 2u) << "a second block of 65,536 descriptors";
    EXPECT_EQ(temps.back()->temp_index, n);

    // Release runs from the top down, so temps.front() is pushed onto the released stack last.
    rts_release_temps(1);
    EXPECT_EQ(rts_temp_level(), 1u);
    EXPECT_EQ(store.pool.released_count, n);
    EXPECT_EQ(store.pool.released_capacity, 131072u);
    // The newest released descriptor is the next one handed out.
    EXPECT_EQ(rts_from_text("again"), temps.front());
    EXPECT_EQ(store.pool.blocks.size(), 2u);
}

TEST_F(StringStoreTest, a_low_memory_string_grows_inside_its_area_and_keeps_its_record) {
    // Space is the highest string in the low-memory area, so it can grow in place. The empty
    // string is below it, so it has to move to the top of the area.
    RtString* space = rts_space(); // the last string placed in the area
    uint8_t* before = space->data;
    rts_assign(space, rts_from_text("grown"));
    EXPECT_EQ(space->data, before);
    EXPECT_EQ(text(space), "grown");
    RtString* empty = rts_empty(); // not the last: moves to the top of the area
    rts_assign(empty, rts_from_text("moved"));
    EXPECT_EQ(text(empty), "moved");
    EXPECT_EQ(text(space), "grown");
    for (RtString* s : {space, empty}) {
        uint16_t record[2];
        std::memcpy(record, s->low_memory_entry, 4);
        // After each assignment, each record's length and offset follow the new data.
        EXPECT_EQ(record[0], 5);
        EXPECT_EQ(store.low.bytes + record[1], s->data);
    }
}

// ---- the randomized model test ----

struct Handle {
    // The model's view of one descriptor: the string and the bytes it must hold.
    RtString* s;
    std::string value;
};

// Runs random store operations, mirroring each live variable and listed temporary as a Handle.
// After every step it checks the store's lists and heap.used against the model, and every 16 steps
// it also checks the bytes.
class StoreModel {
  public:
    explicit StoreModel(uint32_t seed) : rng(seed) {}

    void run(int steps) {
        for (int i = 0; i < steps; ++i) {
            step();
            check(i, i % 16 == 0 || i + 1 == steps);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    // Counts heap temporaries whose rts_new did not just bump heap.used by length+gap, meaning
    // room was made or the string was placed elsewhere.
    int heap_moves = 0;
    uint64_t largest_heap = 0;

  private:
    std::mt19937 rng;
    std::vector<Handle> vars;
    std::vector<Handle> temps; // temporaries still listed (heap or read-only)
    // Set by a step that released a heap string, so check can confirm heap.used fell back to the
    // highest live string.
    bool released_heap_string = false;
    std::vector<std::string> literals = {"", "a", "POW", "Winnipeg, Manitoba.",
                                         std::string(70, 'L')};

    uint32_t pick(size_t n) {
        return std::uniform_int_distribution<uint32_t>(0, uint32_t(n - 1))(rng);
    }
    bool chance(int percent) { return pick(100) < uint32_t(percent); }

    // Lengths: 50% under 40 bytes, 40% under 2000, 6% between 2000 and 22000, and 4% between
    // 100000 and 300000.
    std::string random_bytes() {
        // Mostly short texts; now and then one large enough to force compaction and growth.
        size_t n;
        const uint32_t kind = pick(100);
        if (kind < 50)
            n = pick(40);
        else if (kind < 90)
            n = pick(2000);
        else if (kind < 96)
            n = 2000 + pick(20000);
        else
            n = 100000 + pick(200000);
        std::string s(n, '\0');
        // Each rng call fills 4 bytes; the last chunk copies only what remains.
        for (size_t i = 0; i < n; i += 4) {
            const uint32_t bits = static_cast<uint32_t>(rng());
            std::memcpy(&s[i], &bits, std::min<size_t>(4, n - i));
        }
        return s;
    }

    // Read-only literals and low-memory strings are not in the HeapList.
    static bool is_heap(const RtString* s) { return !s->is_readonly && !s->in_low_memory; }

    void forget_temp(RtString* s) {
        temps.erase(
            std::remove_if(temps.begin(), temps.end(), [&](const Handle& h) { return h.s == s; }),
            temps.end());
    }

    // Removes a handle from whichever list holds it; returns it.
    Handle take_any(bool& was_var) {
        // A single index over vars then temps chooses uniformly among all handles. Callers ensure
        // the total is not zero.
        const size_t total = vars.size() + temps.size();
        const uint32_t i = pick(total);
        if (i < vars.size()) {
            was_var = true;
            return vars[i];
        }
        was_var = false;
        return temps[i - vars.size()];
    }

    void make_temp() {
        if (chance(50)) {
            const std::string v = random_bytes();
            const uint64_t used = rts_store().heap.used;
            // The bytes are copied in after rts_new, because the new string starts with unset
            // contents.
            RtString* t = rts_new(static_cast<int32_t>(v.size()), 1);
            if (rts_store().heap.used != used + v.size() + rts_gap) ++heap_moves;
            if (!v.empty()) std::memcpy(t->data, v.data(), v.size());
            temps.push_back({t, v});
        } else {
            const std::string& lit = literals[pick(literals.size())];
            temps.push_back({rts_from_bytes(lit.data(), static_cast<int32_t>(lit.size())), lit});
        }
    }

    void assign() {
        if (vars.empty()) return;
        Handle& d = vars[pick(vars.size())];
        // A temporary source is consumed, so it leaves temps. A variable source is copied and
        // stays.
        if (!temps.empty() && chance(70)) {
            const Handle t = temps[pick(temps.size())];
            rts_assign(d.s, t.s);
            d.value = t.value;
            forget_temp(t.s); // consumed: taken over (not a release) or a literal released
        } else {
            const Handle& s = vars[pick(vars.size())];
            d.value = s.value;
            rts_assign(d.s, s.s);
        }
    }

    void concat() {
        if (vars.size() + temps.size() < 2) return;
        bool a_var, b_var;
        const Handle a = take_any(a_var);
        const Handle b = take_any(b_var);
        // Concatenating a string with itself is skipped.
        if (a.s == b.s) return;
        // Computed before the call, because the temporary arguments may be released and their
        // descriptors recycled during it.
        const bool heap_temps = (!a_var && is_heap(a.s)) || (!b_var && is_heap(b.s));
        RtString* r = rts_concat(a.s, b.s);
        if (r == a.s || r == b.s) return; // a shortcut: nothing released
        if (!a_var) forget_temp(a.s);
        if (!b_var) forget_temp(b.s);
        released_heap_string = heap_temps;
        temps.push_back({r, a.value + b.value});
    }

    void substring() {
        if (vars.empty() && temps.empty()) return;
        bool was_var;
        const Handle h = take_any(was_var);
        const int32_t len = h.s->len;
        const bool h_heap = is_heap(h.s);
        RtString* r;
        std::string expect;
        const uint32_t which = pick(3);
        // Arguments range from -1 to len+1, with count sometimes INT32_MAX, to reach the clamping
        // edges.
        const int32_t a = static_cast<int32_t>(pick(len + 3)) - 1;
        const int32_t b = chance(10) ? INT32_MAX : static_cast<int32_t>(pick(len + 3)) - 1;
        if (which == 0) {
            r = rts_left(h.s, a);
            expect = h.value.substr(0, size_t(std::clamp(a, 0, len)));
        } else if (which == 1) {
            r = rts_right(h.s, a);
            const int32_t n = std::clamp(a, 0, len);
            expect = h.value.substr(size_t(len - n));
        } else {
            r = rts_mid(h.s, a, b, 1);
            // Mirrors the 1-based rule with 64-bit values: a start at or below 0 shortens count by
            // 1-start. For example, a = -1 and b = 3 give start 1 and count 1.
            int64_t start = a, count = b;
            if (start <= 0) {
                count += start - 1;
                start = 1;
            }
            if (count <= 0 || start > len)
                expect = "";
            else
                expect = h.value.substr(size_t(start - 1), size_t(count));
        }
        // Returning h.s means the cut was done in place, which only a temporary may undergo. A
        // variable returned this way must be unchanged.
        if (r == h.s) {
            if (was_var) {
                EXPECT_EQ(expect, h.value) << "a variable is never cut in place";
            }
            for (Handle& t : (was_var ? vars : temps)) {
                if (t.s == r) t.value = expect;
            }
            return;
        }
        if (!was_var) {
            released_heap_string = h_heap;
            forget_temp(h.s);
        }
        temps.push_back({r, expect});
    }

    void free_var() {
        if (vars.empty()) return;
        const uint32_t i = pick(vars.size());
        rts_free(vars[i].s);
        vars.erase(vars.begin() + i);
        // Variables come from rts_new(0, 0), so each freed one is a heap string.
        released_heap_string = true;
    }

    void free_temp() {
        if (temps.empty()) return;
        const uint32_t i = pick(temps.size());
        released_heap_string = is_heap(temps[i].s);
        rts_free(temps[i].s);
        temps.erase(temps.begin() + i);
    }

    void cleanup() {
        // Either everything (end of statement) or back to a level in the middle.
        uint32_t level = 1;
        // Level 1 releases every temporary; a picked temp_index releases that temporary and all
        // above it.
        if (chance(50) && !temps.empty()) level = temps[pick(temps.size())].s->temp_index;
        bool heap = false;
        std::vector<Handle> kept;
        for (const Handle& t : temps) {
            if (t.s->temp_index >= level)
                heap = heap || is_heap(t.s);
            else
                kept.push_back(t);
        }
        temps = kept;
        // The model drops the same temporaries before the call. Cleanup returns its second
        // argument.
        EXPECT_EQ(rts_cleanup_temps(level, 7), 7);
        released_heap_string = heap;
    }

    void step() {
        released_heap_string = false;
        const uint32_t op = pick(100);
        // Odds per step: 8% a new variable (capped at 60, else a temporary), 27% temporary, 25%
        // assign, 12% concat, 10% substring, 4% free a variable, 6% free a temporary, 8% cleanup.
        if (op < 8 && vars.size() < 60)
            vars.push_back({rts_new(0, 0), ""});
        else if (op < 35)
            make_temp();
        else if (op < 60)
            assign();
        else if (op < 72)
            concat();
        else if (op < 82)
            substring();
        else if (op < 86)
            free_var();
        else if (op < 92)
            free_temp();
        else
            cleanup();
    }

    // The lists are checked after every step, the bytes of every string after every 16th
    // (a fault in between still shows, with the step range to look at).
    void check(int step_number, bool bytes) {
        const StringStore& st = rts_store();
        largest_heap = std::max(largest_heap, st.heap.size);
        SCOPED_TRACE("step " + std::to_string(step_number));
        ASSERT_LE(st.heap.used, st.heap.size);

        std::set<RtString*> seen;
        size_t heap_handles = 0;
        for (const auto* list : {&vars, &temps}) {
            for (const Handle& h : *list) {
                // A descriptor held by two handles would mean one was recycled while still live.
                ASSERT_TRUE(seen.insert(h.s).second) << "descriptor handed out twice";
                ASSERT_EQ(size_t(h.s->len), h.value.size());
                if (bytes) {
                    ASSERT_TRUE(h.value.empty() ||
                                std::memcmp(h.s->data, h.value.data(), h.value.size()) == 0)
                        << "bytes differ from the model";
                }
                if (is_heap(h.s)) {
                    ++heap_handles;
                    // Each heap string must sit at its own list_index in the HeapList.
                    ASSERT_LT(h.s->list_index, st.heap_list.count);
                    ASSERT_EQ(st.heap_list.entries[h.s->list_index], h.s);
                }
                if (list == &temps) {
                    ASSERT_EQ(h.s->is_temp, 1);
                    ASSERT_LT(h.s->temp_index, st.temp_list.count);
                    ASSERT_EQ(st.temp_list.entries[h.s->temp_index], h.s);
                } else {
                    // Variables are not listed as temporaries, so temp_index stays 0.
                    ASSERT_EQ(h.s->temp_index, 0u);
                }
            }
        }

        // HeapList: address order, no overlap, everything below heap_used, nothing leaked.
        uint64_t previous_end = 0;
        const RtString* last = nullptr;
        size_t live = 0;
        for (uint32_t i = 0; i < st.heap_list.count; ++i) {
            const RtString* e = st.heap_list.entries[i];
            if (e == rts_empty_mark) continue;
            ++live;
            ASSERT_EQ(e->list_index, i);
            const uint64_t start = offset(e);
            ASSERT_GE(start, previous_end) << "entry " << i << " overlaps or is out of order";
            // The gap is not counted, so strings must not overlap but may sit closer than 32 bytes
            // after compaction.
            previous_end = start + uint64_t(e->len);
            ASSERT_LE(previous_end, st.heap.used);
            last = e;
        }
        // Every live HeapList entry must belong to a model handle, so none is leaked.
        ASSERT_EQ(live, heap_handles);
        ASSERT_EQ(st.temp_list.entries[0], nullptr);
        ASSERT_GE(st.temp_list.count, 1u);

        if (released_heap_string) {
            const uint64_t expected =
                last ? std::min<uint64_t>(offset(last) + uint64_t(last->len) + 32, st.heap.size)
                     : 0;
            ASSERT_EQ(st.heap.used, expected) << "heap_used after a release";
        }
    }
};

TEST_F(StringStoreTest, random_operations_match_plain_strings_and_keep_the_invariants) {
    int made_room = 0;
    bool grew = false;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 20240611u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each seed starts from a fresh store, so its failures can be replayed alone.
        rts_store_init();
        StoreModel model(seed);
        model.run(6000);
        if (HasFatalFailure()) return;
        made_room += model.heap_moves;
        grew = grew || model.largest_heap > rts_heap_start_size;
    }
    // The runs must have gone through compaction and growth to prove anything about them.
    EXPECT_GT(made_room, 6);
    EXPECT_TRUE(grew);
}

} // namespace
