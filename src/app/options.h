#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/vec.h"

namespace zhuxi {

/// The game's command line.
struct Options {
    bool headless = false;
    /// A window run steps 1/60 s a frame however long the frame took, as headless runs do:
    /// game time runs ahead of the clock when the machine draws faster than 60 frames a second.
    bool fixedStep = false;
    std::string scene = "Title";
    std::optional<std::filesystem::path> dataDir;
    std::filesystem::path contentDir;
    std::uint32_t seed = 1;
    /// How long to run: frames, or seconds (10 by default headless; play runs until the
    /// window closes unless one is given).
    std::optional<std::uint64_t> frames;
    std::optional<double> seconds;
    /// PNG files to write of the frames at these times (seconds since the start).
    std::vector<std::pair<double, std::filesystem::path>> screenshots;
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> dumpStore;
    std::optional<std::filesystem::path> logFile;
    /// Headless: the run's whole sound, mixed as a player would hear it, into this WAV file.
    std::optional<std::filesystem::path> mixTo;
    platform::Vec2 screen{1920, 1080};
    /// The window's size at the start, in screen coordinates (1280x720 unless given).
    std::optional<platform::Vec2> window;
    bool help = false;
};

/// The options, or the messages saying what is wrong with the command line.
struct ParsedOptions {
    Options options;
    std::vector<std::string> errors;
};

ParsedOptions parseOptions(const std::vector<std::string>& args,
                           const std::filesystem::path& defaultContentDir);

extern const char* const kUsage;

}  // namespace zhuxi
