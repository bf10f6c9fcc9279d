#include "platform/audio/clip_stream.h"

namespace platform {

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
    clip.samples.resize(static_cast<std::size_t>(done) * static_cast<std::size_t>(format.channels));
    return clip;
}

}  // namespace platform
