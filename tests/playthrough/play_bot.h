#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input_source.h"
#include "platform/math/vec.h"

namespace platform {
class SceneObject;
class TextureCache;
class World;
}  // namespace platform

namespace zhuxi {
class Player;
}

namespace zhuxi::test {

/// One stay in a scene: whom to tap there, in order, then which exit to walk into (none: the
/// scene moves on by itself, or a conversation moves it).
struct Visit {
    std::string scene;
    std::vector<std::string> taps;
    std::string exit;
    /// Options to take here, before the plan's own (a speaker may ask twice in one story step).
    std::vector<std::string> answers = {};
};

/// What the bot plays: the scenes in the order it passes them, and which option to take when a
/// choice offers a label containing one of `answers` (otherwise the first).
struct PlayPlan {
    std::vector<Visit> visits;
    std::vector<std::string> answers;
};

/// A player made of input events: each frame it looks at the scene and presses, drags and
/// releases the pointer as a person would, through the same stick, taps and swipes. It reads
/// the world only to decide; everything it does reaches the game as input.
class PlayBot : public platform::InputSource {
public:
    PlayBot(platform::World& world, platform::TextureCache& textures, PlayPlan plan);

    void poll(double time, std::vector<platform::InputEvent>& out) override;

    /// What it did, one line an action, for a failing test to show.
    const std::vector<std::string>& diary() const { return diary_; }

private:
    struct Timed {
        double time;
        platform::InputEvent event;
    };

    void decide(double now);
    void enterScene(double now);
    bool playTitle(double now);
    bool playGetFlower(double now);
    bool playMakeFlower(double now);
    bool playBamboo(double now);
    void dodge(Player& player, double now);
    void walkToExit(Player& player, double now);
    bool playConversation(Player& player, double now);
    void playMap(Player& player, double now);
    void walkToward(platform::Vec2 target, double now);
    void keepWalking(Player& player, double now);
    void stopWalking(double now);

    void push(Timed timed);
    void tap(platform::Vec2 screen, double now, const std::string& what);
    void swipe(platform::Vec2 from, platform::Vec2 delta, double now);
    void wait(double now, double seconds) { busyUntil_ = now + seconds; }

    std::optional<platform::Vec2> uiPoint(platform::SceneObject& target) const;
    std::optional<platform::Vec2> worldPoint(platform::SceneObject& target) const;
    bool uiTargetAt(platform::Vec2 screen) const;
    std::optional<platform::Vec2> neutralPoint() const;
    platform::Vec2 screen() const;

    platform::World& world_;
    platform::TextureCache& textures_;
    PlayPlan plan_;

    std::size_t visit_ = 0;
    std::string scene_;
    std::size_t nextTap_ = 0;
    std::string awaiting_;
    double awaitUntil_ = 0;
    int attempts_ = 0;
    double choiceSeen_ = -1;
    /// Since when the game has been ready for the next move (the boy free, the title's Play shown).
    double readySince_ = -1;
    double busyUntil_ = 0;
    bool walking_ = false;
    std::optional<platform::Vec2> walkTarget_;
    platform::Vec2 stickDown_;
    double walkSince_ = 0;
    platform::Vec3 walkFrom_;
    /// Since when the boy has stood in the exit without leaving (an exit that talked first must
    /// be walked out of and into again).
    double inExitSince_ = -1;
    double retreatUntil_ = -1;
    platform::Vec2 lastPointer_;
    std::deque<Timed> queue_;
    std::vector<std::string> diary_;
};

/// Chapter one as a new player takes it: the prologue, the park with its puppies and the
/// incense burner, the school (both achievement chances), home, and the lily errand.
PlayPlan chapterOnePlan();

/// The whole story from a new game to the credits and back to the title, taking every
/// achievement on the way: chapter one, then the fair evening, the bamboo, the storm evening
/// with the visit to Grandma, the dream and the boss battle, and the epilogue.
PlayPlan wholeGamePlan();

/// The end of chapter one: the boy free again in the home lane at step 4, Mom having admired the
/// bouquet.
bool chapterOneDone(platform::World& world);

/// The end of the whole game: back on the title after the epilogue.
bool gameFinished(platform::World& world);

}  // namespace zhuxi::test
