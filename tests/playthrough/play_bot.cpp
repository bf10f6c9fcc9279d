#include "playthrough/play_bot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dialogue/player.h"
#include "minigames/make_flower.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/overlap_backend.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/store/progress_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/tap_router.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

using platform::InputEvent;
using platform::SceneObject;
using platform::Vec2;

constexpr double kFrame = 1.0 / 60;
// The bot reacts a little later than the game allows, as a person does, so that its recorded
// input still plays the same when replayed with frames that come a little early or late.
constexpr double kReaction = 0.4;
// The option buttons take no answer for 1.5 s.
constexpr double kChoiceDelay = 1.5 + kReaction;
// Long enough after a release for the boy to count as standing still, as a tap on him needs.
constexpr double kSettle = 0.3;

Player* findPlayer(platform::World& world) {
    SceneObject* o = world.find("Player");
    return o ? o->getComponent<Player>() : nullptr;
}

bool isUnder(const SceneObject* o, const SceneObject& ancestor) {
    for (; o; o = o->parent()) {
        if (o == &ancestor) {
            return true;
        }
    }
    return false;
}

/// The eight stick directions as pointer offsets: 1 up, then clockwise.
Vec2 stickOffset(int code) {
    const float angle = static_cast<float>(90 - 45 * (code - 1)) * 3.14159265f / 180;
    return {120 * std::cos(angle), 120 * std::sin(angle)};
}

/// The stick direction that brings the boy closer to `d` (world units) fastest: he walks seven
/// times faster sideways than up or down, so he goes diagonally while both distances matter.
int directionToward(Vec2 d) {
    constexpr float kAcross = 0.4f, kAlong = 0.12f;
    const bool right = d.x > 0, up = d.y > 0;
    if (std::abs(d.y) <= kAlong) {
        return right ? 3 : 7;
    }
    if (std::abs(d.x) <= kAcross) {
        return up ? 1 : 5;
    }
    return up ? (right ? 2 : 8) : (right ? 4 : 6);
}

/// The swipe that plays a note turned `degrees`: 0 right, 90 up, 180 left, 270 down.
Vec2 swipeFor(float degrees) {
    const int quarter = static_cast<int>(std::lround(degrees / 90)) % 4;
    const Vec2 ways[4] = {{260, 0}, {0, 260}, {-260, 0}, {0, -260}};
    return ways[(quarter + 4) % 4];
}

}  // namespace

PlayBot::PlayBot(platform::World& world, platform::TextureCache& textures, PlayPlan plan)
    : world_(world), textures_(textures), plan_(std::move(plan)) {}

void PlayBot::poll(double time, std::vector<InputEvent>& out) {
    if (world_.activeSceneName() != scene_) {
        enterScene(time);
    }
    if (queue_.empty() && time + 1e-9 >= busyUntil_) {
        decide(time);
    }
    while (!queue_.empty() && queue_.front().time <= time + 1e-9) {
        out.push_back(queue_.front().event);
        queue_.pop_front();
    }
}

void PlayBot::enterScene(double now) {
    const bool first = scene_.empty();
    scene_ = world_.activeSceneName();
    if (walking_) {
        stopWalking(now);
    }
    const std::size_t from = first ? 0 : visit_ + 1;
    std::size_t found = plan_.visits.size();
    for (std::size_t v = from; v < plan_.visits.size(); ++v) {
        if (plan_.visits[v].scene == scene_) {
            found = v;
            break;
        }
    }
    diary_.push_back("scene " + scene_ +
                     (found == plan_.visits.size() ? " (not in the plan)" : ""));
    visit_ = found;
    nextTap_ = 0;
    awaiting_.clear();
    attempts_ = 0;
    choiceSeen_ = -1;
    readySince_ = -1;
    // Speakers that start by themselves do so about a second after the scene opens.
    wait(now, 2.0);
}

void PlayBot::decide(double now) {
    if (visit_ >= plan_.visits.size()) {
        return;
    }
    if (playTitle(now) || playGetFlower(now) || playMakeFlower(now)) {
        return;
    }
    Player* player = findPlayer(world_);
    if (!player) {
        return;
    }
    if (!awaiting_.empty() && (!player->free || player->talk_way > 0 || player->instruct_way > 0)) {
        diary_.push_back("  " + awaiting_ + " answered");
        awaiting_.clear();
        attempts_ = 0;
        ++nextTap_;
    }
    if (playConversation(*player, now)) {
        return;
    }
    if (!player->free) {
        readySince_ = -1;
    } else if (readySince_ < 0) {
        readySince_ = now;
    }
    if (player->free && now - readySince_ >= kReaction) {
        playMap(*player, now);
    } else if (walking_) {
        stopWalking(now);
    }
}

