#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "explore/path_record.h"
#include "explore/story_lines.h"

namespace zhuxi::explore {

/// An authored line no explored path showed, and why.
struct UnshownLine {
    const AuthoredList* list = nullptr;
    int index = 0;
    std::string reason;
    /// The content is at fault (no way leads to the line), not the reach of the exploration.
    bool contentError = false;
};

struct SceneCoverage {
    int linesShown = 0;
    int linesAuthored = 0;
    int optionsTaken = 0;
    int optionsOffered = 0;
    /// Choice blocks some path reached, of all authored.
    int choicesReached = 0;
    int choices = 0;
};

struct Coverage {
    std::map<std::string, SceneCoverage> scenes;
    std::map<int, SceneCoverage> chapters;
    std::vector<UnshownLine> unshown;
    /// Options of reached choices that no path took; `index` is the option's target line.
    std::vector<UnshownLine> untaken;
    /// Path ends by kind: "finished" 12, "merged" 40...
    std::map<std::string, int> ends;
    std::vector<const PathRecord*> stuck;
};

/// Every record under `dir/paths`, in path order.
std::vector<PathRecord> readRecords(const std::filesystem::path& dir);

/// Which authored lines and options the paths reached; `chapters` limits the lines counted
/// (1, or 1 and 2).
Coverage measure(const std::vector<AuthoredList>& lists, const std::vector<PathRecord>& paths,
                 int lastChapter);

struct RunFigures {
    int paths = 0;
    long long frames = 0;
    double wallSeconds = 0;
    int jobs = 0;
};

void writeText(std::ostream& out, const Coverage& coverage, const RunFigures& figures);
void writeHtml(std::ostream& out, const Coverage& coverage, const RunFigures& figures);
/// One line a path: how it ended and where, its play time, what it earned, and the ways it
/// left the plan.
void writePaths(std::ostream& out, const std::vector<PathRecord>& paths);

/// One verdict a line for the story-script checker (zhuxi-check-scripts --explored): every
/// unshown line and untaken option, tab-separated: file, object, list, line, verdict, reason.
void writeWarnings(std::ostream& out, const Coverage& coverage);

}  // namespace zhuxi::explore
