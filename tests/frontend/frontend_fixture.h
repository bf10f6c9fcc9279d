#pragma once

#include <string>

#include "app/app_fixture.h"
#include "frontend/title.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera_effects.h"
#include "platform/ui/controls.h"

namespace zhuxi::test {

/// The panels of the fixture templates under "Canvas", with a host's fields pointing at them.
inline std::string panelObjects() {
    return R"(
    {"template": "Prefabs/SetButton", "name": "SetButton"},
    {"template": "Prefabs/SetPanel", "name": "Set"},
    {"template": "Prefabs/AchievementPanel", "name": "Achievement"})";
}
inline std::string panelFields() {
    return R"("Set": {"ref": "Canvas/Set"}, "Achievement": {"ref": "Canvas/Achievement"},
      "SetButton": {"ref": "Canvas/SetButton"}, "BGMSlider": {"ref": "Canvas/Set/BGM"},
      "SeSlider": {"ref": "Canvas/Set/Se"})";
}

/// Title scenes with the settings and achievements panels, in the app.
class FrontendTest : public AppTest {
protected:
    FrontendTest() { writeClip("Music/Se/FindSnow", 5); }

    /// A title scene: "Dark" fades from black to transparent over `fadeIn` seconds.
    static std::string titleScene(float fadeIn = 1) {
        return R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"},
    {"type": "BlurEffect"}, {"type": "Title", )" +
               panelFields() + R"(}]},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
   "children": [
    {"name": "Dark", "rect": {}, "components": [{"type": "Image", "color": [0, 0, 0, 0]},
      {"type": "InOut", "TheAnime": "變色", "begin_col": [0, 0, 0, 1], "time": )" +
               std::to_string(fadeIn) + R"(, "Die": false}]},)" + panelObjects() + "]}]}";
    }

    void enterTitle() {
        writeScene("Title", titleScene());
        ASSERT_TRUE(world.loadSceneNow("Title"));
        world.step(kFrame);
    }

    platform::SceneObject& setPanel() { return object("Canvas/Set"); }
    platform::SceneObject& achievementPanel() { return object("Canvas/Achievement"); }
    platform::SceneObject& setButton() { return object("Canvas/SetButton"); }
    platform::Slider& slider(const char* name) {
        return *object(std::string("Canvas/Set/") + name).getComponent<platform::Slider>();
    }
    Title& title() { return *camera().getComponent<Title>(); }
    /// Sounding voices of "FindSnow" that `panel`'s own audio source started.
    int panelSounds(platform::SceneObject& panel) {
        const void* owner = panel.getComponent<platform::AudioSource>();
        int n = 0;
        for (const platform::VoiceInfo& v : audio->voices()) {
            n += v.owner == owner && v.clipPath == "Music/Se/FindSnow";
        }
        return n;
    }
};

}  // namespace zhuxi::test
