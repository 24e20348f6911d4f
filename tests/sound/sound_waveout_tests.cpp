// SPDX-License-Identifier: GPL-3.0-or-later
// The tone path through the real waveOut of a Windows program, under wine: the fanfare is
// played in real time by a program thread and a host thread as in the game, the device is
// closed, and what reached the sound system is read back. The test's environment points wine's
// ALSA output at a file (RISEN_WAVEOUT_CAPTURE names it, as the program sees it): at 44.1 kHz
// 16-bit stereo nothing converts the samples on the way, so the file holds exactly the samples
// the device was given.
#include "sound/sound.h"

#include "waveout/waveout_device.h"

#include "base/flags.h"
#include "tests/e2e/wave_analysis.h"
#include "tests/flags_fixture.h"
#include "tests/sound/fanfare_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<int16_t> read_samples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return samples;
}

TEST(SoundThroughWaveOut, the_fanfare_reaches_the_sound_system_sample_for_sample) {
    const char* capture_name = std::getenv("RISEN_WAVEOUT_CAPTURE");
    ASSERT_NE(capture_name, nullptr) << "RISEN_WAVEOUT_CAPTURE names the capture file";
    const std::string capture = capture_name;
    std::error_code ignored;
    std::filesystem::remove(capture, ignored);

    Runtime runtime(platform(), waveout_device());
    snd_init();
    ASSERT_TRUE(
        play_until_played_out(fanfare, std::chrono::steady_clock::now() + std::chrono::seconds(30)))
        << "the source never played out";
    snd_close();

    std::vector<int16_t> expected;
    for (const Tone& t : fanfare) {
        const auto tone = queued_tone(t.frequency, t.ticks);
        expected.insert(expected.end(), tone.begin(), tone.end());
    }
    // Whole blocks went out: the last one padded with silence.
    expected.resize((expected.size() + snd_block_frames - 1) / snd_block_frames * snd_block_frames);

    const std::vector<int16_t> recorded = read_samples(capture);
    std::vector<int16_t> left;
    for (size_t i = 0; i + 1 < recorded.size(); i += 2) {
        ASSERT_EQ(recorded[i], recorded[i + 1]) << "frame " << i / 2;
        left.push_back(recorded[i]);
    }
    // The sink plays nothing and takes samples as fast as they come, so the sound system runs
    // dry now and then and fills in silence of its own: between the samples written, in order,
    // only silence may come, and after them nothing else.
    size_t at = 0, filled = 0, gaps = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        size_t run = 0;
        while (at < left.size() && left[at] != expected[i] && left[at] == 0) {
            ++at;
            ++run;
        }
        ASSERT_LT(at, left.size())
            << "the capture ends at frame " << i << " of " << expected.size();
        ASSERT_EQ(left[at], expected[i])
            << "frame " << i << " of " << expected.size() << ", captured as frame " << at;
        ++at;
        filled += run;
        gaps += run > 0;
    }
    size_t after = 0;
    for (; at < left.size(); ++at)
        after += left[at] != 0;
    EXPECT_EQ(after, 0u) << "sound after the fanfare";
    std::printf("captured %zu frames: the %zu written in order, with %zu frames of silence in %zu "
                "places where the sink outran the stream\n",
                left.size(), expected.size(), filled, gaps);
}

} // namespace
