#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip_backends.h"

namespace platform {
namespace {

// Frames converted per call into libsndfile, so the float scratch stays small.
constexpr std::int64_t kScratchFrames = 4096;

struct CloseFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

/// Reads floats and converts them itself: libsndfile's own float-to-short path either wraps
/// samples that overshoot 1.0 or, with its scale option, first scans the whole file for its
/// peak and rescales the clip to it, which changes its loudness against the other clips.
class SndfileStream final : public ClipStream {
public:
    SndfileStream(std::unique_ptr<SNDFILE, CloseFile> file, ClipFormat format, std::string where)
        : ClipStream(format), file_(std::move(file)), where_(std::move(where)) {}

    Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) override {
        const int channels = format().channels;
        scratch_.resize(static_cast<std::size_t>(std::min(frames, kScratchFrames) * channels));
        std::int64_t done = 0;
        while (done < frames) {
            const sf_count_t want = std::min(frames - done, kScratchFrames);
            const sf_count_t got = sf_readf_float(file_.get(), scratch_.data(), want);
            if (got < 0 || sf_error(file_.get()) != SF_ERR_NO_ERROR) {
                return Error{where_ + ": cannot decode: " + sf_strerror(file_.get())};
            }
            // Integer sources come back as s / 32768, so this gives their samples exactly.
            toSamples(scratch_.data(), static_cast<std::size_t>(got) * channels,
                      out + done * channels);
            done += got;
            if (got < want) {
                break;
            }
        }
        return done;
    }

    Result<std::int64_t> seek(std::int64_t frame) override {
        const sf_count_t at =
            sf_seek(file_.get(), std::clamp<std::int64_t>(frame, 0, format().frames), SEEK_SET);
        if (at < 0) {
            return Error{where_ + ": cannot seek to frame " + std::to_string(frame) + ": " +
                         sf_strerror(file_.get())};
        }
        return std::int64_t{at};
    }

private:
    std::unique_ptr<SNDFILE, CloseFile> file_;
    std::string where_;
    std::vector<float> scratch_;
};

}  // namespace

Result<std::unique_ptr<ClipStream>> openClipStream(const std::filesystem::path& file) {
    // One Opus decoder on every platform, so the web plays what the native tests check.
    if (holdsOggOpus(file)) {
        return openOggOpus(file);
    }
    std::string where = file.string();
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CloseFile> in(sf_open(file.c_str(), SFM_READ, &info));
    if (!in) {
        return Error{where + ": cannot decode: " + sf_strerror(nullptr)};
    }
    const ClipFormat format{info.channels, info.samplerate, info.frames};
    if (Result<void> checked = checkClipFormat(where, format); !checked) {
        return Error{checked.error()};
    }
    return std::unique_ptr<ClipStream>(
        std::make_unique<SndfileStream>(std::move(in), format, std::move(where)));
}

}  // namespace platform
