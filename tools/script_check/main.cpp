// zhuxi-check-scripts CONTENT_DIR: one line per finding; exit status 1 when there are any.

#include <filesystem>
#include <iostream>

#include "script_check/script_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zhuxi-check-scripts CONTENT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    if (!std::filesystem::is_directory(dir / "scenes")) {
        std::cerr << "zhuxi-check-scripts: " << dir.string() << " has no scenes folder\n";
        return 2;
    }
    const auto findings = zhuxi::check::checkContent(dir);
    for (const auto& f : findings) {
        std::cout << zhuxi::check::formatFinding(f) << "\n";
    }
    return findings.empty() ? 0 : 1;
}
