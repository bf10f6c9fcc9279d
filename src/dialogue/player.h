#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/ui/graphic.h"

namespace platform {
class Animator;
class SceneObject;
}  // namespace platform

namespace zhuxi {

class Instruct;
class NPC;
namespace test {
class DialogueProbe;
}

/// The boy's conversations and instruction sequences. Scenes name the component "Player", which
/// is the boy as a whole: this half, and the walking on the virtual stick that
/// `PlayerController` (exploration/player_controller.h) adds on top.
/// Fields keep their story names and declaration order.
class Player : public platform::Component {
public:
    // Set-up (player_setup.cpp), the talk runner (player_talk.cpp), the talk commands and
    // choices (player_commands.cpp), the instruction runner (player_instruct.cpp).
    void onCreate() override;
    void start() override;
    void JustTalk();
    void Choose(std::int32_t c);
    void JustInstruct(zhuxi::Instruct& ie);

protected:
    friend class test::DialogueProbe;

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
    // The ▼ of each box, when the box has one (its child "Continue").
    platform::Ref<platform::SceneObject> talkMark_;
    platform::Ref<platform::SceneObject> instructMark_;

    // Fields, in declaration order. Public ones can be set by scene data.
    std::string scene;
    std::int32_t talkwhere = 0;

public:
    bool free = false;
    std::int32_t talk_way = 0;
    std::int32_t instruct_way = 0;

protected:
    float wait_ani = 0;
    float wait_inani = 0;

public:
    platform::Ref<platform::SceneObject> MoveCtrl;

protected:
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

protected:
    float Speed = 2;
    float TalkSpeed = 0.1f;
    platform::Vec2 MouseDownpos;
    platform::Vec2 MouseNowpos;
    platform::Vec2 TheSize;

public:
    platform::Ref<NPC> who;

protected:
    platform::Ref<zhuxi::Instruct> i;
    std::string ToWhere;
    std::int32_t Scr = 0;
    float ani_close_time = 0;

public:
    bool inRange = false;

protected:
    std::string waitText;
    bool choose = false;

public:
    std::vector<bool> CameraMove = std::vector<bool>(5, false);

protected:
    std::string movewhere;
    std::int32_t wher = 0;
    std::string startNPCname;
    float Intime = 0;

public:
    float ReSetPhone = 0;

protected:
    float wait_c = 0;

public:
    float Idle_time = 0;

    /// The fields scene data sets and the conversations' operations, first in the table of
    /// the class scenes name "Player" (`T`, exploration/player_controller.h).
    template <class T>
    static void describeDialogue(platform::ComponentTypeBuilder<T>& type) {
        type.field("free", &Player::free)
            .field("talk_way", &Player::talk_way)
            .field("instruct_way", &Player::instruct_way)
            .field("MoveCtrl", &Player::MoveCtrl)
            .field("Dark", &Player::Dark)
            .field("Talk", &Player::Talk)
            .field("TalkSay", &Player::TalkSay)
            .field("PTalkSay", &Player::PTalkSay)
            .field("LActor", &Player::LActor)
            .field("RActor", &Player::RActor)
            .field("Instruct", &Player::Instruct)
            .field("InstructSay", &Player::InstructSay)
            .field("who", &Player::who)
            .field("inRange", &Player::inRange)
            .field("CameraMove", &Player::CameraMove)
            .field("ReSetPhone", &Player::ReSetPhone)
            .field("Idle_time", &Player::Idle_time)
            .operation("JustTalk", &Player::JustTalk)
            .operation("NextTalk", &Player::NextTalk)
            .operation("RunText", &Player::RunText)
            .operation("Choose", &Player::Choose)
            .operation("wait_open_Choose", &Player::wait_open_Choose)
            .operation("wait_move", &Player::wait_move)
            .operation("LoadScene", &Player::LoadScene)
            .operation("wait_free", &Player::wait_free)
            .operation("WaitCall", &Player::WaitCall)
            .operation("NextInstruct", &Player::NextInstruct)
            .operation("wait_close_instruct", &Player::wait_close_instruct);
    }
};

}  // namespace zhuxi
