// SPDX-License-Identifier: GPL-3.0-or-later
// From the start of a game to its first turn, in call order: title_screen (with the key wait
// that seeds the random numbers), prepare_trip, show_introduction, buy_outfit,
// ask_shooting_rank, play_fanfare.
#include "base/platform.h"
#include "errors/errors.h"
#include "game/arith.h"
#include "game/game_lines.h"
#include "game/game_print.h"
#include "game/routines.h"
#include "input/keys.h"
#include "input/random_prompt.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "sound/sound.h"
#include "values/random.h"

namespace {
constexpr int locate_row_and_column = 3;

void locate(int32_t row, int32_t column) {
    txt_locate(row, column, 0, 0, 0, locate_row_and_column);
    end_statement();
}

void cls() {
    txt_cls(0, 0, 0);
    end_statement();
}

// The longest the title's key wait sleeps at a time: short enough that a close request or an
// error is seen soon, long enough that waiting costs next to nothing.
constexpr int key_wait_slice_ms = 50;

// One read of the key wait: true while the queue has nothing for it.
bool no_key_yet() {
    RtString* key = kbd_inkey();
    return tested(key->len == 0 ? -1 : 0) != 0;
}
void count_empty_read(GameState& g) {
    g.seed_counter = R(g.seed_counter) + 1;
    // The count can outrun what a float holds exactly: kept within the seed's range while it
    // counts, which gives the seed that reducing it afterwards would.
    if (g.seed_counter > 32767) g.seed_counter = R(g.seed_counter) - 65535;
}
} // namespace

void title_screen(GameState& g) {
    at(100);
    cls();
    txt_keybar_hide();
    end_statement();
    at(110);
    locate(10, 31);
    print({"Road of the Risen 1837"});
    at(120);
    print();
    print();
    at(130);
    print({tab(28), credit_line});
    at(140);
    locate(23, 21);
    at(150);
    at(160);
    gosub(160, read_words_and_dates);
    gosub(160, read_landmarks);
    gosub(160, read_event_thresholds);
    at(170);
    print({"Press any key when you're ready to go"});
    g.seed_counter = -32768;
    at(180);
    while (when(no_key_yet())) {
        count_empty_read(g);
        // The seed counts one empty read per millisecond of the wait (a wait of seconds gives
        // thousands of seeds), but the wait itself sleeps until a key comes, waking only now
        // and then: the reads it stands for are counted from the time it took.
        const int64_t waited_from = clock_ms();
        kbd_wait_ms(key_wait_slice_ms);
        for (int64_t ms = clock_ms() - waited_from; ms > 1; --ms)
            count_empty_read(g);
        at(180);
    }
    at(190);
    while (g.seed_counter > 32767)
        g.seed_counter = R(g.seed_counter) - 65535;
    rnd_seed(g.seed_counter, 1);
    end_statement();
    cls();
}

void prepare_trip(GameState&) {
    at(200);
    gosub(200, show_introduction);
    at(210);
    gosub(210, buy_outfit);
    at(220);
    gosub(220, ask_shooting_rank);
    print();
    print({" Your trip is about to begin."});
    print();
    at(230);
    gosub(230, play_fanfare);
}

void show_introduction(GameState&) {
    at(490);
    print({tab(23), "Road of the Risen... 1837"});
    at(500);
    print();
    at(510);
    print({"No one knew just how this plague had come to existence. No one knew for sure."});
    at(520);
    print({"Was it created by God himself for the sins of the others? Or was it brought in"});
    at(530);
    print({"by an unknown source. No one knows for sure but living within the cities is not"});
    at(540);
    print({"safe anymore and now you must escape to where the dead don't roam. You have $420"});
    at(550);
    print({"that was once being saved in order in buying a home for you and the family, but"});
    at(560);
    print({"that will have to wait. Now you must gather whatever supplies you'll need to"});
    at(570);
    print({"make the trip from Winnipeg to the Yukon. You remember hearing from someone that"});
    at(580);
    print({"these things don't like the cold, something about causing them to freeze."});
    at(590);
    print({"Now you can either blow all your money and hope for the best or either spend"});
    at(600);
    print({"some now and then save the rest for later, the choice is up to you. Now go forth"});
    at(610);
    print({"and purchase what you'll need and remember to buy smart and never look back."});
    at(620);
    print({"For those who were once your friends are no longer who they seem to be..."});
    at(630);
    print({""});
    at(640);
    print({"Now remember you only have $420 and a belt of ammo costs a dollar $1 = 50 shots."});
    at(650);
    print({"So make sure you think before you spend..."});
    print();
}

