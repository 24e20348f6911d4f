#include "game/game_state.h"

#include "game/arith.h"
#include "game/game_lines.h"
#include "game/routines.h"
#include "values/game_data.h"

namespace {
GameState state;

template <class F> constexpr void for_each_text(GameState& g, F&& f) {
    f(g.hostility_word);
    f(g.typed_word);
    f(g.answer);
    f(g.answer_initial);
    for (RtString*& s : g.shot_words)
        f(s);
    for (RtString*& s : g.trail_dates)
        f(s);
    for (RtString*& s : g.landmark_phrases)
        f(s);
}
// Counted from the list itself, so that a text added to it has its place kept below.
constexpr int text_count = [] {
    GameState g{};
    int n = 0;
    for_each_text(g, [&](RtString*&) { ++n; });
    return n;
}();

// Every number back to 0; the text variables stay the same strings.
void clear_numbers(GameState& g) {
    RtString* texts[text_count];
    int n = 0;
    for_each_text(g, [&](RtString*& s) { texts[n++] = s; });
    g = GameState{};
    n = 0;
    for_each_text(g, [&](RtString*& s) { s = texts[n++]; });
}
} // namespace

GameState& game_state() {
    return state;
}

void game_state_init() {
    state = GameState{};
    for_each_text(state, [](RtString*& s) { s = rts_new(0, 0); });
}

void game_state_reset() {
    clear_numbers(state);
    // Emptied in place, so a restart leaves the string store as large as it was.
    for_each_text(state, [](RtString*& s) {
        if (s)
            rts_assign(s, rts_empty());
        else
            s = rts_new(0, 0);
    });
}

// ---- the tables, read from the data block in its order ----

namespace {
constexpr uint32_t single_item = 0x28C00020;

void read_text(RtString* target) {
    data_read_string(game_data_block(), target);
    end_statement();
}

void read_number(float& target) {
    target = static_cast<float>(data_read_number(game_data_block(), single_item));
    end_statement();
}
} // namespace

void read_words_and_dates(GameState& g) {
    at(3430);
    for (g.loop_index = 1; g.loop_index <= 8; g.loop_index = R(g.loop_index) + 1)
        read_text(g.shot_words[whole(g.loop_index)]);
    at(3440);
    for (g.loop_index = 1; g.loop_index <= 20; g.loop_index = R(g.loop_index) + 1)
        read_text(g.trail_dates[whole(g.loop_index)]);
    at(3450);
}

void read_landmarks(GameState& g) {
    at(3530);
    for (g.loop_index = 1; g.loop_index <= 15; g.loop_index = R(g.loop_index) + 1) {
        read_number(g.landmark_miles[whole(g.loop_index)]);
        read_text(g.landmark_phrases[whole(g.loop_index)]);
    }
    at(3540);
}

void read_event_thresholds(GameState& g) {
    at(3700);
    for (g.loop_index = 1; g.loop_index <= 15; g.loop_index = R(g.loop_index) + 1)
        read_number(g.event_thresholds[whole(g.loop_index)]);
    at(3710);
}
