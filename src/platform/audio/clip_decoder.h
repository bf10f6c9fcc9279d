#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/result.h"

namespace platform {

/// A whole sound file as 16-bit samples, interleaved by channel.
struct DecodedClip {
    int channels = 0;  // 1 or 2
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    std::int64_t frames() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

/// Decodes an Ogg Vorbis or WAV file (anything libsndfile reads) in mono or stereo. Fails,
/// naming the file, when it cannot be read, holds no samples or has more than two channels.
Result<DecodedClip> decodeClipFile(const std::filesystem::path& file);

}  // namespace platform
