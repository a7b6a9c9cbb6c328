// SDL2 sound output: SDL_OpenAudioDevice with a queue (SDL_QueueAudio), no
// callback. Only SDL's audio subsystem is initialised, and each output holds
// its own reference to it, so the window's other SDL uses (game controllers
// later) are unaffected. Every failure is reported as a reason, never an abort.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "audio/audio_output.h"

namespace audio {

namespace {

class Sdl_Output final : public Audio_Output {
public:
    ~Sdl_Output() override { Close(); }

    bool Open(int rate, int latency_ms, std::string& reason) override {
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            reason = std::string("no sound: ") + SDL_GetError();
            return false;
        }
        subsystem_ = true;
        SDL_AudioSpec want{}, have{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        // A device buffer of about a quarter of the latency, as a power of two.
        const int frames = std::max(64, rate * std::max(latency_ms, 10) / 4000);
        int samples = 64;
        while (samples * 2 <= frames) samples *= 2;
        want.samples = Uint16(samples);
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            reason = std::string("no sound device: ") + SDL_GetError();
            Close();
            return false;
        }
        rate_ = have.freq;
        device_buffer_ = have.samples;
        paused_ = false;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool Is_Open() const override { return device_ != 0; }

    void Close() override {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        }
        if (subsystem_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_ = false;
        }
    }

    int Rate() const override { return rate_; }
    size_t Device_Buffer() const override { return device_buffer_; }

    void Queue(const int16_t* samples, size_t count) override {
        if (device_ == 0 || paused_ || count == 0) return;
        if (muted_) {
            silence_.assign(count, 0);
            samples = silence_.data();
        }
        SDL_QueueAudio(device_, samples, Uint32(count * sizeof(int16_t)));
    }

    size_t Queued() const override {
        return device_ == 0 ? 0 : SDL_GetQueuedAudioSize(device_) / sizeof(int16_t);
    }

    void Clear() override {
        if (device_ != 0) SDL_ClearQueuedAudio(device_);
    }

    void Set_Paused(bool paused) override {
        paused_ = paused;
        if (device_ == 0) return;
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
        if (paused) SDL_ClearQueuedAudio(device_);
    }

    void Set_Muted(bool muted) override { muted_ = muted; }

private:
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_ = false;
    int rate_ = 0;
    size_t device_buffer_ = 0;
    bool paused_ = false;
    bool muted_ = false;
    std::vector<int16_t> silence_;
};

}  // namespace

std::unique_ptr<Audio_Output> Make_Sdl_Output() { return std::make_unique<Sdl_Output>(); }

}  // namespace audio
