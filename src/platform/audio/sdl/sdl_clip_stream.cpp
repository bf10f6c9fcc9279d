// Clip files where the build has no libsndfile (the web): Ogg Opus through opusfile, WAV
// effects through SDL.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip_backends.h"

namespace platform {
namespace {

// Compares the file's first bytes with the magic. The read fails when the file cannot be opened or
// is shorter than the magic, so a 3-byte file tested for "RIFF" gives false rather than an error.
bool startsWith(const std::filesystem::path& file, std::string_view magic) {
    std::ifstream in(file, std::ios::binary);
    std::string head(magic.size(), '\0');
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == magic;
}

// A WAV effect, short by nature, read whole by SDL and handed out a chunk at a time.
class WavStream final : public ClipStream {
public:
    WavStream(std::vector<std::int16_t> samples, ClipFormat format)
        : ClipStream(format), samples_(std::move(samples)) {}

    Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) override {
        // Limits the copy to what is left: at frame 900 of 1000, a request for 256 gives 100, and
        // the next one gives 0, which is how the end shows.
        const std::int64_t count = std::min(frames, format().frames - next_);
        const std::size_t channels = static_cast<std::size_t>(format().channels);
        std::memcpy(out, samples_.data() + static_cast<std::size_t>(next_) * channels,
                    static_cast<std::size_t>(count) * channels * sizeof(std::int16_t));
        next_ += count;
        return count;
    }

    Result<std::int64_t> seek(std::int64_t frame) override {
        // Keeps next_ within 0 to the frame count; read subtracts and indexes by it without
        // checking again.
        next_ = std::clamp<std::int64_t>(frame, 0, format().frames);
        return next_;
    }

private:
    std::vector<std::int16_t> samples_;
    std::int64_t next_ = 0;
};

Result<std::unique_ptr<ClipStream>> openWav(const std::string& where) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(where.c_str(), &spec, &buffer, &length)) {
        return Error{where + ": cannot decode WAV: " + SDL_GetError()};
    }
    // Takes over SDL's buffer at once, so the early returns below free it too.
    std::unique_ptr<Uint8, decltype(&SDL_free)> owned(buffer, &SDL_free);
    // The bytes are copied below straight into 16-bit integers, so a clip loaded in another sample
    // format would come out as noise.
    if (spec.format != AUDIO_S16LSB) {
        return Error{where + ": only 16-bit WAV files are played"};
    }
    std::vector<std::int16_t> samples(length / sizeof(std::int16_t));
    std::memcpy(samples.data(), buffer, samples.size() * sizeof(std::int16_t));
    // One frame is one sample per channel: 88200 stereo samples make 44100 frames. The test for
    // zero channels avoids a division by zero before checkClipFormat sees the format.
    const ClipFormat format{
        spec.channels, spec.freq,
        spec.channels > 0 ? static_cast<std::int64_t>(samples.size()) / spec.channels : 0};
    if (Result<void> checked = checkClipFormat(where, format); !checked) {
        return Error{checked.error()};
    }
    return std::unique_ptr<ClipStream>(std::make_unique<WavStream>(std::move(samples), format));
}

}  // namespace

Result<std::unique_ptr<ClipStream>> openClipStream(const std::filesystem::path& file) {
    std::string where = file.string();
    // The choice goes by the file's content, not its extension. A file that cannot be read fails
    // the RIFF probe as well and ends in the error below.
    if (holdsOggOpus(file)) {
        return openOggOpus(file);
    }
    if (startsWith(file, "RIFF")) {
        return openWav(where);
    }
    return Error{where + ": cannot decode: neither Ogg Opus nor WAV, or unreadable"};
}

}  // namespace platform
