// zhuxi-check-scripts [--fonts DIR] [--explored FILE] CONTENT_DIR: one line per finding; exit
// status 1 when there are any but warnings. The characters are checked against the fonts in DIR
// (by default CONTENT_DIR/fonts, as in the built content). FILE is zhuxi-explore's
// unreachable.tsv: its lines no way reaches are errors, those no explored path showed warnings.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "script_check/script_check.h"

int main(int argc, char** argv) {
    zhuxi::check::CheckOptions options;
    std::optional<std::string> explored;
    int at = 1;
    for (; at + 1 < argc; at += 2) {
        const std::string_view option = argv[at];
        if (option == "--fonts") {
            options.fontsDir = argv[at + 1];
        } else if (option == "--explored") {
            explored = argv[at + 1];
        } else {
            break;
        }
    }
    if (at != argc - 1) {
        std::cerr << "usage: zhuxi-check-scripts [--fonts DIR] [--explored FILE] CONTENT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[at];
    if (!std::filesystem::is_directory(dir / "scenes")) {
        std::cerr << "zhuxi-check-scripts: " << dir.string() << " has no scenes folder\n";
        return 2;
    }
    auto findings = zhuxi::check::checkContent(dir, options);
    if (explored) {
        std::ifstream in(*explored);
        if (!in) {
            std::cerr << "zhuxi-check-scripts: cannot read " << *explored << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> bad;
        const auto verdicts = zhuxi::check::exploredFindings(text.str(), bad);
        for (const std::string& b : bad) {
            std::cerr << "zhuxi-check-scripts: " << *explored << ": not a verdict, " << b << "\n";
        }
        if (!bad.empty()) {
            return 2;
        }
        findings.insert(findings.end(), verdicts.begin(), verdicts.end());
    }
    for (const auto& f : findings) {
        std::cout << zhuxi::check::formatFinding(f) << "\n";
    }
    const bool errors = std::any_of(findings.begin(), findings.end(),
                                    [](const zhuxi::check::Finding& f) { return !f.warning; });
    return errors ? 1 : 0;
}
