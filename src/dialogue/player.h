#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

namespace platform {
class Animator;
class ComponentRegistry;
class SceneObject;
class UiImage;
class UiText;
}  // namespace platform

namespace zhuxi {

class Instruct;
class Map;
class NPC;
namespace test {
class DialogueProbe;
}
void registerDialogueComponents(platform::ComponentRegistry& registry);

/// The boy: runs every conversation and instruction sequence (dialogue/) and walks on the
/// virtual stick (exploration/). One class; each subsystem's operations live in its own files.
/// Fields keep their story names and declaration order.
class Player : public platform::Component {
public:
    // Dialogue: set-up (player_setup.cpp), the talk runner (player_talk.cpp), the talk
    // commands and choices (player_commands.cpp), the instruction runner (player_instruct.cpp).
    void onCreate() override;
    void start() override;
    void JustTalk();
    void Choose(std::int32_t c);
    void JustInstruct(zhuxi::Instruct& ie);

private:
    friend class test::DialogueProbe;
    friend void registerDialogueComponents(platform::ComponentRegistry& registry);

    void NextTalk();
    void RunText();
    void Command(const std::string& line, std::int32_t list);
    void wait_open_Choose();
    void wait_move();
    void LoadScene();
    void wait_free();
    void WaitCall();
    void NextInstruct();
    void wait_close_instruct();

    // Not named by the story: the shared end steps and the bad-data exits.
    void endTalk(bool markHeard);
    void abortTalk(const std::string& line, const std::string& problem);
    void popStickBack(bool bounce);
    void endInstruct();
    void abortInstruct(const std::string& line, const std::string& problem);
    std::string speakerContext(const std::string& line) const;
    std::string instructContext(const std::string& line) const;
    int commandDepth_ = 0;

public:
    // Dialogue: end.

    // Exploration: the frame step, the stick, walking and the exits
    // (exploration/player_controller.cpp, exploration/player_move.cpp).
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;

private:
    void PlayerMove(std::int32_t Move);
    void waitonesecond();

    // Not named by the story: the test keys, the depth rule and their bad-data exits, and the
    // question asked before the tap gesture's full reset.
    void testKeys();
    void depthRule();
    void finishWalkPose(platform::Animator* animator, float dt);
    void askFullReset();
    bool confirmingReset();
    bool reportedNoMap_ = false;
    platform::Ref<platform::SceneObject> resetConfirm_;
    bool askedReset_ = false;
    bool freeBeforeAsking_ = false;

public:
    // Exploration: end.

    // Fields, in declaration order. Public ones can be set by scene data.
private:
    std::string scene;
    std::int32_t talkwhere = 0;

public:
    bool free = false;
    std::int32_t talk_way = 0;
    std::int32_t instruct_way = 0;

private:
    float wait_ani = 0;
    float wait_inani = 0;
    platform::Ref<zhuxi::Map> Map;

public:
    platform::Ref<platform::SceneObject> MoveCtrl;

private:
    platform::Ref<platform::SceneObject> MoveCtrl_point;

public:
    platform::Ref<platform::UiImage> Dark;
    platform::Ref<platform::SceneObject> Talk;
    platform::Ref<platform::UiText> TalkSay;
    platform::Ref<platform::UiText> PTalkSay;
    platform::Ref<platform::SceneObject> LActor;
    platform::Ref<platform::SceneObject> RActor;
    platform::Ref<platform::SceneObject> Instruct;
    platform::Ref<platform::UiText> InstructSay;

private:
    float Speed = 2;
    float TalkSpeed = 0.1f;
    platform::Vec2 MouseDownpos;
    platform::Vec2 MouseNowpos;
    platform::Vec2 TheSize;

public:
    platform::Ref<NPC> who;

private:
    platform::Ref<zhuxi::Instruct> i;
    std::string ToWhere;
    std::int32_t Scr = 0;
    float ani_close_time = 0;

public:
    bool inRange = false;

private:
    std::string waitText;
    bool choose = false;

public:
    std::vector<bool> CameraMove = std::vector<bool>(5, false);

private:
    std::string movewhere;
    std::int32_t wher = 0;
    std::string startNPCname;
    float Intime = 0;

public:
    float ReSetPhone = 0;

private:
    float wait_c = 0;

public:
    float Idle_time = 0;

    // Operations of the runners and the controller are declared below by the subsystems that
    // own them; keep each group together.
};

}  // namespace zhuxi
