/*
 * Checks the log sinks and the quoting helper: folding of repeated lines into a count, a log file
 * that is moved aside when it reaches its limit, and shortening of long text. Folding is watched
 * through a memory sink placed behind the folding one, and the file sink writes into a temporary
 * directory that the test removes at its end.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> folded(const std::vector<std::string>& written) {
    auto memory = std::make_shared<MemoryLogSink>();
    {
        // The inner block destroys the sink before the lines are read, since repeats still being
        // counted are written out when it goes; without that the last case would lose its "again 2
        // times".
        RepeatFoldingSink sink(memory);
        for (const std::string& line : written) {
            sink.write(line);
        }
    }
    return memory->lines();
}

TEST(RepeatFoldingSink, LinesRepeatedEveryFrameBecomeOneLineWithACount) {
    std::vector<std::string> twoEveryFrame;
    for (int frame = 0; frame < 3600; ++frame) {
        twoEveryFrame.push_back("error: bad volume");
        twoEveryFrame.push_back("error: bad level");
    }
    // A line not seen in the run ends it. Of 3600 copies the first passes at once, leaving 3599 to
    // count for each of the two lines.
    twoEveryFrame.push_back("現在的主線：0");
    const struct {
        const char* name;
        std::vector<std::string> written;
        std::vector<std::string> passed;
    } cases[] = {
        {"different lines", {"a", "b", "c"}, {"a", "b", "c"}},
        {"one repeat", {"a", "a", "b"}, {"a", "(\"a\" again 1 time)", "b"}},
        {"two lines every frame",
         twoEveryFrame,
         {"error: bad volume", "error: bad level", "(\"error: bad volume\" again 3599 times)",
          "(\"error: bad level\" again 3599 times)", "現在的主線：0"}},
        {"counted up to the end", {"x", "x", "x"}, {"x", "(\"x\" again 2 times)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folded(c.written), c.passed);
    }
}

TEST(FileLogSink, KeepsTheLastBytesInTwoFiles) {
    std::string pattern = (fs::temp_directory_path() / "zhuxi-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path file = dir / "zhuxi.log";
    const std::string line(99, 'x');  // 100 bytes with its newline
    {
        FileLogSink sink(file, 1000);
        ASSERT_TRUE(sink.ok());
        // 200 lines of 100 bytes make 20000, twenty times the limit, so the file is moved aside
        // repeatedly.
        for (int i = 0; i < 200; ++i) {
            sink.write(line);
        }
        sink.write("the last line");
    }
    EXPECT_LE(fs::file_size(file), 1000u);
    EXPECT_LE(fs::file_size(dir / "zhuxi.log.1"), 1000u);
    std::ifstream in(file);
    std::string last, l;
    while (std::getline(in, l)) {
        last = l;
    }
    EXPECT_EQ(last, "the last line");
    // A file already past the limit is moved aside when opened.
    std::ofstream(dir / "big.log") << std::string(5000, 'y');
    { FileLogSink reopened(dir / "big.log", 1000); }
    EXPECT_EQ(fs::file_size(dir / "big.log"), 0u);
    // The old file is moved whole, not trimmed, so it may exceed the limit.
    EXPECT_EQ(fs::file_size(dir / "big.log.1"), 5000u);
    fs::remove_all(dir);
}

TEST(QuotedForLog, CutsLongTextAtACharacter) {
    EXPECT_EQ(quotedForLog("short"), "\"short\"");
    EXPECT_EQ(quotedForLog(std::string(41, 'a')), "\"" + std::string(40, 'a') + "\"... (41 bytes)");
    // Each character takes 3 bytes; a cut at 4 would split the second, so it falls back to 3.
    EXPECT_EQ(quotedForLog("竹溪村", 4), "\"竹\"... (9 bytes)");
}

}  // namespace
}  // namespace platform
