/*
 * Serves reads from the shared frames first and turns to the decoder only past them, appending
 * what directly extends the shared run. A later pass, or another stream of the same clip, then
 * copies those frames.
 */
#include "platform/audio/kept_clip_stream.h"

#include <algorithm>

namespace platform {

KeptClipStream::KeptClipStream(std::shared_ptr<KeptClip> kept, std::unique_ptr<ClipStream> in)
    : ClipStream(kept->format()), kept_(std::move(kept)), in_(std::move(in)) {}

Result<std::int64_t> KeptClipStream::read(std::int16_t* out, std::int64_t frames) {
    const int channels = format().channels;
    KeptClip& kept = *kept_;
    std::int64_t done = 0;
    while (done < frames) {
        if (next_ < kept.frames()) {
            const std::int64_t n = std::min(frames - done, kept.frames() - next_);
            std::copy_n(kept.samples_.begin() + next_ * channels, n * channels,
                        out + done * channels);
            next_ += n;
            done += n;
            continue;
        }
        if (kept.whole_) {
            break;
        }
        if (!in_) {
            return Error{"a kept clip was read past what it holds without its decoder"};
        }
        // The decoder stands still while frames are copied, so it may lag behind. It is moved only
        // here, and next_ takes the frame it reports.
        if (inAt_ != next_) {
            Result<std::int64_t> at = in_->seek(next_);
            if (!at) {
                return Error{at.error()};
            }
            inAt_ = next_ = *at;
        }
        std::int16_t* into = out + done * channels;
        Result<std::int64_t> read = in_->read(into, frames - done);
        if (!read) {
            return Error{read.error()};
        }
        // Worked out before next_ advances. With 100 frames kept and a read from 500, appending
        // would leave a gap, and reaching the end there does not make the kept run whole.
        const bool continues = next_ == kept.frames();
        if (*read == 0) {
            kept.whole_ = continues;
            break;
        }
        if (continues) {
            kept.samples_.insert(kept.samples_.end(), into, into + *read * channels);
        }
        next_ += *read;
        inAt_ += *read;
        done += *read;
    }
    return done;
}

Result<std::int64_t> KeptClipStream::seek(std::int64_t frame) {
    // Moves only the read position; a jump into kept frames never touches the decoder.
    next_ = std::clamp<std::int64_t>(frame, 0, format().frames);
    return next_;
}

}  // namespace platform
