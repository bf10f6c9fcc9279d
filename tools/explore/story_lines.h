#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zhuxi::explore {

/// One list of script lines as authored: a speaker's first-visit or repeat lines, or an
/// instruction source's lines.
struct AuthoredList {
    std::string scene;
    std::string object;  ///< the speaker's object path in the scene
    std::string list;    ///< "Talk", "LoopTalk" or "Instruct"
    std::vector<std::string> lines;
    /// Per line: shown text (not a command, an option label or a target).
    std::vector<bool> spoken;
    /// Per line: some way through the list from its first line leads here.
    std::vector<bool> reachable;
    /// The options commands: line index and option count.
    std::vector<std::pair<int, int>> choices;
    /// The story steps at which the speaker's group shows it; none: every step.
    std::optional<std::pair<int, int>> steps;
    int chapter = 1;
};

/// Every spoken line of every scene of `contentDir`, loaded as the game loads them; none and
/// `error` set when the content cannot be read.
std::vector<AuthoredList> loadStoryLines(const std::filesystem::path& contentDir,
                                         std::string& error);

/// The scene file a list's lines are authored in, relative to the content folder.
std::string sceneFile(const std::string& scene);

}  // namespace zhuxi::explore
