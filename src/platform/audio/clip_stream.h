#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/result.h"

namespace platform {

/// The sound of a clip file: mono or stereo, 16-bit samples interleaved by channel.
struct ClipFormat {
    int channels = 0;  // 1 or 2
    int sampleRate = 0;
    std::int64_t frames = 0;
};

/// A clip file decoded a chunk at a time, at the level it was authored at (never rescaled).
/// Music is played from one of these per voice, so that a track is never held whole.
class ClipStream {
public:
    virtual ~ClipStream() = default;
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    const ClipFormat& format() const { return format_; }

    /// Decodes up to `frames` frames into `out` (room for frames * channels samples) and
    /// returns how many it wrote: fewer only at the end of the clip, 0 there.
    virtual Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) = 0;
    /// Makes `frame` (0 .. frames) the next one `read` decodes; returns it.
    virtual Result<std::int64_t> seek(std::int64_t frame) = 0;

protected:
    explicit ClipStream(ClipFormat format) : format_(format) {}

private:
    ClipFormat format_;
};

/// Opens an Ogg Opus or WAV file for decoding (natively, whatever else libsndfile reads, Ogg
/// Vorbis among them), reading only its headers. Fails, naming the file, when it cannot be read,
/// holds no frames, is longer than an hour or has more than two channels. Each build has one
/// backend for it (a folder beside this header).
Result<std::unique_ptr<ClipStream>> openClipStream(const std::filesystem::path& file);

/// A whole clip in memory: short effects, played many times over.
struct DecodedClip {
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    std::int64_t frames() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

/// Reads `stream` from where it stands to its end.
Result<DecodedClip> decodeRest(ClipStream& stream);

}  // namespace platform
