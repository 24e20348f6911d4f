// SPDX-License-Identifier: GPL-3.0-or-later
// Past 975 miles: cross_mountains with rugged country, the South Pass, the second pass and the
// blizzard; fall_ill, the one outcome of every illness.
#include "game/arith.h"
#include "game/game_lines.h"
#include "game/game_print.h"
#include "game/routines.h"

namespace {
// The blizzard; a family without enough clothing falls ill, and fall_ill's return then ends
// cross_mountains.
void blizzard(GameState& g) {
    at(2840);
    print({"The blizzard in the Rockies pass. Going is slow; supplies are lost."});
    at(2850);
    g.mileage = R(g.mileage) - 30 - 40 * rnd();
    g.food = R(g.food) - 12;
    g.ammunition = R(g.ammunition) - 200;
    g.supplies = R(g.supplies) - 5;
    at(2860);
    if (when(R(g.clothing) < 18 + 2 * rnd())) fall_ill(g);
}
} // namespace

void cross_mountains(GameState& g) {
    at(2640);
    if (when(g.mileage <= 975)) return;
    at(2650);
    bool rugged;
    {
        // The draw comes first; both sides of the test are rounded to single precision.
        const Real draw = rnd();
        const Real m = R(g.mileage) / 100 - 15;
        const Real chance = 9 - (powl(m, 2) + 72) / (powl(m, 2) + 12);
        rugged = !when(static_cast<float>(10 * draw) > static_cast<float>(chance));
    }
    if (rugged) {
        at(2660);
        print({"You're in rugged mountain country."});
        if (!when(rnd() > R(0.1f))) {
            at(2670);
            print({"You get lost and lose valuable time trying to find the trail."});
            g.mileage = R(g.mileage) - 60;
        } else {
            at(2680);
            if (!when(rnd() > R(0.11f))) {
                at(2690);
                print({"Trail cave in damages your wagon. You lose time and supplies."});
                g.mileage = R(g.mileage) - 20 - 30 * rnd();
                g.ammunition = R(g.ammunition) - 200;
                g.supplies = R(g.supplies) - 3;
            } else {
                at(2700);
                print({"The going is really slow; oxen are very tired."});
                at(2710);
                g.mileage = R(g.mileage) - 45 - 50 * rnd();
            }
        }
    }
    at(2720);
    if (!when(g.south_pass_flag == 1)) {
        at(2730);
        g.south_pass_flag = 1;
        if (when(rnd() < R(0.8f))) {
            blizzard(g);
            return;
        }
        at(2740);
        print({"You made it safely through the South Pass....no snow!"});
    }
    // The second pass. Its two guards (mileage below 1700, second_pass_flag already 1) lead
    // into it whichever way they go, so it runs every time it is reached, and the line after
    // it, which would set the mileage note, is never reached.
    at(2770);
    g.second_pass_flag = 1;
    if (when(rnd() < R(0.7f))) {
        blizzard(g);
        return;
    }
    at(2780);
}

void fall_ill(GameState& g) {
    at(2880);
    if (when(10 + 35 * (R(g.eating_level) - 1) > 100 * rnd())) {
        at(2890);
        print({"Mild illness. Your own medicine will cure it."});
        g.mileage = R(g.mileage) - 5;
        g.supplies = R(g.supplies) - 1;
    } else {
        at(2900);
        // The draw comes first; both sides of the test are rounded to single precision.
        const Real draw = rnd();
        const Real general = 100 - 40 / powl(4, R(g.eating_level) - 1);
        if (when(static_cast<float>(general) > static_cast<float>(100 * draw))) {
            print({"The whole family is sick. Your medicine should probably work okay."});
        } else {
            at(2910);
            print({"Serious illness in the family. You'll have to stop and see a doctor"});
            print({"soon. For now, your medicine will work."});
            at(2920);
            g.supplies = R(g.supplies) - 5;
            g.illness_flag = 1;
        }
    }
    at(2940);
    if (when(g.supplies > 0)) return;
    at(2950);
    print({" .if only you had enough."});
    jump(Ending::want_of_medicine);
}
