#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/components.h"
#include "story/setting.h"
#include "support/test_world.h"

/// The built content folder.
inline const std::filesystem::path kContent = ZHUXI_CONTENT_DIR;

/// The test world over the game's built content, with every game component.
class ContentWorld : public ::testing::Test, protected zhuxi::test::TestWorld {
protected:
    ContentWorld() : TestWorld(kContent) {
        zhuxi::registerAllComponents(registry);
        zhuxi::Setting::before_scene.clear();
    }

    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const std::string& line : sink->lines()) {
            if (line.find("error:") != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
};
