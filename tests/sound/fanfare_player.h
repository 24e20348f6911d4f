// SPDX-License-Identifier: GPL-3.0-or-later
// The trip's opening fanfare played through whichever audio device the Runtime was made with,
// in real time by the calling thread (as the program thread) and a host thread as in the game.
#pragma once

#include "base/platform.h"
#include "sound/sound.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

struct Tone {
    double frequency, ticks;
};

inline const std::vector<Tone> fanfare = {{220, 3},   {293.26, 3}, {348.48, 3},
                                          {414.7, 5}, {348.48, 2}, {414.7, 10}};

// Queues the tones and serves the stream, a host cycle at a time, until it has played out
// (true) or limit has passed (false). The device stays open.
inline bool play_until_played_out(const std::vector<Tone>& tones,
                                  std::chrono::steady_clock::time_point limit) {
    std::atomic<bool> all_written{false}, played_out{false}, host_stop{false};
    std::thread host([&] {
        while (!host_stop) {
            host_sleep(15);
            host_sleep(1);
            snd_stream_service();
            SoundStream* s = snd_stream(snd_system().tone_stream.load());
            if (all_written && s && s->queue_read == s->queue_write && s->block_fill == 0 &&
                !snd_device().source_playing(s->source))
                played_out = true;
        }
    });
    for (const Tone& t : tones)
        snd_tone(t.frequency, t.ticks);
    all_written = true;
    while (!played_out && std::chrono::steady_clock::now() < limit)
        host_sleep(10);
    host_stop = true;
    host.join();
    return played_out;
}
