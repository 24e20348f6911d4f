// SPDX-License-Identifier: GPL-3.0-or-later
// The asking form of rnd_seed, driven through the real key path on a fresh text screen.
#include "input/random_prompt.h"
#include "values/random.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "tests/flags_fixture.h"

#include <string>

namespace {

class SeedPrompt : public VirtualWorld {
  protected:
    // Called again for each case of a table: every case starts from a fresh runtime.
    void SetUp() override {
        runtime_reset();
        vp.record_sleeps = false;
    }

    // Types keys one per sleep of line input; a script that runs dry stops the program.
    void ask(const std::string& typed, double seed = 99, int form = 0) {
        std::string keys = typed + "\r";
        size_t next = 0;
        int idle = 0;
        vp.on_sleep = [&](int) {
            if (process_flags().stop || !kbd_queue_empty()) return;
            if (next < keys.size()) {
                const uint32_t code = static_cast<unsigned char>(keys[next++]);
                key_down(code);
                key_up(code);
            } else if (++idle > 100) {
                process_flags().stop = 1;
            }
        };
        rnd_seed(seed, form);
        vp.on_sleep = nullptr;
    }

    static std::string row_text(int row) {
        ScreenPage* p = txt_write_page();
        std::string s;
        for (int col = 1; col <= p->width; ++col)
            s += static_cast<char>(cell_load(p->cell(row, col)).code);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(SeedPrompt, other_forms_ask_for_a_16_bit_number_and_use_it_as_typed) {
    struct Case {
        const char* typed;
        int form;
        uint32_t start;
        uint32_t state;
    } cases[] = {
        {"12345", 0, 0x50000, 0x303900},
        {"-1", 2, 0x50000, 0xFFFF00},
        {"-32768", 7, 0x1234AB, 0x8000AB}, // the low byte of the current state stays
        {"0", 0, 0x50000, 0x000000},
    };
    for (const Case& c : cases) {
        SetUp();
        rnd_generator().state = c.start;
        ask(c.typed, 1.0, c.form);
        EXPECT_EQ(rnd_generator().state, c.state) << c.typed;
        EXPECT_EQ(row_text(1), std::string("Random-number seed (-32768 to 32767)? ") + c.typed);
        EXPECT_EQ(txt_write_page()->cursor_row, 2) << "the line is finished";
    }
}

TEST_F(SeedPrompt, an_input_ended_by_a_stop_leaves_the_state) {
    process_flags().stop = 1;
    ask("123");
    EXPECT_EQ(rnd_generator().state, 0x50000u);
}

TEST_F(SeedPrompt, nothing_is_asked_while_an_error_is_pending) {
    err_state().pending = 5;
    ask("123");
    EXPECT_EQ(rnd_generator().state, 0x50000u);
    EXPECT_EQ(row_text(1), "");
}

} // namespace
