/*
 * Opens a headless session on an emptied data folder and afterwards picks the error lines out of
 * the log sink handed to that session.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/components.h"
#include "app/game_session.h"
#include "platform/core/component_registry.h"
#include "platform/log/log.h"

namespace zhuxi::test {

/// The real game, headless, in a fresh data folder, with its log collected.
struct HeadlessGame {
    explicit HeadlessGame(const std::string& name) {
        const std::filesystem::path data =
            std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / (name + "-data");
        // Progress saved under the same name is lost here, so games alive together need different
        // names.
        std::filesystem::remove_all(data);
        Options options;
        options.headless = true;
        options.dataDir = data;
        options.contentDir = ZHUXI_CONTENT_DIR;
        registerAllComponents(registry);
        session = GameSession::open(options, registry, nullptr, messages, logLines);
    }

    std::string errors() const {
        std::string out;
        for (const std::string& line : logLines->lines()) {
            // Matches anywhere in the line; an empty result means no collected line contains the
            // text.
            if (line.find("error:") != std::string::npos) {
                out += line + "\n";
            }
        }
        return out;
    }

    platform::ComponentRegistry registry;
    std::ostringstream messages;
    std::shared_ptr<platform::MemoryLogSink> logLines = std::make_shared<platform::MemoryLogSink>();
    // Declared last so that it is destroyed first, while the registry, stream and sink it was
    // opened with still exist.
    std::unique_ptr<GameSession> session;
};

}  // namespace zhuxi::test