bool PlayBot::playTitle(double now) {
    if (scene_ != "Title") {
        return false;
    }
    // Play answers once the settings button has come out with the opening.
    SceneObject* play = world_.find("Play");
    if (!world_.find("SetButton") || !play) {
        return true;
    }
    if (readySince_ < 0) {
        readySince_ = now;
    }
    if (now - readySince_ < kReaction) {
        return true;
    }
    if (std::optional<Vec2> p = uiPoint(*play)) {
        tap(*p, now, "Play");
        wait(now, 2.0);
    }
    return true;
}

bool PlayBot::playGetFlower(double now) {
    if (scene_ != "GetFlower") {
        return false;
    }
    // Picked flowers leave the container; the first still in it is the next to pick.
    SceneObject* container = world_.find("Flower");
    for (std::size_t c = 3; container && c < container->childCount(); ++c) {
        SceneObject* flower = container->child(c);
        if (!flower->activeInHierarchy()) {
            continue;
        }
        if (std::optional<Vec2> p = uiPoint(*flower)) {
            // A picked lily flies off for 1.8 s before the next can be picked.
            tap(*p, now, "lily " + flower->name());
            wait(now, 1.8 + kReaction);
            break;
        }
    }
    return true;
}

bool PlayBot::playMakeFlower(double now) {
    if (scene_ != "MakeFlower") {
        return false;
    }
    SceneObject* camera = world_.find("Main Camera");
    auto* game = camera ? camera->getComponent<MakeFlower>() : nullptr;
    if (game && game->NoteP && game->NoteP->childCount() > 0) {
        const float degrees = game->NoteP->child(0)->eulerAngles().z;
        swipe(screen() * 0.5f, swipeFor(degrees), now);
        // The next note takes swipes 0.2 s after a right one.
        wait(now, 0.2 + kReaction / 2);
    }
    return true;
}

bool PlayBot::playConversation(Player& player, double now) {
    if (player.talk_way <= 0 && player.instruct_way <= 0) {
        choiceSeen_ = -1;
        return false;
    }
    if (walking_) {
        stopWalking(now);
    }
    std::vector<SceneObject*> options;
    if (SceneObject* buttons = player.Talk ? player.Talk->child(3) : nullptr) {
        for (std::size_t c = 0; c < buttons->childCount(); ++c) {
            if (buttons->child(c)->activeInHierarchy()) {
                options.push_back(buttons->child(c));
            }
        }
    }
    if (player.talk_way > 0 && !options.empty()) {
        if (choiceSeen_ < 0) {
            choiceSeen_ = now;
        }
        if (now - choiceSeen_ < kChoiceDelay) {
            return true;
        }
        SceneObject* pick = options.front();
        std::string label;
        for (SceneObject* option : options) {
            SceneObject* text = option->child(0);
            auto* t = text ? text->getComponent<platform::UiText>() : nullptr;
            const std::string shown = t ? t->text : "";
            for (const std::string& answer : plan_.answers) {
                if (shown.find(answer) != std::string::npos) {
                    pick = option;
                    label = shown;
                }
            }
        }
        if (std::optional<Vec2> p = uiPoint(*pick)) {
            tap(*p, now, "option " + pick->name() + " " + label);
            choiceSeen_ = -1;
            wait(now, 1.2);
        }
        return true;
    }
    // Taps while a line is still being typed are ignored by the game; tapping on is harmless.
    if (std::optional<Vec2> p = neutralPoint()) {
        tap(*p, now, "");
        wait(now, 0.25);
    }
    return true;
}

