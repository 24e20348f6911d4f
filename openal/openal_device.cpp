// AudioDevice over OpenAL Soft: the only file that speaks to the audio library. Failures while
// feeding are not reported; the sound is then simply not heard.
#include "openal/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>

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
        QuietStandardError quiet;
        context_ = alcCreateContext(device_, nullptr);
        if (!context_) return false;
        alcMakeContextCurrent(context_);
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
    }

    void queue_buffer(AudioHandle source, AudioHandle buffer) override {
        alSourceQueueBuffers(source, 1, &buffer);
    }

    bool source_playing(AudioHandle source) override {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    void play(AudioHandle source) override { alSourcePlay(source); }

    void close_device() override {
        if (device_) alcCloseDevice(device_);
        device_ = nullptr;
    }

  private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
};

} // namespace

AudioDevice& openal_device() {
    static OpenAlDevice device;
    return device;
}
