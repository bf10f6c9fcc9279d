#pragma once

#include <iostream>
#include <memory>
#include <string>

#include "app/components.h"
#include "app/game_session.h"
#include "app/options.h"
#include "platform/core/component_registry.h"
#include "platform/render/window.h"

namespace zhuxi::test {

/// The real game in a window of its own (the size `--window` asks for), for the programs that
/// play it there; `ok()` is false when either could not be opened, `program` having said why.
struct WindowGame {
    WindowGame(const Options& options, const std::string& program, bool vsync = true) {
        platform::WindowSettings settings;
        settings.title = "竹溪村的夏天";
        settings.vsync = vsync;
        if (options.window) {
            settings.width = static_cast<int>(options.window->x);
            settings.height = static_cast<int>(options.window->y);
        }
        auto opened = platform::openWindow(settings);
        if (!opened) {
            std::cerr << program << ": needs a window: " << opened.error() << "\n";
            return;
        }
        window = std::move(*opened);
        registerAllComponents(registry);
        session = GameSession::open(options, registry, window.get(), std::cerr);
    }

    bool ok() const { return session != nullptr; }

    std::unique_ptr<platform::Window> window;
    platform::ComponentRegistry registry;
    std::unique_ptr<GameSession> session;
};

}  // namespace zhuxi::test
