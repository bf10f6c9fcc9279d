#include <sndfile.h>

#include <memory>
#include <string>

#include "platform/audio/clip_decoder.h"

namespace platform {
namespace {

// An hour of stereo at 48 kHz: far beyond any game track, small enough to rule out overflow.
constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 3600;

struct CloseFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

Result<DecodedClip> decodeClipFile(const std::filesystem::path& file) {
    const std::string where = file.string();
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CloseFile> in(sf_open(file.c_str(), SFM_READ, &info));
    if (!in) {
        return LoadError{where + ": cannot decode: " + sf_strerror(nullptr)};
    }
    if (info.channels != 1 && info.channels != 2) {
        return LoadError{where + ": has " + std::to_string(info.channels) +
                         " channels; only mono and stereo clips are played"};
    }
    if (info.frames <= 0 || info.samplerate <= 0) {
        return LoadError{where + ": holds no audio frames"};
    }
    if (info.frames > kMaxFrames) {
        return LoadError{where + ": is longer than an hour; too long for a clip"};
    }
    // Float sources (Vorbis among them) scaled to the full 16-bit range without wrapping.
    sf_command(in.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

    DecodedClip clip;
    clip.channels = info.channels;
    clip.sampleRate = info.samplerate;
    clip.samples.resize(static_cast<std::size_t>(info.frames) *
                        static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_short(in.get(), clip.samples.data(), info.frames);
    if (read <= 0) {
        return LoadError{where + ": cannot decode: " + sf_strerror(in.get())};
    }
    // Some encoders overstate the length; keep what was actually there.
    clip.samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
    return clip;
}

}  // namespace platform
