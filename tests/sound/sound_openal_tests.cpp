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

struct Tone {
    double frequency, ticks;
};

const std::vector<Tone> fanfare = {{220, 3},   {293.26, 3}, {348.48, 3},
                                   {414.7, 5}, {348.48, 2}, {414.7, 10}};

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

    std::string dir, wave, conf;
    std::optional<Runtime> runtime; // made once the wave driver is set up
};

TEST_F(SoundThroughOpenAl, the_fanfare_is_recorded_in_order_at_its_pitches_without_gaps) {
    snd_init();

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
    for (const Tone& t : fanfare)
        snd_tone(t.frequency, t.ticks);
    all_written = true;

    using namespace std::chrono;
    const auto limit = steady_clock::now() + seconds(20);
    while (!played_out && steady_clock::now() < limit)
        host_sleep(10);
    host_stop = true;
    host.join();
    ASSERT_TRUE(played_out) << "the stream never ran dry";

    std::vector<int16_t> expected;
    std::vector<size_t> starts;
    for (const Tone& t : fanfare) {
        starts.push_back(expected.size());
        const auto tone = queued_tone(t.frequency, t.ticks);
        expected.insert(expected.end(), tone.begin(), tone.end());
    }
    const size_t padded = (expected.size() + 4095) / 4096 * 4096;
    // Let the backend record half a second beyond the fanfare: it starts recording when the
    // device opens, a little before the first block, and silence must follow the last one.
    const off_t wanted = static_cast<off_t>((padded + 22050) * 4);
    while (file_size(wave) < wanted && steady_clock::now() < limit)
        host_sleep(10);
    snd_close();

    Recording rec;
    ASSERT_TRUE(read_wave(wave, rec)) << wave;
    ASSERT_EQ(rec.channels, 2);
    ASSERT_EQ(rec.rate, 44100);
    ASSERT_EQ(rec.bits, 16);
    std::vector<int16_t> left;
    for (size_t i = 0; i + 1 < rec.samples.size(); i += 2) {
        ASSERT_EQ(rec.samples[i], rec.samples[i + 1]) << "frame " << i / 2;
        left.push_back(rec.samples[i]);
    }

    // The tones begin where the recording first leaves silence (each starts on a zero).
    size_t first = 0;
    while (first < left.size() && left[first] == 0)
        ++first;
    ASSERT_LT(first, left.size()) << "nothing was heard";
    const size_t origin = first - 1;
    std::printf("recorded %zu frames; the fanfare starts at frame %zu\n", left.size(), origin);

#if defined(__SANITIZE_THREAD__)
    // The threads have met the device by now, which is what this build checks; at its pace,
    // on a busy machine, the stream may run dry between blocks, so gaps prove nothing here.
    GTEST_SKIP() << "gaps are not measured under ThreadSanitizer";
#endif
    const std::vector<ToneSegment> found = tone_segments(left);
    ASSERT_EQ(found.size(), fanfare.size());
    size_t last_sound = left.size() - 1;
    while (left[last_sound] == 0)
        --last_sound;
    for (size_t k = 0; k < fanfare.size(); ++k) {
        // A tone lasts until the next one rises out of zero; the last until the silence.
        const double end =
            k + 1 < found.size() ? found[k + 1].start : static_cast<double>(last_sound + 1);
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

    // No gap anywhere inside the fanfare: zeros only where the wave passes through zero.
    size_t longest_zero_run = 0;
    for (size_t i = first, run = 0; i <= last_sound; ++i) {
        run = left[i] == 0 ? run + 1 : 0;
        longest_zero_run = std::max(longest_zero_run, run);
    }
    EXPECT_LE(longest_zero_run, 2u);
    // Silence after, to the end of the recording.
    EXPECT_GE(left.size() - last_sound - 1, 4410u);
    std::printf("longest run of zeros inside: %zu frames; silence after: %zu frames\n",
                longest_zero_run, left.size() - last_sound - 1);

    // Sample for sample it is what was queued, give or take the mixer's rounding (one step).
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