void PlayBot::playMap(Player& player, double now) {
    const Visit& visit = plan_.visits[visit_];
    if (!awaiting_.empty()) {
        if (now < awaitUntil_) {
            return;
        }
        diary_.push_back("  " + awaiting_ + " did not answer");
        awaiting_.clear();
        if (++attempts_ >= 4) {
            attempts_ = 0;
            ++nextTap_;
        }
    }
    while (nextTap_ < visit.taps.size() && !world_.find(visit.taps[nextTap_])) {
        diary_.push_back("  " + visit.taps[nextTap_] + " is not here");
        ++nextTap_;
    }
    if (nextTap_ < visit.taps.size()) {
        SceneObject& target = *world_.find(visit.taps[nextTap_]);
        if (std::optional<Vec2> p = worldPoint(target)) {
            if (walking_) {
                stopWalking(now);
                wait(now, kSettle);
                return;
            }
            tap(*p, now, target.name());
            awaiting_ = target.name();
            awaitUntil_ = now + 1.0;
            return;
        }
        const platform::Vec3 at = target.position();
        walkToward({at.x, at.y}, now);
        keepWalking(player, now);
        return;
    }
    if (visit.exit.empty()) {
        if (walking_) {
            stopWalking(now);
        }
        return;
    }
    SceneObject* exit = world_.find(visit.exit);
    auto* box = exit ? exit->getComponent<platform::Collider>() : nullptr;
    if (!box) {
        return;
    }
    const platform::PlacedShape shape = box->placed();
    walkToward(shape.origin + shape.center, now);
    keepWalking(player, now);
}

void PlayBot::walkToward(Vec2 target, double now) {
    walkTarget_ = target;
    if (!walking_) {
        walking_ = true;
        walkSince_ = now;
        walkFrom_ = {std::nanf(""), 0, 0};
        stickDown_ = {screen().x * 0.86f, screen().y * 0.2f};
        queue_.push_back({now, {InputEvent::Kind::PointerDown, stickDown_}});
    }
}

void PlayBot::keepWalking(Player& player, double now) {
    if (!walking_ || !walkTarget_) {
        return;
    }
    const platform::Vec3 at = player.object().position();
    // Exits meet the boy's feet (his collider), not his picture's centre.
    Vec2 feet{at.x, at.y};
    if (auto* collider = player.object().getComponent<platform::Collider>()) {
        const platform::PlacedShape shape = collider->placed();
        feet = shape.origin + shape.center;
    }
    // A press the game did not take (it came while the boy was still busy) moves nothing:
    // lift the finger and press again.
    if (now - walkSince_ > 0.5) {
        if (at.x == walkFrom_.x && at.y == walkFrom_.y) {
            stopWalking(now);
            wait(now, 0.2);
            return;
        }
        walkSince_ = now;
        walkFrom_ = at;
    }
    const int code = directionToward(*walkTarget_ - feet);
    queue_.push_back(
        {now + kFrame, {InputEvent::Kind::PointerMove, stickDown_ + stickOffset(code)}});
}

void PlayBot::stopWalking(double now) {
    walking_ = false;
    walkTarget_.reset();
    queue_.push_back({now, {InputEvent::Kind::PointerUp, stickDown_}});
}

void PlayBot::tap(Vec2 at, double now, const std::string& what) {
    queue_.push_back({now, {InputEvent::Kind::PointerDown, at}});
    queue_.push_back({now + kFrame, {InputEvent::Kind::PointerUp, at}});
    if (!what.empty()) {
        diary_.push_back("  tap " + what);
    }
}

void PlayBot::swipe(Vec2 from, Vec2 delta, double now) {
    queue_.push_back({now, {InputEvent::Kind::PointerDown, from}});
    queue_.push_back({now + kFrame, {InputEvent::Kind::PointerMove, from + delta}});
    queue_.push_back({now + 2 * kFrame, {InputEvent::Kind::PointerUp, from + delta}});
}

Vec2 PlayBot::screen() const {
    return world_.screenSize();
}

std::optional<Vec2> PlayBot::uiPoint(SceneObject& target) const {
    const platform::FloatRect r = platform::localRect(target);
    const platform::Affine toScreen = target.localToWorld();
    for (float fy : {0.5f, 0.35f, 0.65f, 0.2f, 0.8f}) {
        for (float fx : {0.5f, 0.35f, 0.65f, 0.2f, 0.8f}) {
            const platform::Vec3 s = toScreen.apply({r.x + fx * r.w, r.y + fy * r.h, 0});
            const Vec2 p{s.x, s.y};
            if (p.x < 0 || p.y < 0 || p.x > screen().x || p.y > screen().y) {
                continue;
            }
            platform::UiGraphic* hit = platform::uiTapTargetAt(world_, p, textures_);
            if (hit && isUnder(&hit->object(), target)) {
                return p;
            }
        }
    }
    return std::nullopt;
}

