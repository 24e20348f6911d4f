// SPDX-License-Identifier: GPL-3.0-or-later
// The tone stream with its two threads: the program thread writing tones and waiting, the host
// thread flushing and feeding. The host thread here never moves the virtual clock, so time
// passes only while the program waits, as it would in real time (writing takes microseconds).
#include "sound/sound.h"

#include "sound/audio_virtual.h"
#include "tests/flags_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Tone {
    double frequency, ticks;
};

class SoundThreads : public VirtualWorld {
  protected:
    SoundThreads() {
        vp.record_sleeps = false;
        device.clock_driven = true;
        use_audio(device);
    }
    ~SoundThreads() override { stop_host(); }

    void start_host() {
        host = std::thread([this] {
            while (!host_stop.load()) {
                snd_stream_service();
                host_turns.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    void stop_host() {
        host_stop = true;
        if (host.joinable()) host.join();
    }

    // Lets the device play until the stream is empty and the source has stopped. The virtual
    // clock moves only after the host thread has had a turn, so a starved host thread cannot
    // fall behind the device; the limit is in real time, for a machine however busy.
    bool wait_until_played_out() {
        SoundStream* s = snd_stream(snd_system().tone_stream.load());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        uint64_t seen = host_turns.load();
        while (std::chrono::steady_clock::now() < limit) {
            if (stream_empty(*s) && !device.source_playing(s->source)) return true;
            if (host_turns.load() == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = host_turns.load();
            host_sleep(16);
        }
        return false;
    }

    // Reads the ring and the block under the stream lock: the writer and the idle flush change
    // block_fill and queue_write together only while they hold it.
    static bool stream_empty(const SoundStream& s) {
        std::atomic_flag& lock = snd_system().stream_lock;
        while (lock.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
        const bool empty = s.queue_read.load() == s.queue_write.load() && s.block_fill.load() == 0;
        lock.clear(std::memory_order_release);
        return empty;
    }

    VirtualAudioDevice device;
    std::thread host;
    std::atomic<bool> host_stop{false};
    std::atomic<uint64_t> host_turns{0};
};

std::vector<int16_t> streamed_tone(const Tone& t) {
    const ToneBuffer tone = snd_tone_generate(t.frequency, t.ticks / 18.2, 1.0);
    std::vector<int16_t> out;
    for (int64_t i = 0; i < tone.bytes / 4; ++i) {
        out.push_back(static_cast<int16_t>(tone.samples[2 * i] / 32768.0 * 32767.0));
    }
    return out;
}

// Checks that each tone appears whole and in order, with nothing but silence around them.
void expect_tones_intact(const std::vector<int16_t>& out, const std::vector<Tone>& tones) {
    size_t at = 0;
    for (size_t k = 0; k < tones.size(); ++k) {
        const std::vector<int16_t> tone = streamed_tone(tones[k]);
        size_t leading_zeros = 0;
        while (tone[leading_zeros] == 0)
            ++leading_zeros;
        size_t first_sound = at;
        while (first_sound < out.size() && out[first_sound] == 0)
            ++first_sound;
        ASSERT_GE(first_sound, at + leading_zeros) << "tone " << k;
        const size_t start = first_sound - leading_zeros;
        ASSERT_LE(start + tone.size(), out.size()) << "tone " << k << " is cut off";
        for (size_t i = 0; i < tone.size(); ++i) {
            ASSERT_EQ(out[start + i], tone[i]) << "tone " << k << ", frame " << i;
        }
        at = start + tone.size();
    }
    for (size_t i = at; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "after the last tone";
}

TEST_F(SoundThreads, tones_reach_the_device_whole_and_in_order_while_the_host_feeds) {
    std::vector<Tone> tones;
    const double ticks[] = {1, 3, 10, 2, 5, 1, 1, 12, 3, 4};
    for (int k = 0; k < 30; ++k)
        tones.push_back({200.0 + 37 * k, ticks[k % 10]});
    start_host();
    for (const Tone& t : tones)
        snd_tone(t.frequency, t.ticks);
    ASSERT_TRUE(wait_until_played_out());
    stop_host();

    const std::vector<int16_t> frames = device.played();
    std::vector<int16_t> left;
    for (size_t i = 0; i < frames.size(); i += 2) {
        ASSERT_EQ(frames[i], frames[i + 1]);
        left.push_back(frames[i]);
    }
    expect_tones_intact(left, tones);
    EXPECT_EQ(left.size() % 4096, 0u) << "only whole blocks are played";
    EXPECT_FALSE(snd_system().stream_lock.test()) << "the lock was released on every path";
}

// Frames pushed straight onto the stream while the host thread flushes and feeds: every
// block handed over is one the writer completed, in order.
TEST_F(SoundThreads, the_ring_hands_over_every_block_once_in_order) {
    ToneBuffer first = snd_tone_generate(440, 1 / 18.2, 1.0);
    snd_stream_write_tone(first, first.bytes, false); // creates the stream; one block, led in
    const int32_t id = snd_system().tone_stream;
    start_host();
    constexpr int blocks = 200;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 4096; ++i)
            snd_stream_push_frame((b % 100) / 128.0f, std::nullopt, id);
        // Let the device play so that buffers come back and the ring keeps moving.
        if (b % 3 == 0) host_sleep(90);
    }
    ASSERT_TRUE(wait_until_played_out());
    stop_host();

    const std::vector<int16_t> frames = device.played();
    ASSERT_EQ(frames.size(), static_cast<size_t>((blocks + 1) * 4096 * 2));
    for (int b = 0; b < blocks; ++b) {
        const auto expected = static_cast<int16_t>((b % 100) / 128.0f * 32767);
        for (int i = 0; i < 4096 * 2; ++i) {
            ASSERT_EQ(frames[(b + 1) * 8192 + i], expected) << "block " << b;
        }
    }
}

} // namespace
