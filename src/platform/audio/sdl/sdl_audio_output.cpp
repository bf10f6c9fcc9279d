#include <SDL.h>

#include <utility>

#include "platform/audio/audio_output.h"

namespace platform {
namespace {

// 512 frames (about 11 ms at 48 kHz): small enough that an effect starts with the tap, large
// enough that a phone's audio thread keeps up.
constexpr int kBufferFrames = 512;
constexpr int kPreferredRate = 48000;

class SdlAudioOutput final : public AudioOutput {
public:
    ~SdlAudioOutput() override {
        if (device_ != 0) {
            // Waits for a running callback to return: nothing renders once this is done.
            SDL_CloseAudioDevice(device_);
        }
        if (initialised_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    /// Opens the default device (paused) with this output as the callback's user data.
    bool open(std::string& whyNot) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            whyNot = std::string("SDL audio: ") + SDL_GetError();
            return false;
        }
        initialised_ = true;
        SDL_AudioSpec wanted{};
        wanted.freq = kPreferredRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = kBufferFrames;
        wanted.callback = &SdlAudioOutput::callback;
        wanted.userdata = this;
        // SDL converts stereo float to whatever the device takes; only the rate is the device's.
        device_ =
            SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            whyNot = std::string("SDL audio: ") + SDL_GetError();
            return false;
        }
        return true;
    }

    int sampleRate() const override { return spec_.freq; }
    int bufferFrames() const override { return spec_.samples; }
    std::string driver() const override {
        const char* name = SDL_GetCurrentAudioDriver();
        return name ? name : "";
    }

    void start(Render render) override {
        SDL_LockAudioDevice(device_);
        render_ = std::move(render);
        SDL_UnlockAudioDevice(device_);
        started_ = true;
        SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    }

    void setPaused(bool paused) override {
        paused_ = paused;
        if (started_) {
            SDL_PauseAudioDevice(device_, paused ? 1 : 0);
        }
    }

private:
    static void callback(void* self, Uint8* stream, int bytes) {
        auto& output = *static_cast<SdlAudioOutput*>(self);
        if (!output.render_) {
            SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
            return;
        }
        output.render_(std::span<float>(reinterpret_cast<float*>(stream),
                                        static_cast<std::size_t>(bytes) / sizeof(float)));
    }

    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    Render render_;
    bool initialised_ = false;
    bool started_ = false;
    bool paused_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> openSdlAudioOutput(std::string& whyNot) {
    auto output = std::make_unique<SdlAudioOutput>();
    if (!output->open(whyNot)) {
        return nullptr;
    }
    return output;
}

void releaseSdlThreadState() {
    SDL_TLSCleanup();
}

}  // namespace platform
