#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zhuxi::check {

/// One problem in the content. `line` is the 0-based index into `list`, or -1 when the finding
/// is about the object or the file rather than one line.
struct Finding {
    std::string file;    ///< relative to the content folder: "scenes/Mpark1.json"
    std::string object;  ///< object path in the scene: "StoryWay/0/Mom"
    std::string list;    ///< "Talk", "LoopTalk", "text" (a UI text) or empty
    int line = -1;
    std::string rule;  ///< what is broken: "options", "move", "font", "R1", ...
    std::string message;
    /// Worth a look, not an error: the content may be right.
    bool warning = false;
    friend bool operator==(const Finding&, const Finding&) = default;
};

struct CheckOptions {
    /// The folder of the game's fonts (as openGameFont takes it); empty: `<contentDir>/fonts`.
    std::filesystem::path fontsDir;
};

/// Loads every scene of `contentDir` the way the game does and checks every speaker's lines,
/// the scene exits and the story rules a program can check. Findings in file, object and line
/// order; none when the content is clean.
std::vector<Finding> checkContent(const std::filesystem::path& contentDir,
                                  const CheckOptions& options = {});

/// The story explorer's verdicts (zhuxi-explore's unreachable.tsv: file, object, list, line,
/// verdict, reason, tab-separated): a line no way through its list reaches is an error
/// ("unreachable"), a line no explored path showed a warning ("unshown"). Lines that are not
/// such verdicts are reported in `bad`.
std::vector<Finding> exploredFindings(std::string_view tsv, std::vector<std::string>& bad);

/// "scenes/Mpark1.json: Mom Talk[3]: move: ..." — one line, for the command-line tool.
std::string formatFinding(const Finding& finding);

}  // namespace zhuxi::check