std::optional<Vec2> PlayBot::worldPoint(SceneObject& target) const {
    auto* collider = target.getComponent<platform::Collider>();
    const auto* physics = world_.service<platform::PhysicsWorld>();
    const platform::Camera* camera = platform::mainCamera(world_);
    if (!collider || !collider->activeAndEnabled() || !physics || !camera) {
        return std::nullopt;
    }
    const platform::PlacedShape shape = collider->placed();
    const Vec2 centre = shape.origin + shape.center;
    const Vec2 reach = shape.kind == platform::PlacedShape::Kind::box
                           ? shape.halfSize
                           : Vec2{shape.radius, shape.radius} * 0.7f;
    const float margin = 40;
    for (float fy : {0.0f, 0.4f, -0.4f, 0.8f, -0.8f}) {
        for (float fx : {0.0f, 0.4f, -0.4f, 0.8f, -0.8f}) {
            const Vec2 p = centre + Vec2{reach.x * fx, reach.y * fy};
            const std::vector<platform::Collider*> hits = physics->collidersAt(p);
            if (hits.empty() || &hits.front()->object() != &target) {
                continue;
            }
            const Vec2 s = camera->worldToScreen(p, screen());
            const bool onScreen = s.x > margin && s.y > margin && s.x < screen().x - margin &&
                                  s.y < screen().y - margin;
            const bool onStick = s.x > 0.72f * screen().x && s.y < 0.45f * screen().y;
            if (onScreen && !onStick && !uiTargetAt(s)) {
                return s;
            }
        }
    }
    return std::nullopt;
}

bool PlayBot::uiTargetAt(Vec2 s) const {
    platform::UiGraphic* hit = platform::uiTapTargetAt(world_, s, textures_);
    for (SceneObject* o = hit ? &hit->object() : nullptr; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (dynamic_cast<platform::PointerTarget*>(c.get()) && c->activeAndEnabled()) {
                return true;
            }
        }
    }
    return false;
}

std::optional<Vec2> PlayBot::neutralPoint() const {
    for (Vec2 f : {Vec2{0.5f, 0.55f}, Vec2{0.3f, 0.6f}, Vec2{0.5f, 0.85f}, Vec2{0.15f, 0.9f}}) {
        const Vec2 p{f.x * screen().x, f.y * screen().y};
        if (!uiTargetAt(p)) {
            return p;
        }
    }
    return std::nullopt;
}

bool chapterOneDone(platform::World& world) {
    if (world.activeSceneName() != "Street2" || world.store().getInt(keys::kStoryWay) != 4 ||
        world.store().getInt(keys::talk("Mom", "Street2", 4)) != 1) {
        return false;
    }
    const Player* player = findPlayer(world);
    return player && player->free;
}

PlayPlan chapterOnePlan() {
    PlayPlan plan;
    plan.visits = {
        {"Title", {}, ""},
        {"Story1", {}, ""},
        {"Story2", {}, ""},
        {"Mpark1", {"DOG1"}, "Mpark2"},
        {"Mpark2", {"DOG2"}, "Mpark3"},
        {"Mpark3", {}, "Mpark5"},
        {"Mpark5", {"DOG3"}, "Mpark3"},
        {"Mpark3", {}, "Mpark6"},
        {"Mpark6", {"GMA2", "Censer"}, "Mpark4"},
        {"Mpark4", {"GMA2"}, "School"},
        {"School", {"FatBoy", "Teacher", "DOG4"}, "Street2"},
        {"Street2", {"DOG5", "Old", "Mom"}, ""},
    };
    for (int round = 0; round < 3; ++round) {
        plan.visits.push_back({"GetFlower", {}, ""});
        plan.visits.push_back({"MakeFlower", {}, ""});
    }
    plan.visits.push_back({"Street2", {}, ""});
    // A-Pang onto the lily pads, the teacher's right answer, no to the sour candy, and the
    // lilies at once.
    plan.answers = {"你踩荷葉過去拿啊", "待在屋裡", "不要，謝謝", "現在就去摘"};
    return plan;
}

}  // namespace zhuxi::test
