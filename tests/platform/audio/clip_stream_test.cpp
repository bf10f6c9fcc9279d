#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_fixture.h"
#include "platform/audio/clip_stream.h"
#include "platform/audio/kept_clip_stream.h"

namespace platform::audio_test {
namespace {

std::unique_ptr<ClipStream> open(const fs::path& file) {
    auto stream = openClipStream(file);
    EXPECT_TRUE(stream) << stream.error();
    return stream ? std::move(*stream) : nullptr;
}

/// Everything from where the stream stands, read `chunk` frames at a time.
std::vector<std::int16_t> readAll(ClipStream& stream, std::int64_t chunk) {
    const int channels = stream.format().channels;
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(chunk * channels));
    for (;;) {
        Result<std::int64_t> got = stream.read(buffer.data(), chunk);
        EXPECT_TRUE(got) << got.error();
        if (!got || *got == 0) {
            return all;
        }
        EXPECT_LE(*got, chunk);
        all.insert(all.end(), buffer.begin(), buffer.begin() + *got * channels);
    }
}

TEST(ClipStream, WavSamplesComeBackExactlyInAnyChunkingAndAfterSeeks) {
    TempContent content;
    const fs::path file = content.resource("Music/Se/Tone");
    writeWav(file, 0.5, 8000, 2);
    std::vector<std::int16_t> expected;
    for (std::int64_t i = 0; i < 4000; ++i) {
        expected.insert(expected.end(), 2, wavSample(i));
    }
    for (const std::int64_t chunk : {1, 333, 4096, 10000}) {
        SCOPED_TRACE(chunk);
        auto stream = open(file);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->format().channels, 2);
        EXPECT_EQ(stream->format().sampleRate, 8000);
        EXPECT_EQ(stream->format().frames, 4000);
        EXPECT_EQ(readAll(*stream, chunk), expected);
    }
    auto stream = open(file);
    ASSERT_NE(stream, nullptr);
    for (const std::int64_t frame : {2500, 0, 3999, 4000}) {
        SCOPED_TRACE(frame);
        Result<std::int64_t> at = stream->seek(frame);
        ASSERT_TRUE(at) << at.error();
        EXPECT_EQ(*at, frame);
        EXPECT_EQ(readAll(*stream, 700),
                  std::vector<std::int16_t>(expected.begin() + frame * 2, expected.end()));
    }
    Result<DecodedClip> whole = decodeRest(*open(file));
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->samples, expected);
    EXPECT_EQ(whole->frames(), 4000);
}

// A short loop is decoded on its first pass only: every later pass, and every other stream of
// the clip, reads what was kept, in any chunking and from any point. What a stream decodes past
// a gap in what is kept is not kept.
TEST(KeptClipStream, ALoopIsDecodedOnceAndEveryStreamReadsTheSameSamples) {
    TempContent content;
    const fs::path file = content.resource("Music/Se/Rain");
    writeWav(file, 0.5, 8000, 2);
    const std::vector<std::int16_t> expected = readAll(*open(file), 4096);
    const auto tail = [&](std::int64_t frame) {
        return std::vector<std::int16_t>(expected.begin() + frame * 2, expected.end());
    };
    std::int64_t decoded = 0;
    const auto counted = [&] { return std::make_unique<CountedStream>(open(file), decoded); };

    auto kept = std::make_shared<KeptClip>(open(file)->format());
    KeptClipStream first(kept, counted());
    ASSERT_TRUE(first.seek(2500));
    EXPECT_EQ(readAll(first, 333), tail(2500));
    EXPECT_EQ(kept->frames(), 0) << "frames after a gap were kept";
    EXPECT_FALSE(kept->whole());

    // Two streams a read apart: the one behind reads what the one ahead decoded.
    KeptClipStream second(kept, counted());
    ASSERT_TRUE(first.seek(0));
    decoded = 0;
    std::vector<std::int16_t> ahead;
    std::vector<std::int16_t> behind;
    std::vector<std::int16_t> buffer(2 * 300);
    for (std::int64_t read = 1; read > 0;) {
        for (auto [stream, into] : {std::pair{&first, &ahead}, std::pair{&second, &behind}}) {
            Result<std::int64_t> got = stream->read(buffer.data(), 300);
            ASSERT_TRUE(got) << got.error();
            into->insert(into->end(), buffer.begin(), buffer.begin() + *got * 2);
            read = *got;
        }
    }
    EXPECT_EQ(ahead, expected);
    EXPECT_EQ(behind, expected);
    EXPECT_EQ(decoded, 4000) << "the clip was decoded more than once";
    EXPECT_TRUE(kept->whole());
    EXPECT_EQ(kept->frames(), 4000);

    // Once whole, a stream needs no decoder.
    KeptClipStream later(kept, nullptr);
    for (const std::int64_t frame : {0, 3999, 1234, 4000}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(later.seek(frame));
        EXPECT_EQ(readAll(later, 700), tail(frame));
    }
    EXPECT_EQ(decoded, 4000);
}

