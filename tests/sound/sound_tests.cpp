#include "sound/sound.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "runtime/program.h"
#include "sound/audio_virtual.h"
#include "tests/flags_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The sample a generated one becomes on its way through the stream: s / 32 768 × 32 767,
// truncated.
int16_t streamed(int16_t s) {
    return static_cast<int16_t>(s / 32768.0 * 32767.0);
}

// Left samples of the part of a tone that is played, as they leave the stream.
std::vector<int16_t> streamed_tone(const ToneBuffer& tone) {
    std::vector<int16_t> out;
    for (int64_t i = 0; i < tone.bytes / 4; ++i)
        out.push_back(streamed(tone.samples[2 * i]));
    return out;
}

std::vector<int16_t> left_of(const std::vector<int16_t>& frames) {
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        out.push_back(frames[i]);
    return out;
}

std::vector<int16_t> zeros(size_t n) {
    return std::vector<int16_t>(n, 0);
}

std::vector<int16_t> joined(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class Sound : public VirtualWorld {
  protected:
    Sound() { use_audio(device); }

    SoundStream* tone_stream() { return snd_stream(snd_system().tone_stream.load()); }

    // Every frame written to the tone stream so far (full blocks in the ring, then the block
    // being filled), as left samples; checks that right equals left on the way.
    std::vector<int16_t> stream_contents() {
        std::vector<int16_t> frames;
        SoundStream* s = tone_stream();
        if (!s) return frames;
        auto add = [&](const uint8_t* block, int32_t bytes) {
            for (int32_t at = 0; at < bytes; at += 4) {
                int16_t l, r;
                std::memcpy(&l, block + at, 2);
                std::memcpy(&r, block + at + 2, 2);
                EXPECT_EQ(l, r);
                frames.push_back(l);
            }
        };
        for (int32_t i = s->queue_read; i != 0 && i != s->queue_write; i = i % 65536 + 1) {
            add(s->queue[i], snd_block_bytes);
        }
        add(s->block, s->block_fill);
        return frames;
    }

    // Lets time pass and the device play until the stream is empty and silent.
    void drain() {
        SoundStream* s = tone_stream();
        for (int cycle = 0; cycle < 1000; ++cycle) {
            vp.now_ms += 16;
            snd_stream_service();
            device.finish_buffers(s->source, 4);
            if (s->queue_read == s->queue_write && s->block_fill == 0 &&
                !device.source_playing(s->source))
                return;
        }
        FAIL() << "the stream never ran dry";
    }

    std::vector<int16_t> played() { return left_of(device.played()); }

    VirtualAudioDevice device;
};

// ---- start-up and shutdown ----

TEST_F(Sound, start_up_opens_device_and_context_and_places_the_listener) {
    snd_init();
    EXPECT_EQ(device.calls(), (std::vector<std::string>{"open_default_device", "create_context",
                                                        "set_listener_at_rest",
                                                        "set_distance_model_linear_clamped"}));
    snd_close();
    EXPECT_TRUE(device.closed());
}

TEST_F(Sound, no_device_or_no_context_ends_the_process_and_says_how_to_play_silently) {
    struct Case {
        bool opens, context;
        int code;
        const char* says;
    };
    for (Case c : {Case{false, true, 111, "audio device could not be opened"},
                   Case{true, false, 222, "no audio context"}}) {
        device.device_opens = c.opens;
        device.context_created = c.context;
        testing::internal::CaptureStderr();
        int code = -1;
        try {
            snd_init();
        } catch (const ProcessExit& e) {
            code = e.code;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("road-of-the-risen --no-sound"), std::string::npos) << said;
#ifdef _WIN32
        EXPECT_EQ(said.find("ALSOFT"), std::string::npos) << "no OpenAL here: " << said;
#else
        EXPECT_NE(said.find("ALSOFT_DRIVERS=null road-of-the-risen"), std::string::npos);
#endif
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    }
}

TEST_F(Sound, with_audio_optional_a_missing_device_or_context_plays_silently_and_leaves_a_note) {
    for (bool opens : {false, true}) {
        device.device_opens = opens;
        device.context_created = false;
        snd_install_device(&device);
        snd_set_audio_optional(true);
        testing::internal::CaptureStderr();
        snd_init(); // a ProcessExit here fails the test
        const std::string said = testing::internal::GetCapturedStderr();
        snd_set_audio_optional(false);
        EXPECT_EQ(said, "") << "the note waits until the terminal is given back";
        ASSERT_NE(snd_silent_note(), nullptr);
        EXPECT_NE(std::string(snd_silent_note()).find("without sound"), std::string::npos);
        EXPECT_NE(&snd_device(), &device) << "the failed device stays in place";
        EXPECT_TRUE(device.closed());
    }
    snd_install_device(&device);
}

// ---- snd_tone_generate ----

TEST(ToneGenerate, a_220_hz_tone_of_3_ticks_stops_just_before_its_last_rising_zero_crossing) {
    const ToneBuffer tone = snd_tone_generate(220, 3 / 18.2, 1.0);
    ASSERT_EQ(tone.frames(), 7269);
    const int64_t end = tone.bytes / 4;
    ASSERT_GT(end, 7269 - 201); // less than one period (200.45 frames) is cut
    ASSERT_LT(end, 7269);
    auto left = [&](int64_t i) { return tone.samples[2 * i]; };
    EXPECT_LE(left(end - 1), 0);
    EXPECT_GT(left(end), 0);
    for (int64_t i = end + 1; i < tone.frames(); ++i) {
        EXPECT_FALSE(left(i) > 0 && left(i - 1) <= 0) << "a later rise at " << i;
    }
    for (int64_t i = 0; i < tone.frames(); ++i)
        ASSERT_EQ(tone.samples[2 * i + 1], left(i));
    EXPECT_EQ(left(0), 0);
    const auto [lo, hi] = std::minmax_element(tone.samples.begin(), tone.samples.end());
    EXPECT_GT(*hi, 32767 - 700); // the peak lies within one step (654) of full scale
    EXPECT_GT(-*lo, 32767 - 700);
}

// The wave is a triangle of 4 units per period, whatever the frequency, including those whose
// step jumps past a whole swing.
TEST(ToneGenerate, follows_the_ideal_triangle_at_every_frequency) {
    for (double f : {37.0, 220.0, 414.7, 11025.0, 22050.0, 30000.0, 32767.0}) {
        const ToneBuffer tone = snd_tone_generate(f, 3 / 18.2, 1.0);
        const double step = 4 * f / 44100;
        int worst = 0;
        for (int64_t i = 0; i < tone.frames(); ++i) {
            const double phase = std::fmod(i * step, 4.0);
            const double ideal = phase < 1 ? phase : phase < 3 ? 2 - phase : phase - 4;
            worst =
                std::max(worst, std::abs(tone.samples[2 * i] - static_cast<int>(ideal * 32767)));
        }
        EXPECT_LE(worst, 1) << f << " Hz";
    }
}

TEST(ToneGenerate, full_scale_peaks_and_silence) {
    // 11 025 Hz for one second steps exactly one unit: 0, 1, 0, −1, …
    const ToneBuffer peaks = snd_tone_generate(11025, 1.0, 1.0);
    EXPECT_EQ(std::vector<int16_t>(peaks.samples.begin(), peaks.samples.begin() + 8),
              (std::vector<int16_t>{0, 0, 32767, 32767, 0, 0, -32767, -32767}));

    const ToneBuffer half = snd_tone_generate(11025, 1.0, 0.5);
    EXPECT_EQ(half.samples[2], 16383);

    const ToneBuffer silence = snd_tone_generate(0, 2 / 18.2, 1.0);
    EXPECT_EQ(silence.frames(), 4846);
    EXPECT_EQ(silence.bytes, 4846 * 4);
    EXPECT_TRUE(std::all_of(silence.samples.begin(), silence.samples.end(),
                            [](int16_t s) { return s == 0; }));

    // Shorter than one frame still gives one frame.
    EXPECT_EQ(snd_tone_generate(440, 0.00001, 1.0).frames(), 1);
}

// ---- the tone statement ----

TEST_F(Sound, arguments_out_of_range_raise_error_5_and_play_nothing) {
    struct Case {
        double frequency, duration;
    };
    for (Case c : {Case{36.9, 3}, Case{-1, 3}, Case{32768, 3}, Case{440, -1}, Case{440, 65536},
                   Case{NAN, 3}}) {
        err_state().pending = 0;
        snd_tone(c.frequency, c.duration);
        EXPECT_EQ(err_state().pending, 5) << c.frequency << " Hz, " << c.duration << " ticks";
        EXPECT_EQ(snd_system().tone_stream, 0);
    }
}

TEST_F(Sound, edge_frequencies_play) {
    const int64_t lowest = snd_tone_generate(37, 1 / 18.2, 1).bytes / 4;
    const int64_t highest = snd_tone_generate(32767, 1 / 18.2, 1).bytes / 4;
    for (double f : {37.0, 32767.0, 0.0}) {
        snd_tone(f, 1);
        EXPECT_EQ(err_state().pending, 0) << f;
    }
    // 37 Hz is led in to a block end, 32 767 Hz is trimmed, 0 Hz is never trimmed.
    ASSERT_LT(lowest, 4096);
    EXPECT_EQ(stream_contents().size(), static_cast<size_t>(4096 + highest + 2423));
}

TEST_F(Sound, duration_0_returns_at_once_with_nothing) {
    snd_tone(440, 0);
    EXPECT_EQ(err_state().pending, 0);
    EXPECT_EQ(snd_system().tone_stream, 0);
    EXPECT_TRUE(vp.sleeps.empty());
}

TEST_F(Sound, nothing_happens_while_an_error_is_pending) {
    err_state().pending = 6;
    snd_tone(440, 3);
    snd_tone(36, 3);
    EXPECT_EQ(err_state().pending, 6);
    EXPECT_EQ(snd_system().tone_stream, 0);
}

TEST_F(Sound, frequency_0_is_silence_holding_its_place) {
    snd_tone(0, 18.2);
    const ToneBuffer after = snd_tone_generate(440, 3 / 18.2, 1);
    snd_tone(440, 3);
    const std::vector<int16_t> expected = joined({zeros(44100), streamed_tone(after)});
    EXPECT_EQ(stream_contents(), expected);
}

// ---- lead-in, joins and the idle flush ----

TEST_F(Sound, a_first_short_tone_is_led_in_to_end_exactly_at_a_block_end) {
    const ToneBuffer tone = snd_tone_generate(880, 1 / 18.2, 1);
    snd_tone(880, 1);
    SoundStream* s = tone_stream();
    EXPECT_EQ(s->queue_read, 1);
    EXPECT_EQ(s->queue_write, 2);
    EXPECT_EQ(s->block_fill, 0);
    const std::vector<int16_t> body = streamed_tone(tone);
    EXPECT_EQ(stream_contents(), joined({zeros(4096 - body.size()), body}));

    // The block is complete, so the next host cycle hands it over and starts the source.
    snd_stream_service();
    ASSERT_EQ(device.queued().size(), 1u);
    EXPECT_EQ(left_of(device.queued()[0]), joined({zeros(4096 - body.size()), body}));
    EXPECT_EQ(device.play_count(), 1);
}

TEST_F(Sound, tones_written_back_to_back_join_without_a_gap) {
    const ToneBuffer a = snd_tone_generate(220, 3 / 18.2, 1),
                     b = snd_tone_generate(293.26, 3 / 18.2, 1),
                     c = snd_tone_generate(348.48, 3 / 18.2, 1);
    snd_tone(220, 3);
    snd_tone(293.26, 3);
    snd_tone(348.48, 3);
    const auto tones = joined({streamed_tone(a), streamed_tone(b), streamed_tone(c)});
    drain();
    // The tail goes out padded with silence to the end of its block.
    const size_t padded = (tones.size() + 4095) / 4096 * 4096;
    EXPECT_EQ(played(), joined({tones, zeros(padded - tones.size())}));
}

TEST_F(Sound, after_an_idle_flush_a_long_tone_starts_on_a_fresh_block_and_a_short_one_is_led_in) {
    const ToneBuffer a = snd_tone_generate(440, 2 / 18.2, 1); // longer than a block: no lead-in
    snd_tone(440, 2);
    drain();
    ASSERT_TRUE(snd_system().tone_lead_in);
    const auto first = streamed_tone(a);
    ASSERT_EQ(played(), joined({first, zeros(8192 - first.size())}));

    const ToneBuffer b = snd_tone_generate(880, 1 / 18.2, 1); // shorter than a block: led in
    snd_tone(880, 1);
    EXPECT_EQ(tone_stream()->block_fill, 0) << "ends exactly at a block end";
    drain();
    const auto second = streamed_tone(b);
    EXPECT_EQ(played(),
              joined({first, zeros(8192 - first.size()), zeros(4096 - second.size()), second}));

    // That block left no tail, so nothing was flushed and no lead-in is pending: the next
    // short tone starts at the block's start and its own tail is flushed.
    EXPECT_FALSE(snd_system().tone_lead_in);
    const ToneBuffer c = snd_tone_generate(660, 1 / 18.2, 1);
    snd_tone(660, 1);
    drain();
    const auto third = streamed_tone(c);
    EXPECT_EQ(played(), joined({first, zeros(8192 - first.size()), zeros(4096 - second.size()),
                                second, third, zeros(4096 - third.size())}));
}

TEST_F(Sound, idle_flush_waits_for_20_quiet_milliseconds_an_empty_ring_and_a_free_lock) {
    snd_tone(440, 2); // one full block and a tail
    SoundStream* s = tone_stream();
    const int32_t tail = s->block_fill;
    ASSERT_GT(tail, 0);

    // A full block still waiting in the ring holds the tail back, however long the pause; the
    // same cycle then hands that block over.
    vp.now_ms += 100;
    snd_stream_service();
    EXPECT_EQ(s->block_fill, tail);
    EXPECT_EQ(device.queued().size(), 1u);

    // Writing again restarts the 20 ms.
    snd_stream_push_frame(0, std::nullopt, snd_system().tone_stream);
    const int32_t tail2 = s->block_fill;
    vp.now_ms += 20;
    snd_stream_service();
    EXPECT_EQ(s->block_fill, tail2);

    // A held lock defers the flush and is left as it was.
    vp.now_ms += 1;
    snd_system().stream_lock.test_and_set();
    snd_stream_service();
    EXPECT_EQ(s->block_fill, tail2);
    EXPECT_TRUE(snd_system().stream_lock.test());
    snd_system().stream_lock.clear();

    snd_stream_service();
    EXPECT_EQ(s->block_fill, 0);
    EXPECT_EQ(device.queued().size(), 2u);
    EXPECT_FALSE(snd_system().stream_lock.test());
    EXPECT_FALSE(snd_system().tone_data_added);
}

TEST_F(Sound, idle_flush_leaves_frames_not_written_by_a_tone) {
    snd_tone(440, 2);
    drain();
    const size_t before = device.played().size();
    // Frames pushed straight onto the stream are no tone: no tone data was added since.
    snd_stream_push_frame(0.5f, std::nullopt, snd_system().tone_stream);
    vp.now_ms += 100;
    snd_stream_service();
    EXPECT_EQ(tone_stream()->block_fill, 4);
    EXPECT_EQ(device.played().size(), before);
}

// The writer slips in between the flush's first look and its taking the lock: the flush must
// see the new frame and leave the block alone.
TEST_F(Sound, a_frame_written_while_the_flush_reaches_for_the_lock_cancels_the_flush) {
    struct HookedClock : VirtualPlatform {
        int64_t clock_ms() override {
            if (auto hook = std::exchange(on_read, nullptr)) hook();
            return VirtualPlatform::clock_ms();
        }
        std::function<void()> on_read;
    } clock;
    clock.now_ms = 0;
    platform_install(&clock);
    snd_tone(440, 2);
    snd_stream_service(); // hands over the full block; the tail stays
    SoundStream* s = tone_stream();
    const int32_t tail = s->block_fill;
    clock.now_ms = 100;
    clock.on_read = [] { snd_stream_push_frame(0.5f, std::nullopt, 1); };
    snd_stream_service();
    platform_install(&vp);
    EXPECT_EQ(s->block_fill, tail + 4);
    EXPECT_EQ(device.queued().size(), 1u);
    EXPECT_TRUE(snd_system().tone_data_added);
}

// ---- waiting ----

TEST_F(Sound, a_3_tick_tone_does_not_wait) {
    snd_tone(440, 3);
    snd_tone(440, 3);
    EXPECT_TRUE(vp.sleeps.empty());
    EXPECT_EQ(vp.now_ms, 0);
}

TEST_F(Sound, a_10_tick_tone_waits_the_part_beyond_a_quarter_second_plus_the_backlog) {
    const ToneBuffer tone = snd_tone_generate(440, 10 / 18.2, 1);
    const int64_t t = tone.bytes / 4 * 1000 / 44100;
    const int64_t w = static_cast<int64_t>(t * 0.95) - 250;
    ASSERT_GE(w, 265);
    ASSERT_LE(w, 275);

    snd_tone(440, 10);
    EXPECT_EQ(vp.now_ms, w) << "nothing was queued ahead of it";

    // Five full blocks (464 ms) are queued now: the backlog adds 464 × 0.95 − 250 = 190 ms.
    EXPECT_DOUBLE_EQ(snd_stream_queued_seconds(snd_system().tone_stream), 5 * 4096 / 44100.0);
    vp.now_ms = 0;
    snd_tone(440, 10);
    EXPECT_EQ(vp.now_ms, w + 190);
}

TEST_F(Sound, the_wait_boundary_lies_at_264_milliseconds) {
    // 0 Hz is never trimmed, so its length is exact: 265 ms waits 1 ms, 264 ms not at all.
    for (auto [frames, wait] : {std::pair{11684, 0}, std::pair{11687, 1}}) {
        snd_reset();
        vp.now_ms = 0;
        ToneBuffer silence = snd_tone_generate(0, frames / 44100.0 + 1e-9, 1);
        ASSERT_EQ(silence.frames(), frames);
        snd_stream_write_tone(silence, silence.bytes, true);
        EXPECT_EQ(vp.now_ms, wait) << frames << " frames";
    }
}

TEST_F(Sound, closing_the_window_during_a_long_tone_stops_the_program_at_its_next_check) {
    vp.on_sleep = [&](int) {
        if (vp.now_ms >= 100) {
            process_flags().stop = 1;
            process_flags().attention = 1;
        }
    };
    EXPECT_THROW(snd_tone(440, 100), ThreadParked);
    EXPECT_LE(vp.now_ms, 100 + 9);
}

// Pause holds the program inside the tone's wait, while the sound already queued plays on; the
// key that ends the pause goes no further, and the wait then finishes what is left of it.
TEST_F(Sound, pause_during_a_long_tone_lets_the_sound_play_on) {
    device.clock_driven = true;
    vp.record_sleeps = false;
    int64_t paused_at = -1, resumed_at = -1;
    size_t played_at_pause = 0, played_at_resume = 0;
    int paused_polls = 0;
    vp.on_sleep = [&](int ms) {
        snd_stream_service(); // the host thread's part
        if (paused_at < 0 && vp.now_ms >= 200) {
            paused_at = vp.now_ms;
            played_at_pause = device.played().size();
            key_down(key_pause);
            key_up(key_pause);
        } else if (paused_at >= 0 && resumed_at < 0) {
            if (ms == 10 && process_flags().pause) ++paused_polls;
            if (vp.now_ms >= paused_at + 1000) {
                resumed_at = vp.now_ms;
                played_at_resume = device.played().size();
                key_down('a');
                key_up('a');
            }
        }
    };
    const int64_t unpaused_wait = [] {
        const ToneBuffer tone = snd_tone_generate(440, 100 / 18.2, 1);
        return static_cast<int64_t>(tone.bytes / 4 * 1000 / 44100 * 0.95) - 250;
    }();
    snd_tone(440, 100); // about 5.5 s
    vp.on_sleep = nullptr;

    ASSERT_GE(resumed_at, 0) << "the tone's wait ended before the pause did";
    EXPECT_GE(paused_polls, 90) << "the program was not held";
    // A second of sound, in whole blocks of 4096 frames, played while the program was held.
    const size_t blocks = (played_at_resume - played_at_pause) / (2 * 4096);
    EXPECT_GE(blocks, 9u);
    EXPECT_FALSE(process_flags().pause);
    EXPECT_TRUE(kbd_queue_empty()) << "the key that ends the pause is not queued";
    // The sound went on during the pause, so the pause counts as part of the wait: the
    // program goes on as it would have without it.
    EXPECT_GE(vp.now_ms, unpaused_wait);
    EXPECT_LE(vp.now_ms, unpaused_wait + 10);
}

// ---- the stream and its ring ----

TEST_F(Sound, stream_push_frame_checks_its_stream_and_packs_left_and_right) {
    snd_stream_push_frame(0.5f, std::nullopt, 0);
    EXPECT_EQ(err_state().pending, 0);
    snd_stream_push_frame(0.5f, std::nullopt, 1);
    EXPECT_EQ(err_state().pending, 5) << "no stream is open yet";
    EXPECT_EQ(snd_stream_queued_seconds(1), 0);
    err_state().pending = 0;

    snd_tone(440, 1);
    const int32_t id = snd_system().tone_stream;
    snd_stream_push_frame(0.5f, std::nullopt, id);
    snd_stream_push_frame(-1.0f, 1.0f, id);
    snd_stream_push_frame(2.0f, -3.0f, id); // clipped to full scale
    SoundStream* s = tone_stream();
    int16_t frames[6];
    std::memcpy(frames, s->block, sizeof frames);
    EXPECT_EQ(std::vector<int16_t>(frames, frames + 6),
              (std::vector<int16_t>{16383, 16383, -32767, 32767, 32767, -32767}));
    EXPECT_EQ(err_state().pending, 0);
    snd_stream_push_frame(0, std::nullopt, id + 1);
    EXPECT_EQ(err_state().pending, 5);
}

TEST_F(Sound, full_scale_samples_lose_one_step_on_the_way_through_the_stream) {
    ToneBuffer peaks = snd_tone_generate(11025, 1.0, 1.0); // 0, 32767, 0, −32767, …
    peaks.bytes = 16;
    snd_stream_write_tone(peaks, 16, false);
    const auto frames = stream_contents();
    EXPECT_EQ(std::vector<int16_t>(frames.end() - 4, frames.end()),
              (std::vector<int16_t>{0, 32766, 0, -32766}));
}

TEST_F(Sound, the_device_is_fed_four_buffers_in_turn_and_restarted_after_running_dry) {
    snd_tone(0, 18.2); // ten full blocks
    SoundStream* s = tone_stream();
    snd_stream_service();
    EXPECT_EQ(device.queued_count(s->source), 4);
    EXPECT_EQ(s->queue_read, 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->buffer_state[i], 1);
        EXPECT_EQ(s->buffer_block[i], i + 1);
    }
    EXPECT_EQ(device.play_count(), 1);
    EXPECT_DOUBLE_EQ(snd_stream_queued_seconds(1), 10 * 4096 / 44100.0);

    // Buffers 1 and 2 come back: they take the next blocks, in buffer order.
    device.finish_buffers(s->source, 2);
    snd_stream_service();
    EXPECT_EQ(s->buffer_block[0], 5);
    EXPECT_EQ(s->buffer_block[1], 6);
    EXPECT_EQ(s->queue_read, 7);

    // All played and the source stopped: the counts still include buffers not collected.
    device.finish_buffers(s->source, 4);
    EXPECT_FALSE(device.source_playing(s->source));
    EXPECT_DOUBLE_EQ(snd_stream_queued_seconds(1), 8 * 4096 / 44100.0);
    snd_stream_service();
    EXPECT_EQ(device.play_count(), 2) << "a stopped source restarts with the next block";
    EXPECT_EQ(s->queue_read, 11);
}

