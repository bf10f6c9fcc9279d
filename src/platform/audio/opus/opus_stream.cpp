#include <opusfile.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/clip_backends.h"

namespace platform {
namespace {

// Opus always decodes at this rate; the stream's own header only records what it was made from.
constexpr int kOpusRate = 48000;
// The largest packet is 120 ms: a read gives at most that much.
constexpr int kPacketFrames = kOpusRate * 120 / 1000;

struct CloseOpus {
    void operator()(OggOpusFile* file) const { op_free(file); }
};

/// Decodes floats and converts them itself: opusfile's own 16-bit path adds random dither, so the
/// same clip would not give the same samples twice.
class OpusStream final : public ClipStream {
public:
    OpusStream(std::unique_ptr<OggOpusFile, CloseOpus> in, ClipFormat format, std::string where)
        : ClipStream(format),
          in_(std::move(in)),
          where_(std::move(where)),
          scratch_(static_cast<std::size_t>(kPacketFrames * format.channels)) {}

    Result<std::int64_t> read(std::int16_t* out, std::int64_t frames) override {
        const int channels = format().channels;
        std::int64_t done = 0;
        while (!atEnd_ && done < frames) {
            const int want = static_cast<int>(std::min<std::int64_t>(frames - done, kPacketFrames));
            const int got = op_read_float(in_.get(), scratch_.data(), want * channels, nullptr);
            if (got == OP_HOLE) {
                continue;  // a gap in the stream: opusfile goes on after it
            }
            if (got < 0) {
                return Error{where_ + ": cannot decode Ogg Opus (error " + std::to_string(got) +
                             ")"};
            }
            if (got == 0) {
                break;
            }
            toSamples(scratch_.data(), static_cast<std::size_t>(got) * channels,
                      out + done * channels);
            done += got;
        }
        return done;
    }

    Result<std::int64_t> seek(std::int64_t frame) override {
        const std::int64_t at = std::clamp<std::int64_t>(frame, 0, format().frames);
        // opusfile seeks only to a frame inside the stream; the end is where reads stop.
        atEnd_ = at == format().frames;
        if (atEnd_) {
            return at;
        }
        if (const int error = op_pcm_seek(in_.get(), at); error < 0) {
            return Error{where_ + ": cannot seek to frame " + std::to_string(frame) + " (error " +
                         std::to_string(error) + ")"};
        }
        return at;
    }

private:
    std::unique_ptr<OggOpusFile, CloseOpus> in_;
    std::string where_;
    std::vector<float> scratch_;
    bool atEnd_ = false;
};

}  // namespace

bool holdsOggOpus(const std::filesystem::path& file) {
    // The first page's header is 27 bytes plus one lacing byte for the identification packet.
    std::ifstream in(file, std::ios::binary);
    std::string head(36, '\0');
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) &&
           head.compare(0, 4, "OggS") == 0 && head.compare(28, 8, "OpusHead") == 0;
}

Result<std::unique_ptr<ClipStream>> openOggOpus(const std::filesystem::path& file) {
    std::string where = file.string();
    int error = 0;
    std::unique_ptr<OggOpusFile, CloseOpus> in(op_open_file(where.c_str(), &error));
    if (!in) {
        return Error{where + ": cannot decode Ogg Opus (error " + std::to_string(error) + ")"};
    }
    if (op_link_count(in.get()) != 1) {
        return Error{where + ": holds " + std::to_string(op_link_count(in.get())) +
                     " chained streams; a clip is one"};
    }
    const ClipFormat format{op_channel_count(in.get(), 0), kOpusRate,
                            static_cast<std::int64_t>(op_pcm_total(in.get(), 0))};
    if (Result<void> checked = checkClipFormat(where, format); !checked) {
        return Error{checked.error()};
    }
    return std::unique_ptr<ClipStream>(
        std::make_unique<OpusStream>(std::move(in), format, std::move(where)));
}

}  // namespace platform
