// zhuxi-check-scripts [--fonts DIR] CONTENT_DIR: one line per finding; exit status 1 when there
// are any. The characters are checked against the fonts in DIR (by default CONTENT_DIR/fonts, as
// in the built content).

#include <filesystem>
#include <iostream>
#include <string_view>

#include "script_check/script_check.h"

int main(int argc, char** argv) {
    zhuxi::check::CheckOptions options;
    const bool fontsGiven = argc == 4 && std::string_view(argv[1]) == "--fonts";
    if (argc != 2 && !fontsGiven) {
        std::cerr << "usage: zhuxi-check-scripts [--fonts DIR] CONTENT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    if (fontsGiven) {
        options.fontsDir = argv[2];
    }
    if (!std::filesystem::is_directory(dir / "scenes")) {
        std::cerr << "zhuxi-check-scripts: " << dir.string() << " has no scenes folder\n";
        return 2;
    }
    const auto findings = zhuxi::check::checkContent(dir, options);
    for (const auto& f : findings) {
        std::cout << zhuxi::check::formatFinding(f) << "\n";
    }
    return findings.empty() ? 0 : 1;
}
