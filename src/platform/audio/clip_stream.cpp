/*
 * Converts samples, checks limits for the decoding backends, and drains a stream into memory.
 * Draining goes on to the declared frame count or a read of zero, whichever comes first. The
 * result is then trimmed to the frames that arrived.
 */
#include "platform/audio/clip_stream.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/clip_backends.h"

namespace platform {

namespace {
// An hour of stereo at 48 kHz: far beyond any game track, small enough to rule out overflow.
constexpr std::int64_t kMaxFrames = std::int64_t{48000} * 3600;
}  // namespace

void toSamples(const float* in, std::size_t count, std::int16_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        // Clamped before rounding so that the cast cannot overflow: 1.0 scales to 32768 and is
        // held at 32767, while -1.0 gives exactly -32768.
        out[i] = static_cast<std::int16_t>(
            std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
    }
}

Result<void> checkClipFormat(const std::string& where, const ClipFormat& format) {
    if (format.channels != 1 && format.channels != 2) {
        return Error{where + ": has " + std::to_string(format.channels) +
                     " channels; only mono and stereo clips are played"};
    }
    if (format.frames <= 0 || format.sampleRate <= 0) {
        return Error{where + ": holds no audio frames"};
    }
    // At most 172,800,000 frames pass, so even a stereo clip needs no more than 345,600,000
    // samples, a count that fits in 32 bits.
    if (format.frames > kMaxFrames) {
        return Error{where + ": is longer than an hour; too long for a clip"};
    }
    return {};
}

Result<DecodedClip> decodeRest(ClipStream& stream) {
    const ClipFormat& format = stream.format();
    DecodedClip clip;
    clip.channels = format.channels;
    clip.sampleRate = format.sampleRate;
    clip.samples.resize(static_cast<std::size_t>(format.frames) *
                        static_cast<std::size_t>(format.channels));
    std::int64_t done = 0;
    while (done < format.frames) {
        Result<std::int64_t> read =
            stream.read(clip.samples.data() + done * format.channels, format.frames - done);
        if (!read) {
            return Error{read.error()};
        }
        if (*read == 0) {
            break;  // some encoders overstate the length; keep what was there
        }
        done += *read;
    }
    if (done == 0) {
        return Error{"holds no audio frames"};
    }
    // Cuts the unfilled tail when fewer frames came than declared, which also happens when the
    // stream did not stand at its start.
    clip.samples.resize(static_cast<std::size_t>(done) * static_cast<std::size_t>(format.channels));
    return clip;
}

}  // namespace platform
