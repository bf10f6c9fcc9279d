#pragma once

#include <string>

#include "app/game_fixture.h"
#include "platform/render/camera_effects.h"
#include "platform/system/app_data_folder.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"
#include "story/setting.h"

namespace zhuxi::test {

/// Scenes of the game with the app around them: every component registered, the story from
/// its start, the display and data folder services; pointer and keys through the queue.
class AppTest : public GameTest {
protected:
    AppTest() {
        registerGame();
        Setting::before_scene.clear();
        world.setService<platform::Display>(&display);
        world.setService<platform::AppDataFolder>(&dataFolder);
    }

    void press(float x, float y) { input.push({platform::InputEvent::Kind::PointerDown, {x, y}}); }
    void moveTo(float x, float y) { input.push({platform::InputEvent::Kind::PointerMove, {x, y}}); }
    void release() {
        const platform::Vec2 at = world.input().pointerPosition();
        input.push({platform::InputEvent::Kind::PointerUp, at});
    }
    /// Down in this frame, up in the next.
    void key(platform::Key k) {
        input.push({platform::InputEvent::Kind::KeyDown, {}, k});
        world.step(kFrame);
        input.push({platform::InputEvent::Kind::KeyUp, {}, k});
        world.step(kFrame);
    }

    platform::SceneObject& camera() { return *world.find("Main Camera"); }
    /// By path from a root, inactive objects included.
    platform::SceneObject& object(const std::string& path) {
        const std::size_t slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        for (const auto& root : world.roots()) {
            if (root->name() != rootName) {
                continue;
            }
            if (slash == std::string::npos) {
                return *root;
            }
            if (platform::SceneObject* found = root->find(path.substr(slash + 1))) {
                return *found;
            }
        }
        ADD_FAILURE() << "no object " << path;
        return camera();
    }
    float blur() { return camera().getComponent<platform::BlurEffect>()->size; }
    float mixerDb(const char* name) { return audio->mixer().getFloat(name).value_or(999); }
    /// A log line from line `from` on contains `part`.
    bool logged(const std::string& part, std::size_t from = 0) const {
        const auto& lines = sink->lines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    platform::Screen screen{nullptr, textures, nullptr};
    platform::Display display{screen, nullptr};
    platform::AppDataFolder dataFolder{root / "data"};
};

}  // namespace zhuxi::test
