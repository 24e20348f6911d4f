// SPDX-License-Identifier: GPL-3.0-or-later
// The trek in turns of two weeks: turn_loop with its status_report, then the routines only the
// turn uses, in call order: print_inventory, choose_action, visit_fort, choose_eating.
#include "game/arith.h"
#include "game/game_lines.h"
#include "game/game_print.h"
#include "game/routines.h"

// Plays one two-week turn per pass until an ending jumps out. Arrival is tested before the turn
// count grows, so a wagon that passes 2039 miles during turn 20 arrives instead of running out of
// time.
void turn_loop(GameState& g) {
    for (;;) {
        at(240);
        if (when(g.mileage > 2039)) jump(Ending::arrival);
        at(250);
        g.turn = R(g.turn) + 1;
        at(260);
        // The count is tested after the increment, so turns 1 to 20 are played and the next pass
        // ends the trek before it prints a report.
        if (when(g.turn > 20)) jump(Ending::exhausted_oxen);
        status_report(g);
        at(410);
        print({"Here's what you now have (no. of bullets, $ worth of other items) :"});
        gosub(410, print_inventory);
        at(420);
        gosub(420, choose_action);
        at(430);
        // Eating comes after the action, so any food bought or hunted this turn is counted before
        // the ration is taken.
        gosub(430, choose_eating);
        at(440);
        gosub(440, zombie_encounter);
        print();
        at(450);
        gosub(450, random_event);
        print();
        at(460);
        gosub(460, cross_mountains);
        at(470);
    }
}

// The date, the place, the warnings, the doctor and the mileage, then the wagon's advance.
void status_report(GameState& g) {
    at(270);
    print();
    at(280);
    print({"Monday, ", g.trail_dates[whole(g.turn)], ", 1847. You are "}, Finish::stay);
    at(290);
    // The place: the first landmark not behind the wagon. The last one lies past the arrival
    // limit, so at most 2039 miles some entry always stops the loop.
    at(300);
    for (g.loop_index = 1; g.loop_index <= 15; g.loop_index = R(g.loop_index) + 1) {
        at_statement(landmark_test_statement);
        if (when(g.landmark_miles[whole(g.loop_index)] >= g.mileage)) break;
    }
    at_statement(landmark_phrase_statement);
    // When no landmark reaches the mileage, the loop leaves loop_index at 16, and the clamp keeps
    // the phrase index at 15.
    const int place = whole(g.loop_index) > 15 ? 15 : whole(g.loop_index);
    print({g.landmark_phrases[place]});
    at(310);
    if (when(g.food < 6)) print({"You're low on food. Better buy some or go hunting soon."});
    at(320);
    if (when(g.illness_flag == 1 || g.injury_flag == 1)) {
        at(330);
        g.cash = R(g.cash) - 10;
        at(340);
        // The fee is taken before the treatment is printed, so a balance below zero ends the game
        // at once.
        if (when(g.cash < 0)) jump(Ending::want_of_doctor);
        at(350);
        print({"Doctor charged $10 for his services"}, Finish::stay);
        print({"to treat your "}, Finish::stay);
        at(360);
        if (when(g.illness_flag == 1))
            print({"illness."});
        else
            print({"injuries."});
        at(370);
        g.illness_flag = 0;
        g.injury_flag = 0;
        g.mileage = INT(g.mileage);
        g.turn_start_mileage = g.mileage;
    }
    at(380);
    // The flag prints a fixed 950 and returns before the advance below, so the wagon does not move
    // on that turn.
    if (when(g.mileage_note_flag == 1)) {
        print({"Total mileage to date is 950."});
        g.mileage_note_flag = 0;
        return;
    }
    at(390);
    // Only the shown figure has 0.5 added before INT; the stored mileage keeps its fraction.
    print({"Total mileage to date is", num(INT(R(g.mileage) + R(0.5)))});
    at(400);
    // The advance is 200 miles plus (oxen - 110) / 2.5 plus ten times a random draw. With oxen at
    // 260, that is 200 + 60 = 260 miles before the draw.
    g.mileage = R(g.mileage) + 200 + (R(g.oxen) - 110) / R(2.5) + 10 * rnd();
    end_statement();
}

void print_inventory(GameState& g) {
    at(3350);
    print({"Cash", zone(), "Food", zone(), "Ammo", zone(), "Clothes", zone(),
           "Medicine, parts, etc."});
    // Negative goods show as none and fractions are dropped, for good.
    auto settle = [](float& goods) {
        // Cash is not settled and prints as it stands.
        if (when(goods < 0))
            goods = 0;
        else
            goods = INT(goods);
    };
    at(3360);
    settle(g.food);
    at(3370);
    settle(g.ammunition);
    at(3380);
    settle(g.clothing);
    at(3390);
    settle(g.supplies);
    at(3400);
    print({num(g.cash), zone(), num(g.food), zone(), num(g.ammunition), zone(), num(g.clothing),
           zone(), num(g.supplies)});
    at(3410);
    print();
    at(3420);
}

