// AudioDevice over OpenAL Soft: the only file that speaks to the audio library. Failures while
// feeding are not reported; the sound is then simply not heard.
#include "openal/openal_device.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace {

class OpenAlDevice : public AudioDevice {
  public:
    bool open_default_device() override {
        device_ = alcOpenDevice(nullptr);
        return device_ != nullptr;
    }

    bool create_context() override {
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
