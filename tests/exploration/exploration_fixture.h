#pragma once

#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "dialogue/player.h"
#include "exploration/map.h"
#include "platform/render/animator.h"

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

/// Map scenes in the app, with stand-in controllers for the player's animators.
class ExplorationTest : public AppTest {
protected:
    ExplorationTest() {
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

    platform::SceneObject& playerObject() { return *world.find("Player"); }
    zhuxi::Player& player() { return *playerObject().getComponent<zhuxi::Player>(); }
    platform::Animator& animator() { return *playerObject().getComponent<platform::Animator>(); }
};

}  // namespace zhuxi::test
