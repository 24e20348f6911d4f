// SPDX-License-Identifier: GPL-3.0-or-later
// One of sixteen events every turn: random_event draws, choose_event finds the event against
// the cumulative thresholds, run_event plays it. Events 8, 11 and 13 are the longer ones.
#include "game/arith.h"
#include "game/game_lines.h"
#include "game/game_print.h"
#include "game/routines.h"

namespace {
void weather(GameState& g) {
    at(2000);
    // Past 950 miles the weather event is a cold spell; before that it is heavy rain.
    if (when(g.mileage > 950)) {
        at(2130);
        print({"Cold weather.Brrrrrrr!.You "}, Finish::stay);
        at(2140);
        // The clothing needed lies between 11 and 13. For example, 12 units of clothing are enough
        // when the draw is 0.25 (needs 11.5) but not when it is 0.75 (needs 12.5).
        if (when(R(g.clothing) < 11 + 2 * rnd())) {
            print({"don't "}, Finish::stay);
            g.cold_flag = 1;
        }
        at(2150);
        print({"have enough clothing to keep warm."});
        // The flag stays set for the game: every later cold spell makes the family ill.
        at(2160);
        if (when(g.cold_flag == 0)) return;
        gosub(2160, fall_ill);
        return;
    }
    at(2010);
    print({"Heavy rains. Traveling is slow in the mud and you break your spare"});
    at(2020);
    print({"ox yoke using it to pry your wagon out of the mud. Worse yet, some"});
    at(2030);
    print({"of your ammo is damaged by the water."});
    at(2040);
    // The rain costs between 5 and 15 miles.
    g.mileage = R(g.mileage) - 5 - 10 * rnd();
    g.supplies = R(g.supplies) - 7;
    at(2050);
    g.ammunition = R(g.ammunition) - 400;
    g.food = R(g.food) - 5;
}

void zombies_attacking(GameState& g) {
    at(2170);
    print({"Zombies attacking!"});
    at(2180);
    gosub(2180, shooting_test);
    at(2190);
    // The bullets are spent before the check, 20 for each unit of shot_delay. For example, a
    // shot_delay of 3 uses 60 bullets, and a player who had 50 is left with none.
    g.ammunition = R(g.ammunition) - 20 * R(g.shot_delay);
    at(2200);
    // Running out of bullets costs two thirds of the cash and then continues into the bite below.
    // A slow draw with bullets left, meaning shot_delay above 1, also reaches the bite, but
    // without the loss of cash.
    if (!when(g.ammunition > 0)) {
        at(2210);
        g.cash = R(g.cash) / 3;
        print({"You try to drive them off but you run out of bullets."});
        at(2220);
        print({"They manage to destroy a portion of your cash."});
    } else if (when(g.shot_delay <= 1)) {
        print({"That was the quickest draw outside of Dodge City."});
        print({"You got at least one and drove 'em off."});
        return;
    }
    at(2230);
    print({"You get bit on the leg - "}, Finish::stay);
    gosub(2230, pause_briefly);
    g.injury_flag = 1;
    print({"and they feast upon one of your oxen."});
    at(2240);
    g.oxen = R(g.oxen) - 10;
    g.supplies = R(g.supplies) - 2;
    print({"Better have a doc look at your leg.and soon!"});
}

void rattlesnake(GameState& g) {
    at(2290);
    print({"You come upon a rattlesnake and before you are able to get your gun"});
    at(2300);
    print({"out, it bites you."});
    at(2310);
    g.ammunition = R(g.ammunition) - 10;
    g.supplies = R(g.supplies) - 2;
    at(2320);
    // The check comes after the 2 units are taken, so a player with 1 or 2 units of supplies left
    // survives the bite and reaches zero or one below it.
    if (when(g.supplies < 0)) {
        print({"You have no medical supplies left, and you die of poison."});
        jump(Ending::family_goes_on);
    }
    at(2330);
    print({"Fortunately, you acted quickly, sucked out the poison, and"});
    at(2340);
    print({"treated the wound. It is painful, but you'll survive."});
}

void wild_animals(GameState& g) {
    at(2440);
    print({"You're sound asleep and you hear a noise.get up to investigate."});
    at(2450);
    gosub(2450, pause_briefly);
    print({"It's wild animals! They attack you!"});
    // The test is taken whatever the bullets.
    gosub(2450, shooting_test);
    at(2460);
    // With 40 or more bullets the attack is fought off, and the outcome depends only on the speed
    // of the draw. With fewer bullets the player is injured and dies of the wilderness.
    if (when(g.ammunition > 39)) {
        at(2490);
        if (when(g.shot_delay > 2)) {
            print({"Kind of slow on the draw. The wolves got at your food and clothes."});
            at(2500);
            // Each loss scales with shot_delay. For example, a delay of 3 costs 60 bullets, 6
            // units of clothing and 12 of food. A quick draw costs no bullets at all.
            g.ammunition = R(g.ammunition) - 20 * R(g.shot_delay);
            g.clothing = R(g.clothing) - 2 * R(g.shot_delay);
            g.food = R(g.food) - 4 * R(g.shot_delay);
            return;
        }
        at(2510);
        print({"Nice shooting, pardner.They didn't get much."});
        return;
    }
    at(2470);
    print({"You're almost out of ammo; can't reach more."});
    print({"The wolves come at you biting and clawing."});
    at(2480);
    g.injury_flag = 1;
    jump(Ending::wilderness);
}

void helpful_indians(GameState& g) {
    at(2600);
    print({"Helpful Indians show you where to find more food."});
    g.food = R(g.food) + 7;
}

// Illness by diet; the draws of the second and third test are made whenever they are reached,
// and a fractional eating level passes all three into the helpful Indians.
void illness_by_diet(GameState& g) {
    at(2570);
    if (when(g.eating_level == 1)) {
        gosub(2570, fall_ill);
        return;
    }
    at(2580);
    {
        const Real draw = rnd();
        // At eating level 2, illness comes when the draw is above 0.25, which is three draws in
        // four. At eating level 3 (below), it comes when the draw is above 0.5, which is one in
        // two.
        if (when(g.eating_level == 2 && draw > R(0.25))) {
            gosub(2580, fall_ill);
            return;
        }
    }
    at(2590);
    {
        const Real draw = rnd();
        if (when(g.eating_level == 3 && draw > R(0.5))) {
            gosub(2590, fall_ill);
            return;
        }
    }
    // This is also reached when an eating level of 2 or 3 escapes its draw, so a player who avoids
    // the illness gets the extra 7 food.
    helpful_indians(g);
}
} // namespace

