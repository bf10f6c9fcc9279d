#pragma once

#include <string>
#include <vector>

#include "app/game_fixture.h"
#include "dialogue/player.h"
#include "exploration/map.h"
#include "platform/render/animator.h"
#include "platform/system/app_data_folder.h"
#include "platform/ui/display.h"
#include "platform/ui/screen.h"
#include "story/setting.h"

namespace zhuxi::test {

/// What a map scene of the tests holds; every value is scene data.
struct MapSceneData {
    std::string cameraPosition = "[0, 0, 0]";
    std::string mapSize = "[0, 10, 1, 0]";            // scale 1 at every height
    std::string mapWorld = "[-100, 100, 100, -100]";  // camera bounds far away
    std::string startPos = "[[1, 1, 0], [2, 2, 0], [3, 3, 0], [4, 4, 0], [5, 5, 0]]";
    std::string cameraStart = "[[10, 11], [20, 21], [30, 31], [40, 41], [50, 51]]";
    std::string playerPosition = "[0, 0, 0]";
    std::string extraObjects;  // appended to the scene's roots, each with a leading comma
    // Appended to the camera's components, the Map's members and the canvas's children; each
    // with a leading comma.
    std::string cameraComponents, mapFields, canvasChildren;
    bool stickActive = true;
};

/// Scene data with the changes `edit` makes.
template <class F>
MapSceneData with(F edit) {
    MapSceneData d;
    edit(d);
    return d;
}

/// Map scenes through the real engine: the display and data folder of the app, stand-in
/// controllers for the player's animators, pointer and keys through a queued input source,
/// 1/60 s frames.
class ExplorationTest : public GameTest {
protected:
    ExplorationTest() {
        registerGame();
        Setting::before_scene.clear();
        world.setService<platform::Display>(&display);
        world.setService<platform::AppDataFolder>(&dataFolder);
        const std::string controller = R"({"parameters": [
            {"name": "Move", "type": "int", "default": 0},
            {"name": "Stop", "type": "bool", "default": true}],
            "states": [{"name": "Idle", "frames": []}], "defaultState": "Idle"})";
        for (const char* path : {"Player/Player", "Player/Flower/PlayerF"}) {
            controllers.put(path, platform::parseAnimatorController(controller, path).value());
        }
    }

    static std::string mapScene(const MapSceneData& d = {}) {
        return R"({"objects": [
  {"name": "Main Camera", "position": )" +
               d.cameraPosition + R"(, "components": [{"type": "Camera"})" + d.cameraComponents +
               R"(,
    {"type": "Map", "Player": {"ref": "Player"}, "MapSize": )" +
               d.mapSize + R"(, "MapWorld": )" + d.mapWorld + R"(,
     "MapStartPos": )" +
               d.startPos + R"(, "CameraStartPos": )" + d.cameraStart + d.mapFields + R"(}]},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
   "children": [
    {"name": "Stick", "active": )" +
               (d.stickActive ? "true" : "false") + R"(, "rect": {}, "children": [
      {"name": "Base", "rect": {}, "children": [
        {"name": "Back", "rect": {}},
        {"name": "Pointer", "rect": {}, "children": [{"name": "Knob", "rect": {}}]}]}]},
    {"template": "Prefabs/Talk", "name": "Talk"},
    {"template": "Prefabs/Instruct", "name": "Instruct"},
    {"name": "Dark", "rect": {}, "components": [{"type": "Image", "color": [0, 0, 0, 0]},
      {"type": "InOut", "TheAnime": "變色", "begin_col": [0, 0, 0, 1], "time": 0.5,
       "Die": false}]})" +
               d.canvasChildren + R"(]},
  {"name": "Player", "position": )" +
               d.playerPosition + R"(, "components": [{"type": "Animator"},
    {"type": "BoxCollider", "size": [1, 1]},
    {"type": "Player", "Dark": {"ref": "Canvas/Dark"}}]})" +
               d.extraObjects + "]}";
    }

    /// Loads `name` and waits until the player may walk (1 s after the start).
    void enter(const std::string& name) {
        ASSERT_TRUE(world.loadSceneNow(name));
        step(1.1);
        ASSERT_TRUE(player().free) << "the player should walk 1 s after the start";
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

    platform::SceneObject& playerObject() { return *world.find("Player"); }
    zhuxi::Player& player() { return *playerObject().getComponent<zhuxi::Player>(); }
    platform::Animator& animator() { return *playerObject().getComponent<platform::Animator>(); }
    platform::SceneObject& camera() { return *world.find("Main Camera"); }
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