void choose_action(GameState& g) {
    at(1000);
    // The fort is offered only when turn / 2 equals its integer part, so turn 4 gets it and turn 5
    // goes straight to the two-way menu.
    if (!when(R(g.turn) / 2 != INT(R(g.turn) / 2))) {
        for (;;) {
            at(1010);
            ask("Want to (1) stop at next fort, (2) hunt, or (3) push on", g.action_choice);
            at(1020);
            if (when(g.action_choice > 3 || g.action_choice < 1)) {
                print({"Enter a 1, 2, or 3 please."});
                continue;
            }
            at(1030);
            if (when(g.action_choice == 3)) return;
            at(1040);
            switch (dispatch_number(g.action_choice)) {
            case 1: gosub(1040, visit_fort); break;
            case 2: gosub(1040, go_hunting); break;
            default: break;
            }
            at(1050);
            // While hunt_failed is 1, the three-way menu is asked again; otherwise the turn's
            // action is done.
            if (!when(g.hunt_failed == 1)) return;
        }
    }
    for (;;) {
        at(1060);
        ask("Would you like to (1) hunt or (2) continue on", g.action_choice);
        at(1070);
        if (!when(g.action_choice > 2 || g.action_choice < 1)) break;
        print({"Enter a 1 or 2 please."});
    }
    at(1080);
    // Only choice 1 reaches the hunt.
    if (when(g.action_choice == 2)) return;
    gosub(1080, go_hunting);
    at(1090);
}

void visit_fort(GameState& g) {
    at(1100);
    // With no cash, or a balance below zero, the fort gives only the night's rest and no purchase.
    if (!when(g.cash > 0)) {
        at(1110);
        print({"You talk with the folks and try to sleep, the"});
        print({"cries of the dead echo in the distance. May God save the souls of the dead."});
        return;
    }
    for (;;) {
        at(1120);
        print({"What would you like to spend on each of the following;"});
        at(1130);
        ask("Food", g.fort_food);
        ask("Ammunition", g.fort_ammunition);
        at(1140);
        ask("Clothing", g.fort_clothing);
        ask("Medicine and supplies", g.fort_supplies);
        at(1150);
        // The bill sums the four dollar amounts. Food and ammunition become goods here: $100 of
        // food gives 67 food, and $10 of ammunition gives 330 bullets.
        g.fort_bill = R(g.fort_food) + g.fort_ammunition + g.fort_clothing + g.fort_supplies;
        g.fort_food = R(g.fort_food) * R(0.67);
        g.fort_ammunition = R(g.fort_ammunition) * 33;
        at(1160);
        print({"The storekeeper tallies up your bill. It comes to $", num(g.fort_bill)});
        at(1170);
        // Goods are added only when the whole bill is covered; clothing and supplies are converted
        // at 0.67 only here. Otherwise all four amounts are asked again and overwrite the previous
        // ones.
        if (when(g.cash >= g.fort_bill)) {
            g.cash = R(g.cash) - g.fort_bill;
            g.food = R(g.food) + g.fort_food;
            g.ammunition = R(g.ammunition) + g.fort_ammunition;
            g.clothing = R(g.clothing) + R(g.fort_clothing) * R(0.67);
            g.supplies = R(g.supplies) + R(g.fort_supplies) * R(0.67);
            return;
        }
        at(1180);
        print({"Uh, oh. That's more than you have. Better start over."});
    }
}

void choose_eating(GameState& g) {
    at(1310);
    // With less than 5 food, the trek ends before a ration is chosen.
    if (when(g.food < 5)) jump(Ending::starvation);
    for (;;) {
        at(1320);
        ask("Do you want to eat (1) poorly (2) moderately or (3) well", g.eating_level);
        at(1330);
        if (when(g.eating_level > 3 || g.eating_level < 1)) {
            print({"Enter a 1, 2, or 3, please."});
            continue;
        }
        at(1340);
        // The ration is 4 + 2.5 × level, which gives 6.5, 9 or 11.5 units.
        g.food = R(g.food) - 4 - R(2.5) * g.eating_level;
        if (when(g.food > 0)) return;
        at(1350);
        // Eating poorly is accepted even when it leaves food at or below zero.
        if (when(g.eating_level == 1)) return;
        at(1360);
        // The ration is restored and the question asked again. For example, 8 food with a moderate
        // ration gives -1 and goes back to 8, while eating poorly would leave 1.5.
        g.food = R(g.food) + 4 + R(2.5) * g.eating_level;
        print({"You don't have enough to eat that well."});
    }
}