void buy_outfit(GameState& g) {
    for (;;) {
        at(690);
        print();
        at(700);
        ask("How much do you want to pay for a team of oxen", g.oxen);
        at(710);
        g.oxen = INT(g.oxen);
        at(720);
        if (!when(g.oxen < 100)) break;
        print({"No one in town has a team that cheap."});
    }
    at(730);
    if (when(g.oxen >= 151)) {
        print({"You choose an honest dealer who tells you that $", num(g.oxen), "is too much for"});
        print({"a team of oxen. He charges you $150 and gives you $", num(R(g.oxen) - 150),
               "change."});
        g.oxen = 150;
    }
    for (;;) {
        at(740);
        ask("How much do you want to spend on food", g.food);
        at(750);
        g.food = INT(g.food);
        at(760);
        if (when(!(g.food > 13))) {
            print({"That won't even get you to the Yukon"}, Finish::stay);
            print({" - better spend a bit more."});
            continue;
        }
        at(770);
        if (!when(R(g.oxen) + g.food > 300)) break;
        print({"You won't have any for ammo and clothes."});
    }
    for (;;) {
        at(780);
        ask("How much do you want to spend on ammunition", g.ammunition);
        at(790);
        g.ammunition = INT(g.ammunition);
        at(800);
        if (when(g.ammunition < 2)) {
            print({"Better take a bit just for protection. No telling what lurks in the darkness"});
            continue;
        }
        at(810);
        if (!when(R(g.oxen) + g.food + g.ammunition > 320)) break;
        print({"That won't leave any money for clothes."});
    }
    for (;;) {
        at(820);
        ask("How much do you want to spend on clothes", g.clothing);
        at(830);
        g.clothing = INT(g.clothing);
        at(840);
        if (when(!(g.clothing > 24))) {
            print({"Your family is going to be mighty cold in"}, Finish::stay);
            print({" the mountains."});
            print({"Better spend a bit more."});
            continue;
        }
        at(850);
        if (!when(R(g.oxen) + g.food + g.ammunition + g.clothing > 345)) break;
        print({"That leaves nothing for medicine."});
    }
    for (;;) {
        at(860);
        ask("How much for medicine, bandages, repair parts, etc.", g.supplies);
        at(870);
        g.supplies = INT(g.supplies);
        if (when(g.supplies < 5)) {
            print({"That's not at all wise."});
            continue;
        }
        at(880);
        if (!when(R(g.oxen) + g.food + g.ammunition + g.clothing + g.supplies > 350)) break;
        print({"You don't have that much money."});
    }
    at(890);
    g.cash = 350 - R(g.oxen) - g.food - g.ammunition - g.clothing - g.supplies;
    print();
    at(900);
    print({"You now have $", num(g.cash), "left."});
    at(910);
    g.ammunition = R(g.ammunition) * 50;
}

void ask_shooting_rank(GameState& g) {
    at(920);
    print();
    at(930);
    print({"Please rank your shooting (typing) ability as follows :"});
    print({" (1) Soldier (2) Sheriff (3) Deputy"});
    print({" (4) Farmer (5) Choir Boy"});
    for (;;) {
        at(940);
        ask("How do you rank yourself", g.shooting_rank);
        at(950);
        if (when(g.shooting_rank >= 1 && g.shooting_rank < 6)) return;
        at(960);
        print({"Please enter 1, 2, 3, 4, or 5."});
    }
}

void play_fanfare(GameState& g) {
    // Factors of the fanfare's intervals, as double constants.
    const Real fourth = R(1.333), fifth = R(1.584), sixth = R(1.885);
    auto tone = [](Real frequency, double ticks) {
        snd_tone(static_cast<double>(frequency), ticks);
        end_statement();
    };
    at(3830);
    g.fanfare_base = 220;
    tone(R(g.fanfare_base), 3);
    at(3840);
    tone(R(g.fanfare_base) * fourth, 3);
    tone(R(g.fanfare_base) * fifth, 3);
    at(3850);
    tone(R(g.fanfare_base) * sixth, 5);
    tone(R(g.fanfare_base) * fifth, 2);
    tone(R(g.fanfare_base) * sixth, 10);
    at(3860);
}
