// zhuxi-explore: plays every branch of the story and reports which lines no path showed and
// which paths got stuck.

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "explore/coverage.h"
#include "explore/explorer.h"
#include "explore/story_lines.h"

namespace {

constexpr const char* kUsage =
    "usage: zhuxi-explore [--report DIR] [--content DIR] [--jobs N] [--deviations N]\n"
    "                     [--chapter-one] [--stuck-seconds S] [--keep-all]\n"
    "  --report DIR      write report.txt, report.html, paths.tsv and unreachable.tsv there,\n"
    "                    and the paths' records and soft-lock recordings\n"
    "                    (default: ./explore-report)\n"
    "  --content DIR     the built content folder (default: the build's)\n"
    "  --jobs N          paths played at once (default: every core it may use)\n"
    "  --deviations N    how often one path may leave the plan's way (default 1)\n"
    "  --chapter-one     only up to the finished bouquet\n"
    "  --stuck-seconds S play time without progress that counts as a soft lock (default 180)\n"
    "  --keep-all        keep every path's input recording and the bot's diary in paths/\n";

/// The cores this process may run on (taskset narrows them).
int usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    // Reached when the affinity call fails; hardware_concurrency() may return 0 when it can't
    // tell, so 1 is the least.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// True only when the whole text is a number that fits an int and isn't negative: "8" passes, "",
// "8x" and "-1" don't. `out` may be changed even when the answer is false, so callers use it only
// after true.
bool toInt(const std::string& text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

// Reads the options, loads the authored lines, explores, then compares those lines with the
// records the paths left in `workDir` and writes the reports. Exits with 1 when paths got stuck,
// processes crashed or the content has errors, with 2 when the arguments are bad or there is
// nothing to report, and otherwise with 0.
int main(int argc, char** argv) {
    using namespace zhuxi::explore;
    ExploreOptions options;
    options.contentDir = ZHUXI_CONTENT_DIR;
    options.workDir = "explore-report";
    options.jobs = usableCores();
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Without a value the tests below fail and the option falls through to the usage text, as
        // does a value that toInt() or the range check turns down: `--jobs 0` is refused,
        // `--deviations 0` is allowed.
        const bool hasValue = i + 1 < args.size();
        int n = 0;
        if (a == "--chapter-one") {
            options.chapterOne = true;
        } else if (a == "--keep-all") {
            options.keepAll = true;
        } else if (a == "--report" && hasValue) {
            options.workDir = args[++i];
        } else if (a == "--content" && hasValue) {
            options.contentDir = args[++i];
        } else if (a == "--jobs" && hasValue && toInt(args[i + 1], n) && n > 0) {
            options.jobs = n;
            ++i;
        } else if (a == "--deviations" && hasValue && toInt(args[i + 1], n)) {
            options.deviations = n;
            ++i;
        } else if (a == "--stuck-seconds" && hasValue && toInt(args[i + 1], n) && n > 0) {
            options.stuckSeconds = n;
            ++i;
        } else {
            std::cerr << (a == "--help" ? "" : "zhuxi-explore: bad argument \"" + a + "\"\n")
                      << kUsage;
            return a == "--help" ? 0 : 2;
        }
    }
    std::string error;
    // Loaded before exploring, so a content folder that can't be read ends the run before
    // explore() empties the work folders.
    const std::vector<AuthoredList> lists = loadStoryLines(options.contentDir, error);
    if (!error.empty()) {
        std::cerr << "zhuxi-explore: " << error << "\n";
        return 2;
    }
    const ExploreTotals totals = explore(options, error);
    if (!error.empty()) {
        std::cerr << "zhuxi-explore: " << error << "\n";
        // Crashed processes still leave the other paths' records, so the run goes on to the
        // reports and the error shows in the exit code.
        if (totals.paths == 0) {
            return 2;
        }
    }
    // Each path ran in a process of its own and its memory is gone, so the results come back from
    // the files finish() wrote.
    const std::vector<PathRecord> paths = readRecords(options.workDir);
    const Coverage coverage = measure(lists, paths, options.chapterOne ? 1 : 2);
    const RunFigures figures{totals.paths, totals.frames, totals.wallSeconds, options.jobs};
    std::ofstream text(options.workDir / "report.txt");
    writeText(text, coverage, figures);
    std::ofstream page(options.workDir / "report.html");
    writeHtml(page, coverage, figures);
    std::ofstream table(options.workDir / "paths.tsv");
    writePaths(table, paths);
    std::ofstream warnings(options.workDir / "unreachable.tsv");
    writeWarnings(warnings, coverage);
    writeText(std::cout, coverage, figures);
    bool contentErrors = false;
    for (const UnshownLine& u : coverage.unshown) {
        contentErrors = contentErrors || u.contentError;
    }
    return coverage.stuck.empty() && !contentErrors && error.empty() ? 0 : 1;
}
