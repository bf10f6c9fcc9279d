#pragma once

#include <filesystem>
#include <utility>

namespace zhuxi::test {

/// A content folder `root` holding the templates of tests/fixtures/game, there before the world
/// that reads it and gone after: a base ahead of that world.
class GameContentFolder {
protected:
    explicit GameContentFolder(std::filesystem::path folder) : root(std::move(folder)) {
        namespace fs = std::filesystem;
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/game", root,
                 fs::copy_options::recursive);
    }
    ~GameContentFolder() { std::filesystem::remove_all(root); }
    GameContentFolder(const GameContentFolder&) = delete;
    GameContentFolder& operator=(const GameContentFolder&) = delete;

    const std::filesystem::path root;
};

}  // namespace zhuxi::test
