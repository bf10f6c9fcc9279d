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

/// One source's music, decoded a quarter second at a time into a short queue of OpenAL
/// buffers that `pump` keeps topped up, so a track is never held whole. Looping wraps inside
/// the decoder, so the loop point has no gap; the source itself never loops.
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

    /// Re-queues the buffers already played; restarts a source that ran dry.
    Result<void> pump();

private:
    Result<void> queueNext();
    void unqueueAll();

    ALuint source_ = 0;
    std::unique_ptr<ClipStream> in_;
    bool loop_ = false;
    bool ended_ = false;               // the decoder has nothing more to give
    std::int64_t nextFrame_ = 0;       // what the decoder gives next
    std::deque<std::int64_t> queued_;  // clip frame at which each queued buffer starts
    std::vector<ALuint> spare_;        // buffers not queued
    std::vector<ALuint> buffers_;      // all of them, made once
    std::vector<std::int16_t> scratch_;
};

}  // namespace platform
