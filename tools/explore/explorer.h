#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zhuxi::explore {

struct ExploreOptions {
    /// The built content folder the game reads.
    std::filesystem::path contentDir;
    /// Where each path's record goes (`paths/`), its merge marks (`seen/`) and the recordings
    /// of soft-locked paths (`softlocks/`).
    std::filesystem::path workDir;
    /// Paths played at once, one process each.
    int jobs = 1;
    /// How many times one path may leave the plan's own way (an answer, a find left, a
    /// restart...). Each leaving forks the game there.
    int deviations = 1;
    /// false: only the plan's own path, with no forks.
    bool branching = true;
    /// Only up to the finished bouquet, instead of the whole story to the title.
    bool chapterOne = false;
    /// Play time without a new line, a scene change or a change in the store that counts as
    /// a soft lock.
    double stuckSeconds = 180;
    /// Keep every path's input recording and the bot's diary, not only the stuck ones'.
    bool keepAll = false;
    /// Play time after which a path is given up.
    double pathSeconds = 90 * 60;
};

struct ExploreTotals {
    int paths = 0;
    std::int64_t frames = 0;
    double wallSeconds = 0;
};

/// Plays the story's branches, forking the game at each, `jobs` at a time; every path leaves
/// its record under `workDir/paths`. Empty `error` on success.
ExploreTotals explore(const ExploreOptions& options, std::string& error);

}  // namespace zhuxi::explore
