/*
 * Checks WavWriter by writing short files and reading them back through libsndfile, so that an
 * independent reader judges both header and samples. Where a file is read back, its writer lives
 * in a block that ends first, as no other call here finishes the file. readBack returns the header
 * with the samples in both kinds, and the test compares the kind that fits the file.
 */
#include "platform/audio/wav_writer.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/audio_fixture.h"

namespace platform::audio_test {
namespace {

struct Written {
    SF_INFO info{};
    std::vector<std::int16_t> shorts;
    std::vector<float> floats;
};

/// The file as libsndfile reads it, in both sample kinds; no frames when it cannot.
Written readBack(const fs::path& file) {
    Written w;
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &w.info);
    if (!in) {
        // Fatal assertions need a function returning void, so the failure is only recorded here.
        // With no handle to ask, sf_strerror tells why the last open failed.
        ADD_FAILURE() << sf_strerror(nullptr);
        return w;
    }
    const auto count = static_cast<std::size_t>(w.info.frames * w.info.channels);
    w.shorts.resize(count);
    w.floats.resize(count);
    EXPECT_EQ(sf_readf_short(in, w.shorts.data(), w.info.frames), w.info.frames);
    // The first read leaves the position at the end of the file, where the float read would get 0
    // frames.
    sf_seek(in, 0, SEEK_SET);
    EXPECT_EQ(sf_readf_float(in, w.floats.data(), w.info.frames), w.info.frames);
    sf_close(in);
    return w;
}

// Either kind of sample into either kind of file: read back as written, the other kind
// converted at full scale and clamped there.
TEST(WavWriter, EitherKindOfSamplesReadsBackFromEitherKindOfFile) {
    TempContent content;
    const std::vector<std::int16_t> shorts = {0, 16384, -32768, 32767, -1};
    const std::vector<float> floats = {0, 0.5f, -1, 1.5f, -0.25f};
    struct Case {
        const char* name;
        WavSamples kind;
        bool fromFloats;
        int sfFormat;
        // An empty list means that samples of this kind are not compared.
        std::vector<std::int16_t> expectShorts;
        std::vector<float> expectFloats;
    };
    // The two directions scale differently. Floats are multiplied by 32767 and rounded: -0.25
    // gives -8191.75 and so -8192, -1 gives -32767, and 1.5 is clamped to 32767. Shorts are
    // divided by 32768, so -32768 becomes exactly -1 and 32767 stays just below 1.
    const std::vector<Case> cases = {
        {"int16 from int16", WavSamples::Int16, false, SF_FORMAT_PCM_16, shorts, {}},
        {"int16 from float",
         WavSamples::Int16,
         true,
         SF_FORMAT_PCM_16,
         {0, 16384, -32767, 32767, -8192},
         {}},
        {"float from float", WavSamples::Float32, true, SF_FORMAT_FLOAT, {}, floats},
        {"float from int16",
         WavSamples::Float32,
         false,
         SF_FORMAT_FLOAT,
         {},
         {0, 0.5f, -1, 32767.0f / 32768, -1.0f / 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = content.root() / (std::string(c.name) + ".wav");
        {
            WavWriter out(file, 1, 8000, c.kind);
            ASSERT_TRUE(out.ok());
            if (c.fromFloats) {
                out.write(std::span(floats));
            } else {
                out.write(std::span(shorts));
            }
        }
        const Written w = readBack(file);
        EXPECT_EQ(w.info.format, SF_FORMAT_WAV | c.sfFormat);
        EXPECT_EQ(w.info.samplerate, 8000);
        EXPECT_EQ(w.info.channels, 1);
        EXPECT_EQ(w.info.frames, 5);
        if (!c.expectShorts.empty()) {
            EXPECT_EQ(w.shorts, c.expectShorts);
        }
        if (!c.expectFloats.empty()) {
            EXPECT_EQ(w.floats, c.expectFloats);
        }
    }
}

TEST(WavWriter, FramesWrittenInPiecesAreCountedInTheHeader) {
    TempContent content;
    const fs::path file = content.root() / "pieces.wav";
    {
        WavWriter out(file, 2, 1000, WavSamples::Int16);
        // 200 samples in two channels are 100 frames, so three pieces make 300 frames or 600
        // samples.
        const std::vector<std::int16_t> piece(200, 7);
        for (int i = 0; i < 3; ++i) {
            out.write(std::span(piece));
        }
    }
    const Written w = readBack(file);
    EXPECT_EQ(w.info.channels, 2);
    EXPECT_EQ(w.info.frames, 300);
    EXPECT_EQ(w.shorts, std::vector<std::int16_t>(600, 7));
}

TEST(WavWriter, AFileThatCannotBeOpenedIsNotOk) {
    TempContent content;
    // The folder does not exist, so the file cannot be opened. The write below must then do no
    // harm and leave ok() false.
    WavWriter out(content.root() / "no-such-folder" / "x.wav", 1, 8000);
    EXPECT_FALSE(out.ok());
    const std::vector<float> samples(10);
    out.write(std::span(samples));
    EXPECT_FALSE(out.ok());
}

}  // namespace
}  // namespace platform::audio_test
