// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the game: a title that counts its polls while it waits for a key, then a
// loop of commands typed at a "Command" question, each exercising one thing the runner must
// handle (single keys, drain loops, the time of day, a word to type, error dialogs, tones, a
// wait, the end prompt, the lock toggles, a complaint on standard error).
#include "tests/headless/standin.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "input/line_input.h"
#include "runtime/program.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "sound/sound.h"
#include "values/rt_string.h"
#include "values/time_text.h"

#include <cstdio>
#include <string>

namespace {

void check(uint32_t statement) {
    if (process_flags().attention.load(std::memory_order_relaxed)) statement_check(statement);
}

void say(const std::string& text, uint32_t statement) {
    const uint32_t level = rts_temp_level();
    txt_print(rts_from_bytes(text.data(), static_cast<int32_t>(text.size())), 1);
    rts_release_temps(level);
    check(statement);
}

// One typed line into answer, as the game's text questions do.
std::string ask(RtString* answer, const std::string& prompt, uint32_t statement) {
    const uint32_t level = rts_temp_level();
    txt_print(rts_from_bytes(prompt.data(), static_cast<int32_t>(prompt.size())), 0);
    txt_print(rts_from_text("? "), 0);
    rts_release_temps(level);
    inp_vars()[1] = {inp_type_string, answer};
    inp_read_line(1, 1);
    if (process_flags().stop.load(std::memory_order_relaxed)) program_thread_stop();
    check(statement);
    return std::string(reinterpret_cast<const char*>(answer->data), answer->len);
}

// Polls the key queue until a key comes and returns the key's bytes; polls counts the reads
// that found nothing.
std::string wait_key(int& polls, uint32_t statement) {
    for (;;) {
        const uint32_t level = rts_temp_level();
        RtString* key = kbd_inkey();
        std::string bytes(reinterpret_cast<const char*>(key->data), key->len);
        rts_release_temps(level);
        if (!bytes.empty()) return bytes;
        ++polls;
        check(statement);
    }
}

} // namespace

int standin_title_polls = 0;

void standin_program() {
    RtString* answer = rts_new(0, 0);
    say("STAND-IN", 1);
    standin_title_polls = 0;
    wait_key(standin_title_polls, 2);
    say("polls " + std::to_string(standin_title_polls), 3);
    for (;;) {
        const std::string command = ask(answer, "Command", 10);
        if (command == "key") {
            int polls = 0;
            const std::string bytes = wait_key(polls, 20);
            std::string codes = "key";
            for (char c : bytes)
                codes += " " + std::to_string(static_cast<uint8_t>(c));
            say(codes, 21);
        } else if (command == "drain") {
            // A drain loop: it must see an empty queue at once and swallow nothing.
            int drained = 0;
            while (true) {
                const uint32_t level = rts_temp_level();
                const bool got = kbd_inkey()->len != 0;
                rts_release_temps(level);
                if (!got) break;
                ++drained;
            }
            say("drained " + std::to_string(drained), 30);
        } else if (command == "time") {
            const uint32_t level = rts_temp_level();
            RtString* time = rts_time();
            say("time " + std::string(reinterpret_cast<const char*>(time->data), time->len), 40);
            rts_release_temps(level);
        } else if (command == "shoot") {
            const uint32_t level = rts_temp_level();
            txt_print(rts_from_text("Type BANG"), 0);
            rts_release_temps(level);
            say("typed " + ask(answer, "", 50), 51);
        } else if (command == "error") {
            err_raise(error_illegal_function_call);
            check(60);
            say("after the error", 61);
        } else if (command == "critical") {
            err_out_of_memory(critical_out_of_stack_space);
        } else if (command == "tones") {
            for (int i = 0; i < 40; ++i) {
                snd_tone(440 + i, 20);
                check(70);
            }
            say("played", 71);
        } else if (command == "wait") {
            // A second and a half of the program's own time: the host cycles that ran meanwhile.
            const uint32_t before = process_flags().frame_counter.load();
            statement_delay(1.6);
            say("composed " + std::to_string(process_flags().frame_counter.load() - before), 75);
        } else if (command == "end") {
            program_end();
        } else if (command == "return") {
            return;
        } else if (command == "locks") {
            // The lock toggles as the key side holds them (the BIOS's shift-state byte).
            const uint8_t status = kbd_state().queue.bios[KeyQueue::status0].load();
            say("locks " + std::to_string(status & 0x70), 95);
        } else if (command == "complain") {
            // What a sanitizer report looks like to the runner's callers.
            std::fputs("complaint\n", stderr);
            say("complained", 90);
        } else {
            say("echo " + command, 80);
        }
    }
}
