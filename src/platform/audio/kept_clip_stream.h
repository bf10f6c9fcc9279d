#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/clip_stream.h"

namespace platform {

/// What the streams of one short clip have decoded of it, from its start on, shared by them: a
/// looping clip (the rain) is decoded a little each frame on its first pass, as any stream is,
/// and copied on every later one instead of being decoded again for as long as it plays.
class KeptClip {
public:
    explicit KeptClip(ClipFormat format) : format_(format) {}

    const ClipFormat& format() const { return format_; }
    /// Frames held, from the clip's start.
    std::int64_t frames() const {
        return static_cast<std::int64_t>(samples_.size()) / format_.channels;
    }
    /// Held up to the clip's end: its streams need no decoder any more.
    bool whole() const { return whole_; }

private:
    friend class KeptClipStream;

    ClipFormat format_;
    std::vector<std::int16_t> samples_;
    bool whole_ = false;
};

/// A clip read from `kept` where that holds the frames asked for, and otherwise decoded by `in`,
/// adding to `kept` what continues it. `in` may be null once `kept` is whole.
class KeptClipStream final : public ClipStream {
public:
    KeptClipStream(std::shared_ptr<KeptClip> kept, std::unique_ptr<ClipStream> in);

    Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) override;
    Result<std::int64_t> seek(std::int64_t frame) override;

private:
    std::shared_ptr<KeptClip> kept_;
    std::unique_ptr<ClipStream> in_;
    std::int64_t next_ = 0;  // the frame `read` gives next
    std::int64_t inAt_ = 0;  // the frame `in_` decodes next
};

}  // namespace platform
