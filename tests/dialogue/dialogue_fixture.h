#pragma once

#include <string>
#include <vector>

#include "app/game_fixture.h"
#include "dialogue/instruct.h"
#include "dialogue/npc.h"
#include "dialogue/player.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/graphic.h"

namespace zhuxi::test {

/// What the tests reach inside `Player`: the private runner steps and waits.
class DialogueProbe {
public:
    static void nextTalk(Player& p) { p.NextTalk(); }
    static void nextInstruct(Player& p) { p.NextInstruct(); }
    static float& waitAni(Player& p) { return p.wait_ani; }
    static float& waitInani(Player& p) { return p.wait_inani; }
    static float& waitC(Player& p) { return p.wait_c; }
};

/// A scene with the stick (Canvas child 0: root, base, pointer with its knob), the dark overlay,
/// two "Narrative" markers, the player, and the boxes the music director adds; `objects` are
/// further root objects, `canvas` further Canvas children, both as JSON text with a leading comma.
inline std::string dialogueScene(const std::string& objects, const std::string& canvas = "") {
    return R"({"objects": [
        {"name": "Main Camera", "components": [{"type": "Music"}, {"type": "Camera"}]},
        {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
         "children": [
            {"name": "MoveCtrl", "rect": {}, "children": [
                {"name": "Base", "rect": {}, "children": [
                    {"name": "Ring", "rect": {}},
                    {"name": "Point", "rect": {}, "children": [
                        {"name": "Knob", "rect": {"anchoredPosition": [40, 30]}}]}]}]},
            {"name": "Dark", "rect": {}, "components": [
                {"type": "Image", "color": [0, 0, 0, 0], "raycastTarget": false}]},
            {"name": "Narrative", "active": false, "rect": {}},
            {"name": "Narrative", "active": false, "rect": {}})" +
           canvas + R"(]},
        {"name": "Player", "components": [{"type": "Player", "Dark": {"ref": "Canvas/Dark"}}]})" +
           objects + "]}";
}

/// A speaker object as JSON, with its lines.
inline std::string npcJson(const std::string& object, const std::string& name,
                           const std::string& talk, const std::string& loopTalk = "[]",
                           const std::string& extra = "") {
    return R"(, {"name": ")" + object + R"(", "components": [{"type": "NPC", "Name": ")" + name +
           R"(", "Talk": )" + talk + R"(, "LoopTalk": )" + loopTalk + extra + "}]}";
}

class DialogueTest : public GameTest {
protected:
    DialogueTest() {
        registerGame();
        for (const char* clip : {"Next", "Choose", "Popup", "Win"}) {
            writeClip(std::string("Music/Se/") + clip, 0.4);
        }
        writeClip("Music/BGM/Happy", 30);
        writeClip("Music/BGM/Oldtemple", 30);
    }

    /// Loads `name` and waits the second after which the player is free.
    void enter(const std::string& name) {
        ASSERT_TRUE(world.loadSceneNow(name)) << name;
        step(1.0 + kFrame);
        ASSERT_TRUE(player().free);
    }

    Player& player() { return *world.find("Player")->getComponent<Player>(); }
    NPC& npc(const std::string& object) { return *world.find(object)->getComponent<NPC>(); }
    zhuxi::Instruct& source(const std::string& object) {
        return *world.find(object)->getComponent<zhuxi::Instruct>();
    }
    platform::SceneObject& talkBox() { return *world.find("Canvas")->find("Talk"); }
    std::string& talkSay() { return player().TalkSay->text; }
    std::string& pTalkSay() { return player().PTalkSay->text; }

    /// Starts a conversation with `object` and waits for its first line to type out.
    void talkTo(const std::string& object, double settle = 4) {
        player().who = &npc(object);
        player().JustTalk();
        step(settle);
    }
    /// Presses and releases `key` over the next two frames, then lets `settle` seconds pass.
    void press(platform::Key key = platform::Key::Space, double settle = 4) {
        input.push({platform::InputEvent::Kind::KeyDown, {}, key});
        step(kFrame);
        input.push({platform::InputEvent::Kind::KeyUp, {}, key});
        step(kFrame);
        step(settle);
    }
    /// Any key: the next line once the wait has run out.
    void advance(double settle = 4) { press(platform::Key::Space, settle); }
    /// Lets a closing conversation hand control back.
    void closeOut() { step(2.1); }

    int popups() const {
        int n = 0;
        const platform::SceneObject* canvas = world.find("Canvas");
        for (std::size_t c = 0; canvas && c < canvas->childCount(); ++c) {
            n += canvas->child(c)->name() == "AchievementGet(Clone)" ? 1 : 0;
        }
        return n;
    }
    /// One-shots of `clip` sounding now, as (volume, pitch).
    std::vector<std::pair<float, float>> heard(const std::string& clip) const {
        std::vector<std::pair<float, float>> out;
        for (const auto& v : audio->voices()) {
            if (v.oneShot && v.clipPath == clip) {
                out.emplace_back(v.volume, v.pitch);
            }
        }
        return out;
    }
    bool logged(const std::string& fragment) const { return sink->contains(fragment); }
    int errors() const {
        int n = 0;
        for (const std::string& line : sink->lines()) {
            n += line.rfind("error: ", 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

}  // namespace zhuxi::test
