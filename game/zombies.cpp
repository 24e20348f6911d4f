// SPDX-License-Identifier: GPL-3.0-or-later
// A band of the dead on the trail: whether it comes, how it looks, the player's tactic, what
// it really was, and the losses, up to the massacre when the bullets run out.
#include "game/arith.h"
#include "game/game_lines.h"
#include "game/game_print.h"
#include "game/routines.h"

namespace {
// The verdict on a gunfight with a hostile band (attack and circle).
void shooting_verdict(GameState& g) {
    at(1560);
    if (when(g.shot_delay <= 1)) {
        print({"Nice shooting - you drove them off."});
        return;
    }
    at(1570);
    if (when(g.shot_delay <= 4)) {
        print({"Kind of slow with your Colt .45."});
        return;
    }
    at(1580);
    print({"Pretty slow on the draw, partner. They got a chunk outta you."});
    g.injury_flag = 1;
    print({"You'll have to see the doc soon as you can."});
}

// The band turned out hostile: the rounded tactic decides. False when the band left without
// attacking, which ends the encounter without its closing lines.
bool hostile_band(GameState& g) {
    at(1470);
    switch (dispatch_number(g.tactic)) {
    case 2: // attack
        at(1540);
        gosub(1540, shooting_test);
        at(1550);
        g.ammunition = R(g.ammunition) - 40 * R(g.shot_delay) - 80;
        shooting_verdict(g);
        return true;
    case 3: // ignore them
        at(1610);
        if (when(rnd() > R(0.8f))) {
            print({"They did not attack. Whew!"});
            return false;
        }
        at(1620);
        g.ammunition = R(g.ammunition) - 150;
        g.supplies = R(g.supplies) - 7;
        return true;
    case 4: // circle the wagons
        at(1650);
        gosub(1650, shooting_test);
        g.ammunition = R(g.ammunition) - 30 * R(g.shot_delay) - 80;
        g.mileage = R(g.mileage) - 25;
        shooting_verdict(g);
        return true;
    default: // run, the line that follows the dispatch
        at(1480);
        g.mileage = R(g.mileage) + 20;
        g.supplies = R(g.supplies) - 7;
        at(1490);
        g.ammunition = R(g.ammunition) - 150;
        g.oxen = R(g.oxen) - 20;
        return true;
    }
}

// The band was not hostile: only the exact tactics 1 to 3 have their own outcome.
void peaceful_band(GameState& g) {
    at(1680);
    if (when(g.tactic == 1)) {
        g.mileage = R(g.mileage) + 15;
        g.oxen = R(g.oxen) - 5;
        return;
    }
    at(1690);
    if (when(g.tactic == 2)) {
        g.mileage = R(g.mileage) - 5;
        g.ammunition = R(g.ammunition) - 100;
        return;
    }
    at(1700);
    if (when(g.tactic == 3)) return;
    at(1710);
    g.mileage = R(g.mileage) - 20;
}
} // namespace

void zombie_encounter(GameState& g) {
    at(1390);
    {
        // The draw comes first; both sides of the test are rounded to single precision.
        const Real draw = rnd();
        const Real m = R(g.mileage) / 100 - 4;
        const Real q = (powl(m, 2) + 72) / (powl(m, 2) + 12) - 1;
        if (when(static_cast<float>(10 * draw) > static_cast<float>(q))) return;
    }
    at(1400);
    rts_assign(g.hostility_word, rts_from_bytes("", 0));
    g.friendly = 0;
    if (when(rnd() > R(0.2f))) {
        rts_assign(g.hostility_word, rts_from_bytes("don't ", 6));
        g.friendly = 1;
    }
    end_statement();
    at(1410);
    print();
    print({"ZOMBIES UP AHEAD!!! They ", g.hostility_word, "look hostile."});
    at(1420);
    print({"You can (1) run, (2) attack, (3) ignore them, or (4) circle wagons."});
    for (;;) {
        at(1430);
        ask("What do you want to do", g.tactic);
        at(1440);
        if (!when(g.tactic > 4 || g.tactic < 1)) break;
        print({"Please enter 1, 2, 3, or 4."});
    }
    at(1450);
    // Appearances deceive: the headline already printed stays as it was.
    if (when(rnd() < R(0.2f))) g.friendly = 1 - R(g.friendly);
    at(1460);
    if (when(g.friendly == 1))
        peaceful_band(g);
    else if (!hostile_band(g))
        return;
    at(1720);
    if (when(g.friendly == 1)) {
        print({"The Zombies ignored you, but check for possible losses."});
        return;
    }
    at(1730);
    print({"Zombies were hungry. Better check for losses!"});
    at(1740);
    if (when(g.ammunition >= 0)) return;
    at(1760);
    print();
    gosub(1760, pause_briefly);
    print({"Oh, my gosh!"}, Finish::stay);
    at(1770);
    print({"They're coming back and you're out of ammo! Your lives turn to"});
    print({"ash as you and your family are massacred on the prairie."});
    at(1780);
    jump(Ending::massacre);
}
