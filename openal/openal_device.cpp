// SPDX-License-Identifier: GPL-3.0-or-later
// AudioDevice over OpenAL Soft: the only file that speaks to the audio library. Failures while
// feeding are not reported; the sound is then simply not heard. The mixer is paused while there
// is nothing to play.
#include "openal/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// An OpenAL without the extension header (a browser's): the pause functions are looked up by
// name all the same, and simply not found.
typedef void (*LPALCDEVICEPAUSESOFT)(ALCdevice* device);
typedef void (*LPALCDEVICERESUMESOFT)(ALCdevice* device);
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// While the device is being opened, ALSA and OpenAL Soft write their own errors to standard
// error (nine lines on a machine without a sound card) before the program can say in one line
// what to do. Standard error points at /dev/null for those calls only.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

class OpenAlDevice : public AudioDevice {
  public:
    bool open_default_device() override {
        QuietStandardError quiet;
        device_ = alcOpenDevice(nullptr);
        return device_ != nullptr;
    }

    bool create_context() override {
        {
            QuietStandardError quiet;
            context_ = alcCreateContext(device_, nullptr);
        }
        if (!context_) return false;
        alcMakeContextCurrent(context_);
        start_idle_pauses();
        return true;
    }

    void set_listener_at_rest() override {
        alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
        alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    }

    void set_distance_model_linear_clamped() override {
        alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    }

    AudioHandle gen_source() override {
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        return alGetError() == AL_NO_ERROR ? source : 0;
    }

    void gen_buffers(int count, AudioHandle* out) override {
        alGetError();
        alGenBuffers(count, out);
        if (alGetError() != AL_NO_ERROR) {
            for (int i = 0; i < count; ++i)
                out[i] = 0;
        }
    }

    int processed_count(AudioHandle source) override {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        return processed;
    }

    void unqueue_buffers(AudioHandle source, int count, AudioHandle* out) override {
        alSourceUnqueueBuffers(source, count, out);
    }

    void buffer_data(AudioHandle buffer, const void* data, int bytes, int rate) override {
        alBufferData(buffer, AL_FORMAT_STEREO16, data, bytes, rate);
        if (rate > 0) last_block_ms_ = bytes / 4 * 1000 / rate;
    }

    void queue_buffer(AudioHandle source, AudioHandle buffer) override {
        std::lock_guard<std::mutex> hold(idle_lock_);
        resume_mixing();
        alSourceQueueBuffers(source, 1, &buffer);
        // The queue plays out no sooner than this; the idle check comes a little after.
        const auto now = std::chrono::steady_clock::now();
        played_out_ = std::max(played_out_, now) + std::chrono::milliseconds(last_block_ms_);
        watched_source_ = source;
        idle_wake_.notify_all();
    }

    bool source_playing(AudioHandle source) override {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    void play(AudioHandle source) override {
        std::lock_guard<std::mutex> hold(idle_lock_);
        resume_mixing();
        alSourcePlay(source);
    }

    void close_device() override {
        stop_idle_pauses();
        if (device_) alcCloseDevice(device_);
        device_ = nullptr;
    }

    ~OpenAlDevice() override { stop_idle_pauses(); }

    bool mixing_paused() {
        std::lock_guard<std::mutex> hold(idle_lock_);
        return paused_;
    }

  private:
    // OpenAL Soft mixes (silence) every few milliseconds while nothing plays. Its mixing is
    // paused while the source has played out everything queued, and resumed before the next
    // buffer is queued or played, so a tone's lead-in and the joins between blocks stay as
    // they are. A thread of its own sleeps until the queue can have played out, then looks.
    void start_idle_pauses() {
        if (!alcIsExtensionPresent(device_, "ALC_SOFT_pause_device")) return;
        // OpenAL Soft's wave-file writer finishes its header on a pause and then writes the
        // samples after a resume over it: a recording is never paused.
        const char* name = alcGetString(device_, ALC_ALL_DEVICES_SPECIFIER);
        if (name && std::string(name) == "Wave File Writer") return;
        pause_ = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
            alcGetProcAddress(device_, "alcDevicePauseSOFT"));
        resume_ = reinterpret_cast<LPALCDEVICERESUMESOFT>(
            alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
        if (!pause_ || !resume_) return;
        std::lock_guard<std::mutex> hold(idle_lock_);
        // Nothing is queued yet.
        pause_(device_);
        paused_ = true;
        idle_thread_ = std::thread([this] { pause_when_idle(); });
    }

    void stop_idle_pauses() {
        {
            std::lock_guard<std::mutex> hold(idle_lock_);
            stopping_ = true;
            idle_wake_.notify_all();
        }
        if (idle_thread_.joinable()) idle_thread_.join();
    }

    // With idle_lock_ held.
    void resume_mixing() {
        if (!paused_) return;
        resume_(device_);
        paused_ = false;
    }

    void pause_when_idle() {
        std::unique_lock<std::mutex> hold(idle_lock_);
        while (!stopping_) {
            if (paused_ || watched_source_ == 0) {
                idle_wake_.wait(hold);
                continue;
            }
            // A margin past the estimate: the mixer runs a little behind the clock.
            const auto due = played_out_ + std::chrono::milliseconds(150);
            if (std::chrono::steady_clock::now() < due) {
                idle_wake_.wait_until(hold, due);
                continue;
            }
            ALint state = 0, queued = 0, processed = 0;
            alGetSourcei(watched_source_, AL_SOURCE_STATE, &state);
            alGetSourcei(watched_source_, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(watched_source_, AL_BUFFERS_PROCESSED, &processed);
            if (state != AL_PLAYING && processed >= queued) {
                pause_(device_);
                paused_ = true;
            } else {
                // Still playing: the estimate was early; look again shortly.
                played_out_ = std::chrono::steady_clock::now();
            }
        }
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;

    LPALCDEVICEPAUSESOFT pause_ = nullptr;
    LPALCDEVICERESUMESOFT resume_ = nullptr;
    std::mutex idle_lock_;
    std::condition_variable idle_wake_;
    std::thread idle_thread_;
    bool paused_ = false, stopping_ = false;
    AudioHandle watched_source_ = 0;
    std::chrono::steady_clock::time_point played_out_{};
    std::atomic<int> last_block_ms_{0};
};

OpenAlDevice the_device;

} // namespace

AudioDevice& openal_device() {
    return the_device;
}

bool openal_mixing_paused() {
    return the_device.mixing_paused();
}
