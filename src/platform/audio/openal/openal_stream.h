#pragma once

#include <AL/al.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip_stream.h"

namespace platform {

/// One source's music, decoded into a short queue of quarter-second OpenAL buffers that `pump`
/// keeps topped up, so a track is never held whole. A pump decodes an eighth of a second once that
/// much has played, so that no frame decodes much; only a queue that runs low (at the start,
/// after a seek or a long frame) is filled in larger steps. Looping
/// wraps inside the decoder, so the loop point has no gap; the source itself never loops.
class OpenAlStream {
public:
    OpenAlStream() = default;
    ~OpenAlStream();
    OpenAlStream(const OpenAlStream&) = delete;
    OpenAlStream& operator=(const OpenAlStream&) = delete;

    /// Plays `in` on `source` from `frame`, or says why it cannot.
    Result<void> start(ALuint source, std::unique_ptr<ClipStream> in, std::int64_t frame,
                       bool loop);
    /// Stops the source and lets the clip go.
    void stop();
    bool active() const { return in_ != nullptr; }
    int sampleRate() const { return in_->format().sampleRate; }

    /// Sounding, or only starved for a moment (the next pump resumes it).
    bool playing() const;
    double position() const;
    Result<void> seek(std::int64_t frame);
    bool loops() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    float gain() const;
    void setGain(float gain) { alSourcef(source_, AL_GAIN, gain); }
    float pitch() const;
    void setPitch(float pitch) { alSourcef(source_, AL_PITCH, pitch); }

    /// Re-queues the buffers already played; restarts a source that ran dry.
    Result<void> pump();

private:
    /// Decodes toward a full queue, queueing each buffer's worth as it is complete.
    Result<void> fill();
    /// Decodes up to `frames` more into the buffer being filled, wrapping a loop.
    Result<void> decode(std::int64_t frames);
    /// Queues the buffer being filled once it is complete, or the clip's last part.
    Result<void> queueFilled();
    /// Frames queued and not yet played.
    std::int64_t framesAhead() const;
    void unqueueAll();

    struct Queued {
        std::int64_t start;   // clip frame at which the buffer starts
        std::int64_t frames;  // how many it holds
    };

    ALuint source_ = 0;
    std::unique_ptr<ClipStream> in_;
    bool loop_ = false;
    bool ended_ = false;          // the decoder has nothing more to give
    std::int64_t nextFrame_ = 0;  // what the decoder gives next
    std::int64_t chunk_ = 0;      // frames a buffer holds
    std::deque<Queued> queued_;
    std::vector<ALuint> spare_;          // buffers not queued
    std::vector<ALuint> buffers_;        // all of them, made once
    std::vector<std::int16_t> filling_;  // the next buffer's samples, decoded over pumps
    std::int64_t filled_ = 0;            // frames of it decoded
    std::int64_t fillStart_ = 0;         // clip frame at which it starts
};

}  // namespace platform
