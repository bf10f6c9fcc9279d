/*
 * Opens a clip file as a stream of 16-bit samples, picking the decoder by the file's first bytes.
 * Ogg Opus goes to the shared Opus opener, other Ogg files to stb_vorbis, and RIFF files to SDL's
 * WAV loader. Vorbis is decoded from the file as reads ask for it, while a WAV is held in memory
 * from the start. Both openers pass the format through checkClipFormat before they build a stream,
 * and both streams then use its frame count as the limit for seeks.
 */
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip_backends.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.c>

namespace platform {
namespace {

// False also when the file cannot be opened or is shorter than the magic, because the read then
// fails.
bool startsWith(const std::filesystem::path& file, std::string_view magic) {
    std::ifstream in(file, std::ios::binary);
    std::string head(magic.size(), '\0');
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == magic;
}

struct CloseVorbis {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

// Ogg Vorbis decoded a chunk at a time from the file.
class VorbisStream final : public ClipStream {
public:
    VorbisStream(std::unique_ptr<stb_vorbis, CloseVorbis> in, ClipFormat format, std::string where)
        : ClipStream(format), in_(std::move(in)), where_(std::move(where)) {}

    Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) override {
        const int channels = format().channels;
        std::int64_t done = 0;
        while (done < frames) {
            // The cap of 65536 frames lets the 64-bit count fit an int, and leaves room for the
            // multiplication by channels below: 131072 for stereo.
            const int want = static_cast<int>(std::min<std::int64_t>(frames - done, 1 << 16));
            // stb_vorbis takes the buffer's size in shorts but returns frames per channel. The
            // output therefore moves on by done * channels: after 1000 stereo frames the next
            // chunk is written at sample 2000.
            const int got = stb_vorbis_get_samples_short_interleaved(
                in_.get(), channels, out + done * channels, want * channels);
            // Nothing more was decoded, so the caller gets a short count, or 0, instead of an
            // error.
            if (got <= 0) {
                break;
            }
            done += got;
        }
        return done;
    }

    Result<std::int64_t> seek(std::int64_t frame) override {
        const std::int64_t at = std::clamp<std::int64_t>(frame, 0, format().frames);
        if (at == format().frames) {
            // stb_vorbis seeks to a sample inside the stream; the end is where reads stop.
            if (!stb_vorbis_seek(in_.get(), static_cast<unsigned>(at - 1))) {
                return seekError(frame);
            }
            // Decodes the last frame and throws it away, which leaves the decoder just past it.
            // Seeking to 1000 in a 1000-frame clip goes to frame 999, consumes it, and the next
            // read gives 0. The buffer holds exactly one frame, one sample per channel.
            std::vector<std::int16_t> last(static_cast<std::size_t>(format().channels));
            stb_vorbis_get_samples_short_interleaved(in_.get(), format().channels, last.data(),
                                                     format().channels);
            return at;
        }
        if (!stb_vorbis_seek(in_.get(), static_cast<unsigned>(at))) {
            return seekError(frame);
        }
        return at;
    }

private:
    // Reports the frame the caller asked for, not the clamped one. stb_vorbis_get_error also
    // clears the stored error, so it can be read only once.
    Error seekError(std::int64_t frame) const {
        return Error{where_ + ": cannot seek to frame " + std::to_string(frame) + " (error " +
                     std::to_string(stb_vorbis_get_error(in_.get())) + ")"};
    }

    std::unique_ptr<stb_vorbis, CloseVorbis> in_;
    std::string where_;
};

// A WAV effect, short by nature, read whole by SDL and handed out a chunk at a time.
class WavStream final : public ClipStream {
public:
    WavStream(std::vector<std::int16_t> samples, ClipFormat format)
        : ClipStream(format), samples_(std::move(samples)) {}

    Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) override {
        // Never copies past the clip's end: with 100 frames left, a request for 256 gives 100, and
        // later ones give 0.
        const std::int64_t count = std::min(frames, format().frames - next_);
        const std::size_t channels = static_cast<std::size_t>(format().channels);
        std::memcpy(out, samples_.data() + static_cast<std::size_t>(next_) * channels,
                    static_cast<std::size_t>(count) * channels * sizeof(std::int16_t));
        next_ += count;
        return count;
    }

    Result<std::int64_t> seek(std::int64_t frame) override {
        // The clamp is what keeps the subtraction and the offset in read within the samples.
        next_ = std::clamp<std::int64_t>(frame, 0, format().frames);
        return next_;
    }

private:
    std::vector<std::int16_t> samples_;
    std::int64_t next_ = 0;
};

// Takes the path by value because the stream keeps it for its error messages; it is moved only in
// the last step, after the errors here have used it.
Result<std::unique_ptr<ClipStream>> openVorbis(std::string where) {
    int error = 0;
    std::unique_ptr<stb_vorbis, CloseVorbis> in(
        stb_vorbis_open_filename(where.c_str(), &error, nullptr));
    if (!in) {
        return Error{where + ": cannot decode Ogg Vorbis (error " + std::to_string(error) + ")"};
    }
    const stb_vorbis_info info = stb_vorbis_get_info(in.get());
    // The length stb_vorbis reports is per channel, so it is already a frame count and is not
    // divided by the channels as openWav has to do.
    const ClipFormat format{
        info.channels, static_cast<int>(info.sample_rate),
        static_cast<std::int64_t>(stb_vorbis_stream_length_in_samples(in.get()))};
    if (Result<void> checked = checkClipFormat(where, format); !checked) {
        return Error{checked.error()};
    }
    return std::unique_ptr<ClipStream>(
        std::make_unique<VorbisStream>(std::move(in), format, std::move(where)));
}

Result<std::unique_ptr<ClipStream>> openWav(const std::string& where) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(where.c_str(), &spec, &buffer, &length)) {
        return Error{where + ": cannot decode WAV: " + SDL_GetError()};
    }
    // Frees SDL's buffer on every way out, including the rejections below.
    std::unique_ptr<Uint8, decltype(&SDL_free)> owned(buffer, &SDL_free);
    // The copy below takes the bytes as 16-bit integers without converting them, so other sample
    // formats are refused here.
    if (spec.format != AUDIO_S16LSB) {
        return Error{where + ": only 16-bit WAV files are played"};
    }
    // The division drops an odd trailing byte: 2001 bytes give 1000 samples.
    std::vector<std::int16_t> samples(length / sizeof(std::int16_t));
    std::memcpy(samples.data(), buffer, samples.size() * sizeof(std::int16_t));
    // Frames are samples divided by channels, so 3000 stereo samples give 1500. Zero channels give
    // 0 frames instead of a division by zero.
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
    // This test has to come before the "OggS" one: Opus files start with the same four bytes and
    // would otherwise be handed to the Vorbis decoder, which cannot read them.
    if (holdsOggOpus(file)) {
        return openOggOpus(file);
    }
    if (startsWith(file, "OggS")) {
        return openVorbis(std::move(where));
    }
    if (startsWith(file, "RIFF")) {
        return openWav(where);
    }
    // Unreadable files end up here too, since the "OggS" and "RIFF" probes are false for them.
    return Error{where + ": cannot decode: neither Ogg Vorbis nor WAV, or unreadable"};
}

}  // namespace platform
