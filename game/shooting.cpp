// SPDX-License-Identifier: GPL-3.0-or-later
// Every gunfight is a typing test: shooting_test times the typed word with the wall clock;
// go_hunting turns the result into food and spent bullets.
#include "game/arith.h"
#include "game/game_lines.h"
#include "game/game_print.h"
#include "game/routines.h"
#include "input/num_parse.h"
#include "values/string_functions.h"
#include "values/time_text.h"

namespace {
// minute * 60 + second of the time of day. The two parts come from two readings of the clock,
// and the hour is not read: a test that spans the full hour is not corrected.
Real seconds_within_hour() {
    const Real minutes = num_parse(rts_mid(rts_time(), 4, 2, 1));
    const Real seconds = num_parse(rts_right(rts_time(), 2));
    return minutes * 60 + seconds;
}
} // namespace

void shooting_test(GameState& g) {
    at(3870);
    g.word_index = INT(4 * rnd()) + 1;
    end_statement();
    at(3880);
    g.shot_start = seconds_within_hour();
    end_statement();
    for (;;) {
        at(3890);
        const int word = whole(g.word_index);
        print({"Type ", g.shot_words[word]}, Finish::stay);
        ask_text(nullptr, 0, g.typed_word);
        at(3900);
        // Either case of the word is right; anything else is not, spaces included.
        const int32_t wrong = tested(rts_not_equal(g.typed_word, g.shot_words[word]) &
                                     rts_not_equal(g.typed_word, g.shot_words[word + 4]));
        if (!when(wrong != 0)) break;
        print({"Nope. Try again. "}, Finish::stay);
    }
    at(3910);
    g.shot_end = seconds_within_hour();
    end_statement();
    at(3920);
    g.shot_delay = R(g.shot_end) - g.shot_start - g.shooting_rank - 1;
    at(3930);
}

void go_hunting(GameState& g) {
    at(1200);
    g.hunt_failed = 0;
    if (!when(g.ammunition > 39)) {
        at(1210);
        print({"Tough luck. You don't have enough ammo to hunt, you begin to welcome the idea of "
               "death."});
        g.hunt_failed = 1;
        return;
    }
    at(1220);
    g.mileage = R(g.mileage) - 45;
    at(1230);
    gosub(1230, shooting_test);
    at(1240);
    if (!when(g.shot_delay <= 1)) {
        at(1250);
        if (when(13 * R(g.shot_delay) > 100 * rnd())) {
            print({"You missed completely.and your dinner got away."});
            return;
        }
        at(1260);
        print({"Nice shot.right on target.good eatin' tonight!"});
        g.food = R(g.food) + 24 - 2 * R(g.shot_delay);
        at(1270);
        g.ammunition = R(g.ammunition) - 10 - 3 * R(g.shot_delay);
        return;
    }
    at(1280);
    print({"Right between the eyes.you got a big one!"});
    at(1290);
    g.food = R(g.food) + 26 + 3 * rnd();
    print({"Full bellies tonight!"});
    at(1300);
    g.ammunition = R(g.ammunition) - 10 - 4 * rnd();
}
