// SPDX-License-Identifier: GPL-3.0-or-later
// The fanfare that opens the trip, as the game is held by it: how long the program waits, what
// sound is still to come when it goes on, and keys typed while it plays.
#include "game_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class Fanfare : public GameTest {
  protected:
    Fanfare() {
        // The host thread's part: the sound is fed and the end answered at every sleep.
        vp.on_sleep = [this](int) {
            snd_stream_service();
            if (process_flags().end) process_flags().stop = 1;
            if (at_sleep) at_sleep();
        };
    }
    std::function<void()> at_sleep;
};

// The six tones last 26 ticks of 1/18.2 s, about 1.43 s. The game goes on before they end, so
// that it can print while they play, but with enough of them queued that they join up: the
// sound outlasts the wait by more than a quarter of a second.
TEST_F(Fanfare, holds_the_game_for_part_of_it_and_the_sound_plays_on_after) {
    const int64_t before = vp.now_ms;
    play_fanfare(g);
    const int64_t held = vp.now_ms - before;

    // Let the device play the rest, and find where the sound ends.
    SoundStream* s = snd_stream(snd_system().tone_stream);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 1000 && (s->queue_read != s->queue_write || s->block_fill != 0 ||
                                 audio.source_playing(s->source));
         ++i)
        host_sleep(16);
    const std::vector<int16_t> played = audio.played();
    size_t last = played.size();
    while (last > 0 && played[last - 1] == 0)
        --last;
    const int64_t sound_ms = static_cast<int64_t>(last / 2 * 1000 / 44100);
    std::printf("the fanfare held the game %lld ms; its sound ended at %lld ms\n",
                static_cast<long long>(held), static_cast<long long>(sound_ms));
    EXPECT_GE(sound_ms, 26 * 1000 / 18.2 - 60) << "tones went missing";
    EXPECT_GE(held, 500);
    EXPECT_LE(held, sound_ms - 250);
}

// Keys typed while the fanfare plays wait in the queue for the next question: the first 15,
// the most it holds; later ones are lost without notice.
TEST_F(Fanfare, keys_typed_while_it_plays_wait_in_the_queue_up_to_15) {
    const std::string typed = "abcdefghijklmnopqrst";
    size_t next = 0;
    at_sleep = [&] {
        if (next < typed.size()) {
            key_down(static_cast<uint8_t>(typed[next]));
            key_up(static_cast<uint8_t>(typed[next]));
            ++next;
        }
    };
    play_fanfare(g);
    at_sleep = nullptr;
    ASSERT_EQ(next, typed.size()) << "the fanfare held the game too short a time to type";

    kbd_set_read_hook(nullptr, nullptr); // no typist: read what was typed ahead
    std::string waiting;
    for (;;) {
        const uint32_t level = rts_temp_level();
        RtString* k = kbd_inkey();
        const std::string key(reinterpret_cast<const char*>(k->data), k->len);
        rts_release_temps(level);
        if (key.empty()) break;
        waiting += key;
    }
    EXPECT_EQ(waiting, typed.substr(0, 15));
}

} // namespace
