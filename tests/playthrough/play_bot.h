#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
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
    /// What to tap when the stay stalls, an answer having put the story off (default: `taps`).
    std::vector<std::string> again = {};
    /// The story step the stay is for; -1: any.
    int step = -1;
};

/// What the bot plays: the scenes in the order it passes them, and which option to take when a
/// choice offers a label containing one of `answers` (otherwise the first).
struct PlayPlan {
    std::vector<Visit> visits;
    std::vector<std::string> answers;
    /// Taps a player may leave out (names beginning so): the finds off the story's way.
    std::vector<std::string> optional = {};
};

/// How the bot meets the storm's hazards.
enum class Dodging {
    clean,   ///< never hit
    sloppy,  ///< lets one hazard through, then dodges
    none,    ///< walks into them
};

/// Whoever decides where the plan leaves a choice; the explorer tries every answer.
class PlayChooser {
public:
    virtual ~PlayChooser() = default;
    /// The option to take (0-based) among `labels`; `suggested` is the plan's.
    virtual std::size_t choose(const std::vector<std::string>& labels, std::size_t suggested) = 0;
    /// Whether to tap the optional `name` in `scene`.
    virtual bool takeOptional(const std::string& scene, const std::string& name) = 0;
    /// The exit to leave `scene` by: `planned` (empty: none, the scene moves on by itself) or
    /// one of `others`, to come back from.
    virtual std::string exitTo(const std::string& scene, const std::string& planned,
                               const std::vector<std::string>& others) = 0;
    /// Whether to talk to every speaker of the map scene `scene`, twice, besides the plan's.
    virtual bool talkToEveryone(const std::string& scene) = 0;
    /// How to play battle number `attempt` (1 for the first).
    virtual Dodging dodging(int attempt) = 0;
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

    /// Lets `chooser` (it must outlive the bot) decide instead of the plan.
    void setChooser(PlayChooser* chooser) { chooser_ = chooser; }
    /// The plan's visit being played; the plan's size once the bot has lost its way.
    std::size_t visit() const { return visit_; }
    /// After a restart: the title first, then visit `visit` again.
    void resumeAt(std::size_t visit);
    /// The scenes the bot has stepped off the plan's way through, to come back by; empty on
    /// the way.
    const std::vector<std::string>& trail() const { return trail_; }
    /// Whether the bot still finds the scene it is in on its plan.
    bool onPlan() const { return visit_ < plan_.visits.size(); }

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
    float safestPlace(float at, float halfWidth, float row) const;
    std::optional<float> nearestHazard(float at, float row) const;
    void prepareTaps();
    bool optionalTap(const std::string& name) const;
    platform::SceneObject* speaker(const std::string& nameOrPath) const;
    std::vector<std::string> everyone(const std::vector<std::string>& except) const;
    /// The stay for this scene and story step: the first from `forwardFrom` on, else the
    /// latest before `backwardFrom`; the plan's size when there is none.
    std::size_t stayFor(std::size_t forwardFrom, std::size_t backwardFrom) const;
    void walkToExit(Player& player, double now);
    bool playConversation(Player& player, double now);
    void playMap(Player& player, double now);
    void walkToward(platform::Vec2 target, double now);
    void keepWalking(Player& player, double now);
    void stopWalking(double now);

    bool gameShows(const platform::InputEvent& e) const;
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
    PlayChooser* chooser_ = nullptr;
    std::optional<std::size_t> resumeVisit_;
    /// This stay's taps: the visit's own, or with everyone else's around them.
    std::vector<std::string> taps_;
    bool tapsReady_ = false;
    /// This stay's way out, and how often the boy walked out of it and in again.
    std::string exit_;
    int inOuts_ = 0;
    /// Off the way: the scenes to go back through, the last first.
    std::vector<std::string> trail_;
    /// The tap last asked about, and the answer.
    std::size_t askedTap_ = static_cast<std::size_t>(-1);
    bool tapIt_ = true;
    /// The tap being walked to, and since when.
    std::size_t seekingTap_ = static_cast<std::size_t>(-1);
    double seekingSince_ = 0;
    int battles_ = 0;
    Dodging dodging_ = Dodging::clean;
    int hitPointsSeen_ = -1;
    bool hitTaken_ = false;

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
    /// The bouquet's notes left at the last swipe, and when it was made.
    std::size_t notesAtSwipe_ = 0;
    double swipedAt_ = -1;
    bool bouquetTold_ = false;
    platform::Vec2 lastPointer_;
    std::deque<Timed> queue_;
    /// The pointer event sent last, and when.
    std::optional<platform::InputEvent> sent_;
    double sentAt_ = 0;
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

/// Takes `flag` out of a tool's arguments; whether it was there.
inline bool takeFlag(std::vector<std::string>& args, const std::string& flag) {
    const auto at = std::find(args.begin(), args.end(), flag);
    if (at == args.end()) {
        return false;
    }
    args.erase(at);
    return true;
}

}  // namespace zhuxi::test
