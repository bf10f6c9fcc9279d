#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/core/result.h"

namespace platform {

/// One voice's streamed clip on the web: decoded by the page's music worker and played by its
/// worklet on the audio thread, so that neither decoding nor handing buffers over is done on the
/// main thread. This side only sends what changes (music_voices.js batches it into one message
/// a frame) and reads back where the worklet stands.
class WorkletStream {
public:
    WorkletStream() = default;
    ~WorkletStream() { stop(); }
    WorkletStream(const WorkletStream&) = delete;
    WorkletStream& operator=(const WorkletStream&) = delete;

    /// Plays `clip` on `voice` from `frame`, or says why it cannot.
    Result<void> start(int voice, const ClipInfo& clip, std::int64_t frame, bool loop, float gain,
                       float pitch);
    void stop();
    bool active() const { return voice_ >= 0; }
    int sampleRate() const { return sampleRate_; }

    /// Until the worklet has played the clip's end (never, when looping).
    bool playing() const;
    double position() const;
    Result<void> seek(std::int64_t frame);
    bool loops() const { return loop_; }
    void setLoop(bool loop);
    float gain() const { return gain_; }
    void setGain(float gain);
    float pitch() const { return pitch_; }
    void setPitch(float pitch);

private:
    int voice_ = -1;
    int sampleRate_ = 0;
    bool loop_ = false;
    float gain_ = 0;
    float pitch_ = 1;
};

}  // namespace platform
