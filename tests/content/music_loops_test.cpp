// Every built music loop joins without a click: the step from its last frame to its first is no
// larger than the steps inside it, and it plays at the rate the game mixes at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/clip_stream.h"

namespace {

namespace fs = std::filesystem;

TEST(MusicLoops, EachJoinsItsEndToItsStartNoHarderThanItsOwnSteps) {
    const fs::path folder = fs::path(ZHUXI_CONTENT_DIR) / "resources/Music/BGM";
    int loops = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        auto stream = platform::openClipStream(entry.path());
        ASSERT_TRUE(stream) << stream.error();
        EXPECT_EQ((*stream)->format().sampleRate, 48000);
        auto clip = platform::decodeRest(**stream);
        ASSERT_TRUE(clip) << clip.error();
        const int channels = clip->channels;
        const std::vector<std::int16_t>& s = clip->samples;
        ASSERT_GT(clip->frames(), 48000);
        std::vector<int> steps;
        steps.reserve(s.size());
        for (std::size_t i = channels; i < s.size(); ++i) {
            steps.push_back(std::abs(int(s[i]) - s[i - channels]));
        }
        // the 99.9th percentile: what the music does at its sharpest, not its one worst step
        const std::size_t at = steps.size() * 999 / 1000;
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at),
                         steps.end());
        const int typical = steps[at];
        for (int c = 0; c < channels; ++c) {
            const int seam = std::abs(int(s[static_cast<std::size_t>(c)]) -
                                      s[s.size() - static_cast<std::size_t>(channels - c)]);
            EXPECT_LT(seam, typical) << "channel " << c;
        }
        ++loops;
    }
    EXPECT_GE(loops, 10);
}

}  // namespace
