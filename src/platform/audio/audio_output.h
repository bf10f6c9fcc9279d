#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace platform {

/// A platform's live output of stereo float samples that asks for the mix as it needs it.
class AudioOutput {
public:
    /// Fills the interleaved stereo buffer with the next stretch of the mix. Called on the
    /// output's own thread, never after the output is gone.
    using Render = std::function<void(std::span<float> stereo)>;

    virtual ~AudioOutput() = default;

    virtual int sampleRate() const = 0;
    /// Frames the output asks for at a time: its share of the latency.
    virtual int bufferFrames() const = 0;
    /// Which of the platform's outputs it is ("pulseaudio", "dummy", ...).
    virtual std::string driver() const = 0;

    /// Begins asking `render` for the mix; an output is silent until then.
    virtual void start(Render render) = 0;
    /// Stops asking for the mix (true) or asks again (false); nothing is rendered in between.
    virtual void setPaused(bool paused) = 0;
};

/// The system's default output through SDL (`SDL_AUDIODRIVER=dummy` for a silent one that keeps
/// time); none, with the reason in `whyNot`, when it cannot be opened.
std::unique_ptr<AudioOutput> openSdlAudioOutput(std::string& whyNot);

/// Lets go of what SDL keeps for the calling thread (its error text, among others): a thread
/// of ours that opened an output calls it before it ends, as SDL's own threads do.
void releaseSdlThreadState();

}  // namespace platform
