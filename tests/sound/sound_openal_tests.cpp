// SPDX-License-Identifier: GPL-3.0-or-later
// The tone path through the real OpenAL Soft, recorded by its wave-file backend: the fanfare is
// played in real time by a program thread and a host thread as in the game, the device is
// closed, and the file is analysed. With int16 samples and no dither the recording is what was
// queued, but for the mixer's rounding.
#include "sound/sound.h"

#include "openal/openal_device.h"

#include "base/flags.h"
#include "tests/e2e/wave_analysis.h"
#include "tests/flags_fixture.h"
#include "tests/sound/fanfare_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class SoundThroughOpenAl : public ::testing::Test {
  protected:
    SoundThroughOpenAl() {
        char pattern[] = "/tmp/risen-sound-XXXXXX";
        dir = mkdtemp(pattern);
        wave = dir + "/out.wav";
        conf = dir + "/alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers=wave\nsample-type=int16\ndither=false\n"
                               "channels=stereo\nfrequency=44100\n[wave]\nfile="
                            << wave << "\n";
        // Read once, when the library first opens a device.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
        runtime.emplace(platform(), openal_device());
    }
    ~SoundThroughOpenAl() override {
        runtime.reset();
        std::remove(wave.c_str());
        std::remove(conf.c_str());
        rmdir(dir.c_str());
    }

    static off_t file_size(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    }

    // Plays the fanfare in real time by a program thread and a host thread as the game does,
    // until the stream runs dry and half a second more is recorded, closes the device and reads
    // the recording: its left channel into left, where the fanfare starts into origin, and what
    // was queued into expected (starts: where each tone begins in it).
    void record_fanfare() {
        snd_init();
        using namespace std::chrono;
        const auto limit = steady_clock::now() + seconds(20);
        ASSERT_TRUE(play_until_played_out(fanfare, limit)) << "the stream never ran dry";

        for (const Tone& t : fanfare) {
            starts.push_back(expected.size());
            const auto tone = queued_tone(t.frequency, t.ticks);
            expected.insert(expected.end(), tone.begin(), tone.end());
        }
        padded = (expected.size() + 4095) / 4096 * 4096;
        // The backend records from when the device opens, a little before the first block, and
        // silence must follow the last one.
        const off_t wanted = static_cast<off_t>((padded + 22050) * 4);
        while (file_size(wave) < wanted && steady_clock::now() < limit)
            host_sleep(10);
        snd_close();

        Recording rec;
        ASSERT_TRUE(read_wave(wave, rec)) << wave;
        ASSERT_EQ(rec.channels, 2);
        ASSERT_EQ(rec.rate, 44100);
        ASSERT_EQ(rec.bits, 16);
        for (size_t i = 0; i + 1 < rec.samples.size(); i += 2) {
            ASSERT_EQ(rec.samples[i], rec.samples[i + 1]) << "frame " << i / 2;
            left.push_back(rec.samples[i]);
        }
        // Each tone starts on a zero: the fanfare begins one before the first sound.
        size_t first = 0;
        while (first < left.size() && left[first] == 0)
            ++first;
        ASSERT_LT(first, left.size()) << "nothing was heard";
        origin = first - 1;
    }

    size_t last_sound() const {
        size_t last = left.size() - 1;
        while (left[last] == 0)
            --last;
        return last;
    }

    // The threads have met the device by then, which is what that build checks; at its pace,
    // on a busy machine, the stream may run dry between blocks, so gaps prove nothing there.
    void skip_gaps_under_thread_sanitizer() {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "gaps are not measured under ThreadSanitizer";
#endif
    }

    std::string dir, wave, conf;
    std::optional<Runtime> runtime; // made once the wave driver is set up
    std::vector<int16_t> left, expected;
    std::vector<size_t> starts;
    size_t origin = 0, padded = 0;
};

// The stream runs dry once the fanfare is through, and the recording holds all of it.
TEST_F(SoundThroughOpenAl, the_fanfare_plays_out_and_is_recorded_in_both_channels_alike) {
    record_fanfare();
    if (HasFatalFailure()) return;
    std::printf("recorded %zu frames; the fanfare starts at frame %zu\n", left.size(), origin);
    EXPECT_GE(left.size(), origin + padded);
}

TEST_F(SoundThroughOpenAl, the_tones_come_in_order_at_their_pitches_and_lengths) {
    record_fanfare();
    if (HasFatalFailure()) return;
    skip_gaps_under_thread_sanitizer();
    if (IsSkipped()) return;
    const std::vector<ToneSegment> found = tone_segments(left);
    ASSERT_EQ(found.size(), fanfare.size());
    const size_t last = last_sound();
    for (size_t k = 0; k < fanfare.size(); ++k) {
        // A tone lasts until the next one rises out of zero; the last until the silence.
        const double end =
            k + 1 < found.size() ? found[k + 1].start : static_cast<double>(last + 1);
        const double length = end - found[k].start;
        const double nominal = fanfare[k].ticks / 18.2 * 44100;
        std::printf("tone %zu: %.3f Hz (wanted %.2f), %.0f frames (nominal %.0f)\n", k + 1,
                    found[k].frequency(), fanfare[k].frequency, length, nominal);
        EXPECT_NEAR(found[k].frequency(), fanfare[k].frequency, 1.0) << "tone " << k + 1;
        EXPECT_NEAR(length, nominal, 4096) << "tone " << k + 1;
        EXPECT_NEAR(found[k].start - static_cast<double>(origin), static_cast<double>(starts[k]),
                    1.0)
            << "tone " << k + 1 << " starts where the one before it ends";
    }
}

TEST_F(SoundThroughOpenAl, no_gap_inside_the_fanfare_and_silence_after_it) {
    record_fanfare();
    if (HasFatalFailure()) return;
    skip_gaps_under_thread_sanitizer();
    if (IsSkipped()) return;
    // Zeros only where the wave passes through zero.
    const size_t last = last_sound();
    size_t longest_zero_run = 0;
    for (size_t i = origin + 1, run = 0; i <= last; ++i) {
        run = left[i] == 0 ? run + 1 : 0;
        longest_zero_run = std::max(longest_zero_run, run);
    }
    EXPECT_LE(longest_zero_run, 2u);
    // Silence after, to the end of the recording.
    EXPECT_GE(left.size() - last - 1, 4410u);
    std::printf("longest run of zeros inside: %zu frames; silence after: %zu frames\n",
                longest_zero_run, left.size() - last - 1);
}

// With int16 samples and no dither, what was queued, give or take the mixer's rounding (one
// step).
TEST_F(SoundThroughOpenAl, each_sample_is_what_was_queued_but_for_the_mixers_rounding) {
    record_fanfare();
    if (HasFatalFailure()) return;
    ASSERT_GE(left.size(), origin + padded);
    int worst = 0, differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const int d = std::abs(expected[i] - left[origin + i]);
        worst = std::max(worst, d);
        differing += d != 0;
    }
    std::printf("recorded against queued: %d of %zu samples differ, by at most %d\n", differing,
                expected.size(), worst);
    EXPECT_LE(worst, 1);
}

} // namespace