// Each turn draws a number from 0 up to but not including 100, then picks and plays the event in
// one pass: choose_event leaves the event's number in loop_index and run_event reads it back from
// there.
void random_event(GameState& g) {
    at(1800);
    g.event_draw = 100 * rnd();
    choose_event(g);
    run_event(g);
}

void choose_event(GameState& g) {
    at(1810);
    // Stops at the first of the fifteen thresholds that the draw does not exceed. When the draw is
    // above all of them, the loop runs out with loop_index at 16, and run_event plays that as the
    // sixteenth event.
    for (g.loop_index = 1; g.loop_index <= 15; g.loop_index = R(g.loop_index) + 1) {
        at(1820);
        if (when(g.event_draw <= g.event_thresholds[whole(g.loop_index)])) break;
        at(1830);
    }
}

void run_event(GameState& g) {
    at(1840);
    // Events 1 to 8 are handled in this switch. Any higher loop_index falls to the default and is
    // handled by the second switch.
    switch (dispatch_number(g.loop_index)) {
    case 1:
        at(1860);
        print({"Your wagon breaks down. It costs you time and supplies to fix it."});
        at(1870);
        g.mileage = R(g.mileage) - 15 - 5 * rnd();
        g.supplies = R(g.supplies) - 4;
        return;
    case 2:
        at(1880);
        print({"A lone Zombie attacks you. That slows you down for the rest of the trip."});
        at(1890);
        g.mileage = R(g.mileage) - 25;
        g.oxen = R(g.oxen) - 10;
        return;
    case 3:
        at(1900);
        print({"A Zombie attacks your daughter and bites her arm. You must stop and"});
        at(1910);
        print({"give her medical attention with some of your medical supplies."});
        at(1920);
        // The daughter's bite costs between 5 and 9 miles and between 1 and 3 units of supplies.
        g.mileage = R(g.mileage) - 5 - 4 * rnd();
        g.supplies = R(g.supplies) - 1 - 2 * rnd();
        return;
    case 4:
        at(1930);
        print({"An ox wanders off and you have to spend time looking for it."});
        at(1940);
        g.mileage = R(g.mileage) - 17;
        return;
    case 5:
        at(1950);
        print({"Your son gets lost and you spend half a day searching for him."});
        at(1960);
        g.mileage = R(g.mileage) - 10;
        return;
    case 6:
        at(1970);
        print({"Nothing but contaminated and stagnant water near the trail."});
        at(1980);
        print({"You lose time looking for a clean spring or creek."});
        at(1990);
        g.mileage = R(g.mileage) - 2 - 10 * rnd();
        return;
    case 7: weather(g); return;
    case 8: zombies_attacking(g); return;
    default: break;
    }
    at(1850);
    // Events 9 to 16 come here with 8 taken off, so they map to 1 to 8. For example, a loop_index
    // of 16 left by a draw above every threshold gives 8, the helpful Indians.
    switch (dispatch_number(R(g.loop_index) - 8)) {
    case 1:
        at(2250);
        print({"You have a fire in your wagon. Food and supplies are damaged."});
        at(2260);
        g.mileage = R(g.mileage) - 15;
        g.food = R(g.food) - 20;
        g.ammunition = R(g.ammunition) - 400;
        // Unlike the other losses from the fire, the supplies lost are drawn at random, anywhere
        // from 0 up to 12.
        g.supplies = R(g.supplies) - 12 * rnd();
        return;
    case 2:
        at(2270);
        print({"You lose your way in heavy fog. Time lost regaining the trail."});
        at(2280);
        g.mileage = R(g.mileage) - 10 - 5 * rnd();
        return;
    case 3: rattlesnake(g); return;
    case 4:
        at(2350);
        print({"Your wagon gets swamped fording a river; you lose food and clothes."});
        at(2360);
        g.mileage = R(g.mileage) - 20 - 20 * rnd();
        g.food = R(g.food) - 15;
        g.clothing = R(g.clothing) - 10;
        return;
    case 5: wild_animals(g); return;
    case 6:
        at(2530);
        print({"You're caught in a fierce hailstorm; ammo and supplies are damaged."});
        at(2540);
        g.mileage = R(g.mileage) - 5 - 10 * rnd();
        at(2550);
        g.ammunition = R(g.ammunition) - 150;
        g.supplies = R(g.supplies) - 2 - 2 * rnd();
        return;
    case 7: illness_by_diet(g); return;
    case 8: helpful_indians(g); return;
    default: return;
    }
}