TEST_F(Sound, the_ring_wraps_from_65536_to_1) {
    snd_tone(880, 1); // one block, handed over at once
    SoundStream* s = tone_stream();
    snd_stream_service();
    device.finish_buffers(s->source, 1);
    snd_stream_service();
    // Move the empty ring to its last index, as after a long run of blocks.
    s->queue_read = 65536;
    s->queue_write = 65536;
    snd_tone(0, 2 * 4096 * 18.2 / 44100 + 1e-6); // exactly two blocks of silence
    EXPECT_EQ(s->queue_write, 2);
    // Two blocks across the wrap, and the played buffer nobody has collected yet.
    EXPECT_DOUBLE_EQ(snd_stream_queued_seconds(1), 3 * 4096 / 44100.0);
    snd_stream_service();
    EXPECT_EQ(s->queue_read, 2);
    EXPECT_EQ(s->buffer_block[1], 65536);
    EXPECT_EQ(s->buffer_block[2], 1);
}

TEST_F(Sound, a_full_ring_drops_the_newest_block) {
    snd_tone(880, 1);
    SoundStream* s = tone_stream();
    snd_stream_service(); // the ring is empty again, read = write = 2
    // Pretend 65 535 blocks wait (their slots stay empty: nothing here reads them).
    s->queue_read = 3;
    s->queue_write = 2;
    for (int i = 0; i < 4096; ++i)
        snd_stream_push_frame(0.25f, std::nullopt, 1);
    EXPECT_EQ(s->queue_write, 2);
    EXPECT_EQ(s->queue[2], nullptr);
    EXPECT_EQ(s->block_fill, 0);
    s->queue_read = 2; // empty again, so that the reset frees nothing that is not there
}

// A ring slot can be reused while the buffer that played its block is still queued; the
// block released when that buffer comes back must be its own, not the slot's new one.
TEST_F(Sound, a_reused_ring_slot_does_not_release_the_block_a_buffer_still_holds) {
    snd_tone(0, 4 * 4096 * 18.2 / 44100 + 1e-6); // four blocks
    SoundStream* s = tone_stream();
    snd_stream_service();
    ASSERT_EQ(s->queue_read, 5);
    s->queue_read = 1; // as after 65 536 more blocks: slot 1 comes round again
    s->queue_write = 1;
    for (int i = 0; i < 4096; ++i)
        snd_stream_push_frame(0.5f, std::nullopt, 1);
    device.finish_buffers(s->source, 1);
    snd_stream_service();
    EXPECT_EQ(s->buffer_block[0], 1);
    const auto last = device.queued().back();
    EXPECT_EQ(last.size(), 8192u);
    EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](int16_t v) { return v == 16383; }));
}

} // namespace