TEST(ClipStream, OggKeepsItsAuthoredLevelAndSeeksToTheSameSamples) {
    TempContent content;
    const fs::path file = content.resource("Music/BGM/Quiet", ".ogg");
    ASSERT_TRUE(writeOgg(file, 1, 22050, 2, 0.25f));
    auto stream = open(file);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->format().frames, 22050);
    const std::vector<std::int16_t> all = readAll(*stream, 1000);
    ASSERT_EQ(all.size(), 2u * 22050);
    int peak = 0;
    for (std::int16_t s : all) {
        peak = std::max(peak, std::abs(int(s)));
    }
    // A quarter of full scale stays a quarter: the clip is not raised to its own peak.
    EXPECT_NEAR(peak, 0.25 * 32768, 0.01 * 32768);

    ASSERT_TRUE(stream->seek(11025));
    const std::vector<std::int16_t> tail = readAll(*stream, 4096);
    ASSERT_EQ(tail.size(), 2u * 11025);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + 2 * 11025));
}

TEST(ClipStream, OpusPlaysAt48kHzToTheExactLengthAndSeeksWithinItsPreroll) {
    // Lengths that end mid-packet: the stream's last granule position trims the padding.
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        TempContent content;
        const fs::path file = content.resource("Music/BGM/Quiet", ".opus");
        ASSERT_TRUE(writeOgg(file, 0.7771, 48000, channels, 0.25f, SF_FORMAT_OPUS))
            << sf_strerror(nullptr);
        const std::int64_t frames = 37301;  // 0.7771 s at 48 kHz
        auto stream = open(file);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->format().sampleRate, 48000);
        EXPECT_EQ(stream->format().channels, channels);
        EXPECT_EQ(stream->format().frames, frames);

        // Undithered: the same samples in any chunking, and the authored level.
        const std::vector<std::int16_t> all = readAll(*stream, 4096);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(frames * channels));
        for (const std::int64_t chunk : {1, 333, 100000}) {
            SCOPED_TRACE(chunk);
            auto again = open(file);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(readAll(*again, chunk), all);
        }
        int peak = 0;
        for (std::int16_t s : all) {
            peak = std::max(peak, std::abs(int(s)));
        }
        EXPECT_NEAR(peak, 0.25 * 32768, 0.02 * 32768);

        // A seek lands on its frame: to the start (where a loop wraps) the samples are the
        // straight decode's; elsewhere the decoder's state settles within 200 ms, and from there
        // on they are too (a frame off would be hundreds of steps off on this sine).
        const std::int64_t settled = 9600;
        for (const std::int64_t frame :
             {std::int64_t{30000}, std::int64_t{0}, std::int64_t{12345}, frames - 1, frames}) {
            SCOPED_TRACE(frame);
            Result<std::int64_t> at = stream->seek(frame);
            ASSERT_TRUE(at) << at.error();
            EXPECT_EQ(*at, frame);
            const std::vector<std::int16_t> tail = readAll(*stream, 1000);
            ASSERT_EQ(tail.size(), static_cast<std::size_t>((frames - frame) * channels));
            int early = 0;
            int late = 0;
            for (std::size_t i = 0; i < tail.size(); ++i) {
                int& worst = i < static_cast<std::size_t>(settled * channels) ? early : late;
                worst = std::max(worst, std::abs(int(tail[i]) - all[frame * channels + i]));
            }
            EXPECT_LE(early, frame == 0 ? 0 : 0.04 * 32768);
            EXPECT_LE(late, frame == 0 ? 0 : 2);
        }
    }
}

TEST(ClipStream, UnreadableFilesAreErrorsNamingTheFile) {
    TempContent content;
    const fs::path text = content.resource("Music/Se/Text");
    std::ofstream(text) << "not a sound";
    const fs::path wide = content.resource("Music/Se/Wide");
    writeWav(wide, 0.1, 8000, 3);
    const fs::path empty = content.resource("Music/Se/Empty");
    writeWav(empty, 0, 8000, 1);
    const struct {
        fs::path file;
        const char* why;
    } cases[] = {{text, "cannot decode"},
                 {wide, "3 channels"},
                 {empty, "no audio frames"},
                 {content.resource("Music/Se/Missing"), "cannot decode"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto stream = openClipStream(c.file);
        ASSERT_FALSE(stream);
        EXPECT_NE(stream.error().find(c.file.string()), std::string::npos) << stream.error();
        EXPECT_NE(stream.error().find(c.why), std::string::npos) << stream.error();
    }
}

}  // namespace
}  // namespace platform::audio_test
