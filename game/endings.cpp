// SPDX-License-Identifier: GPL-3.0-or-later
// How every game ends: the deaths, which lead into one another and into the epilogue, the
// arrival at the Yukon, then the play-again question that restarts the program or ends it.
// pause_briefly and ask_yes_no are the small routines the endings share with other units.
#include "game/arith.h"
#include "game/game_lines.h"
#include "game/game_print.h"
#include "game/routines.h"
#include "runtime/program.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "values/random.h"
#include "values/string_functions.h"

namespace {
void epilogue(GameState& g) {
    at(3110);
    print();
    gosub(3110, pause_briefly);
    at(3120);
    print({"Some travelers find the bodies of you and your"});
    print({"family the following spring. They give you a decent"});
    print({"burial and notify your next of kin."});
    print();
    at(3130);
    count_trek_days(g);
    at(3140);
    print({"At the time of your unfortunate demise, you had been on the trail"});
    at(3150);
    print({"for", num(g.months), "months and", num(g.odd_days), "days and had covered",
           num(INT(R(g.mileage) + 70)), " miles."});
    at(3160);
    print({" You had a few supplies left :"});
    at(3170);
    gosub(3170, print_inventory);
    print();
}

void exhausted_oxen() {
    at(3070);
    print({"Your oxen are worn out and can't go another step. You try pushing"});
    at(3080);
    print({"ahead on foot, but it is snowing heavily and everyone is exhausted."});
    at(3090);
    print();
    at(3100);
    gosub(3100, pause_briefly);
    print({"You stumble and can't get up...."});
}

void family_goes_on() {
    at(3040);
    print({"Your family tries to push on, but finds the going too rough"}, Finish::stay);
    at(3050);
    print({" without you."});
}

void wilderness(GameState& g) {
    at(3020);
    print();
    print({"The wilderness is unforgiving and you die of "}, Finish::stay);
    at(3030);
    if (when(g.injury_flag == 1))
        print({"your injuries."});
    else
        print({"pneumonia."});
    family_goes_on();
}

void arrival(GameState& g) {
    at(3190);
    g.last_turn_fraction =
        (2040 - R(g.turn_start_mileage)) / (R(g.mileage) - R(g.turn_start_mileage));
    at(3200);
    // The food for the part of the last turn that was not needed comes back.
    g.food = R(g.food) + (1 - R(g.last_turn_fraction)) * (5 * R(g.eating_level) + 8);
    gosub(3200, play_fanfare);
    at(3210);
    print({"You finally arrived at the Yukon boarder after 2000 plus long miles."});
    at(3220);
    print({"You're exhausted and haggard, but you made it! A real surviver."});
    at(3230);
    count_trek_days(g);
    at(3240);
    print({"You've been on the trail for", num(g.months), "months and", num(g.odd_days), "days."});
    at(3250);
    print({"You have few supplies remaining :"});
    gosub(3250, print_inventory);
    at(3260);
    print();
    at(3270);
    print({"God only knows what happened to those who stayed behind"});
    at(3280);
    print({"but though you give a moment to remember them, you must move forward."});
}

// Returns when the player wants another game; a No ends the program here.
void play_again(GameState& g) {
    at(3310);
    print();
    ask("Would you like to play again", g.answer);
    gosub(3310, ask_yes_no);
    at(3320);
    if (when(g.answer_no == 0)) {
        print({"Okay, good luck!"});
        gosub(3320, pause_briefly);
        return;
    }
    at(3330);
    print({"Okay. So long for now."});
    gosub(3330, pause_briefly);
    txt_keybar_show();
    end_statement();
    txt_cls(0, 0, 0);
    end_statement();
    program_end();
}
} // namespace

void count_trek_days(GameState& g) {
    g.total_days = INT((R(g.turn) + g.last_turn_fraction) * 14);
    g.months = INT(R(g.total_days) / R(30.5));
    g.odd_days = INT(R(g.total_days) - R(g.months) * R(30.5));
}

void finish_game(GameState& g, Ending ending) {
    switch (ending) {
    case Ending::starvation:
        at(2970);
        print({"You run out of food and starve to death."});
        epilogue(g);
        break;
    case Ending::want_of_doctor:
        at(2990);
        g.cash = 0;
        print({"You need a doctor badly, but can't find one."});
        wilderness(g);
        epilogue(g);
        break;
    case Ending::want_of_medicine:
        at(3010);
        print({"You have run out of all medical supplies."});
        wilderness(g);
        epilogue(g);
        break;
    case Ending::wilderness:
        wilderness(g);
        epilogue(g);
        break;
    case Ending::family_goes_on:
        family_goes_on();
        epilogue(g);
        break;
    case Ending::exhausted_oxen:
        exhausted_oxen();
        epilogue(g);
        break;
    case Ending::massacre: epilogue(g); break;
    case Ending::arrival: arrival(g); break;
    }
    play_again(g);
    // The restart: the screen keeps its text until the title clears it; everything else starts
    // over, the data block and the GOSUB stack included.
    txt_restart_reset();
    rnd_restart();
    program_reset();
}

void pause_briefly(GameState& g) {
    at(3740);
    // Not a timed wait: only the loop index remains of it, at 1001.
    for (g.loop_index = 1; g.loop_index <= 1000; g.loop_index = R(g.loop_index) + 1) {
    }
    at(3750);
}

void ask_yes_no(GameState& g) {
    for (;;) {
        at(3770);
        rts_assign(g.answer_initial, rts_left(g.answer, 1));
        end_statement();
        at(3780);
        if (when(tested(rts_equal(g.answer_initial, rts_from_bytes("Y", 1)) |
                        rts_equal(g.answer_initial, rts_from_bytes("y", 1))) != 0)) {
            g.answer_no = 0;
            return;
        }
        at(3790);
        if (when(tested(rts_equal(g.answer_initial, rts_from_bytes("N", 1)) |
                        rts_equal(g.answer_initial, rts_from_bytes("n", 1))) != 0)) {
            g.answer_no = 1;
            return;
        }
        at(3800);
        print({"Don't understand your answer of ", g.answer, "."});
        at(3810);
        ask("Please enter Y for 'yes' or N for 'no.' Which is it", g.answer);
    }
}
