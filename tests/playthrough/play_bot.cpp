#include "playthrough/play_bot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dialogue/instruct.h"
#include "dialogue/npc.h"
#include "dialogue/player.h"
#include "minigames/bamboo.h"
#include "minigames/barrage.h"
#include "minigames/game_player.h"
#include "minigames/make_flower.h"
#include "minigames/thunder.h"
#include "platform/core/world.h"
#include "platform/input/input_state.h"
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
// How long the boy may stand free with nothing left to do before the bot asks again.
constexpr double kStall = 6;
// How long the bot walks about for a speaker it cannot tap before it leaves it.
constexpr float kGiveUp = 25;

Player* findPlayer(platform::World& world) {
    SceneObject* o = world.find("Player");
    return o ? o->getComponent<Player>() : nullptr;
}

template <class T>
T* findComponent(SceneObject& o) {
    if (!o.activeInHierarchy()) {
        return nullptr;
    }
    if (T* t = o.getComponent<T>()) {
        return t;
    }
    for (std::size_t c = 0; c < o.childCount(); ++c) {
        if (T* t = findComponent<T>(*o.child(c))) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
T* findComponent(const platform::World& world) {
    for (const auto& root : world.roots()) {
        if (T* t = findComponent<T>(*root)) {
            return t;
        }
    }
    return nullptr;
}

template <class T, class F>
void forEachComponent(SceneObject& o, F&& f) {
    if (!o.activeInHierarchy()) {
        return;
    }
    if (T* t = o.getComponent<T>()) {
        f(*t);
    }
    for (std::size_t c = 0; c < o.childCount(); ++c) {
        forEachComponent<T>(*o.child(c), f);
    }
}

template <class F>
void forEachObject(SceneObject& o, F&& f) {
    if (!o.activeInHierarchy()) {
        return;
    }
    f(o);
    for (std::size_t c = 0; c < o.childCount(); ++c) {
        forEachObject(*o.child(c), f);
    }
}

/// The horizontal extent of a collider as placed: centre x and half width.
std::pair<float, float> spanOf(const platform::Collider& collider) {
    const platform::PlacedShape shape = collider.placed();
    const float half =
        shape.kind == platform::PlacedShape::Kind::box ? shape.halfSize.x : shape.radius;
    return {shape.origin.x + shape.center.x, half};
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

void PlayBot::resumeAt(std::size_t visit) {
    resumeVisit_ = visit;
    visit_ = visit;
    scene_.clear();
}

void PlayBot::poll(double time, std::vector<InputEvent>& out) {
    if (world_.activeSceneName() != scene_) {
        enterScene(time);
    }
    // Dodging never waits: the avatar follows the pointer every frame of the battle.
    if (scene_ == "Boss") {
        if (Player* player = findPlayer(world_)) {
            dodge(*player, time);
        }
    }
    if (queue_.empty() && time + 1e-9 >= busyUntil_) {
        decide(time);
    }
    while (!queue_.empty() && queue_.front().time <= time + 1e-9) {
        // Through a window events reach the game frames after they were sent, several in one
        // frame at times, and the game reads the pointer once a frame: a swipe's drag and
        // release arriving together would be judged without its drag. Each pointer event
        // waits until the game shows the one before (or half a second, should it never).
        if (sent_ && !gameShows(*sent_) && time - sentAt_ < 0.5) {
            break;
        }
        const InputEvent& e = queue_.front().event;
        const bool pointer = e.kind == InputEvent::Kind::PointerDown ||
                             e.kind == InputEvent::Kind::PointerMove ||
                             e.kind == InputEvent::Kind::PointerUp;
        if (pointer) {
            sent_ = e;
            sentAt_ = time;
        }
        out.push_back(e);
        queue_.pop_front();
        if (pointer) {
            break;
        }
    }
}

bool PlayBot::gameShows(const InputEvent& e) const {
    const platform::InputState& in = world_.input();
    const Vec2 d = in.pointerPosition() - e.position;
    // Window pixels are whole.
    const bool there = std::abs(d.x) <= 1 && std::abs(d.y) <= 1;
    switch (e.kind) {
        case InputEvent::Kind::PointerDown:
            return there && in.pointerHeld();
        case InputEvent::Kind::PointerUp:
            return there && !in.pointerHeld();
        default:
            return there;
    }
}

void PlayBot::enterScene(double now) {
    const bool first = scene_.empty();
    scene_ = world_.activeSceneName();
    if (walking_) {
        stopWalking(now);
    }
    std::size_t found = plan_.visits.size();
    const bool back = !trail_.empty() && scene_ == trail_.back();
    const bool deeper = !trail_.empty() && !back && scene_ == exit_;
    if (back) {
        trail_.pop_back();
        found = visit_;
    } else if (deeper) {
        found = visit_;
    } else if (resumeVisit_ && scene_ == "Title") {
        found = visit_;
    } else {
        // Back from a restart, the game is in the last map scene it started, at or before the
        // stay; otherwise the story moves forward, or sends the boy back (a lost battle).
        const std::size_t from = resumeVisit_ ? *resumeVisit_ : first ? 0 : visit_ + 1;
        found = stayFor(from, resumeVisit_ ? *resumeVisit_ + 1 : std::min(visit_ + 1, from));
        trail_.clear();
        resumeVisit_.reset();
    }
    diary_.push_back("scene " + scene_ +
                     (found == plan_.visits.size() ? " (not in the plan)" : ""));
    visit_ = found;
    tapsReady_ = false;
    askedTap_ = static_cast<std::size_t>(-1);
    seekingTap_ = static_cast<std::size_t>(-1);
    if (scene_ == "Boss") {
        ++battles_;
        dodging_ = chooser_ ? chooser_->dodging(battles_) : Dodging::clean;
        hitPointsSeen_ = -1;
        hitTaken_ = false;
    }
    nextTap_ = 0;
    awaiting_.clear();
    attempts_ = 0;
    choiceSeen_ = -1;
    readySince_ = -1;
    inExitSince_ = -1;
    retreatUntil_ = -1;
    notesAtSwipe_ = 0;
    swipedAt_ = -1;
    bouquetTold_ = false;
    // Speakers that start by themselves do so about a second after the scene opens.
    wait(now, 2.0);
}

void PlayBot::decide(double now) {
    if (visit_ >= plan_.visits.size()) {
        return;
    }
    if (playTitle(now) || playGetFlower(now) || playMakeFlower(now) || playBamboo(now)) {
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
    if (!game || !game->NoteP) {
        return true;
    }
    if (!bouquetTold_ && game->End) {
        for (std::size_t banner = 0; banner < game->End->childCount(); ++banner) {
            if (game->End->child(banner)->activeSelf()) {
                diary_.push_back(banner == 0 ? "  bouquet made" : "  bouquet failed");
                bouquetTold_ = true;
            }
        }
    }
    const std::size_t notes = game->NoteP->childCount();
    if (notes == 0) {
        return true;
    }
    // Through a window a swipe reaches the game some frames later: the next note is swiped once
    // the last one has gone (and the game's 0.2 s lock after it has passed), or when a swipe
    // seems lost (or wrong: the note stays).
    if (swipedAt_ >= 0 && notes == notesAtSwipe_ && now - swipedAt_ < 1.0) {
        return true;
    }
    if (swipedAt_ >= 0 && notes != notesAtSwipe_) {
        swipedAt_ = -1;
        wait(now, 0.25);
        return true;
    }
    const float degrees = game->NoteP->child(0)->eulerAngles().z;
    swipe(screen() * 0.5f, swipeFor(degrees), now);
    notesAtSwipe_ = notes;
    swipedAt_ = now;
    return true;
}

bool PlayBot::playBamboo(double now) {
    if (scene_ != "Bamboo") {
        return false;
    }
    // The lantern sweeps 25 units a physics step and the tap is judged a frame later: aim at the
    // middle of the band (-120 to 110) so that it is still inside when judged.
    auto* game = findComponent<Bamboo>(world_);
    if (game && game->Ball && game->starttime > kReaction) {
        const float x = game->Ball->localPosition().x;
        if (x > -40 && x < 30) {
            tap(screen() * 0.5f, now, "bamboo at " + std::to_string(static_cast<int>(x)));
            wait(now, 0.6);
        }
    }
    return true;
}

void PlayBot::dodge(Player& player, double now) {
    auto* avatar = player.object().getComponent<GamePlayer>();
    auto* body = player.object().getComponent<platform::Collider>();
    if (!avatar || !body) {
        return;
    }
    const auto [at, halfWidth] = spanOf(*body);
    const float row = body->placed().origin.y;
    if (hitPointsSeen_ < 0) {
        hitPointsSeen_ = avatar->hp;
    } else if (avatar->hp < hitPointsSeen_) {
        hitTaken_ = true;
    }
    const bool seek = dodging_ == Dodging::none || (dodging_ == Dodging::sloppy && !hitTaken_);
    const std::optional<float> hazard = seek ? nearestHazard(at, row) : std::nullopt;
    const float best = hazard ? *hazard : safestPlace(at, halfWidth, row);
    const Vec2 pointer{GamePlayer::pointerXFor(best, screen()), screen().y * 0.3f};
    if (pointer.x != lastPointer_.x || pointer.y != lastPointer_.y) {
        push({now, {InputEvent::Kind::PointerMove, pointer}});
    }
}

std::optional<float> PlayBot::nearestHazard(float at, float row) const {
    std::optional<float> nearest;
    for (const auto& root : world_.roots()) {
        forEachComponent<Barrage>(*root, [&](Barrage& b) {
            auto* c = b.object().getComponent<platform::Collider>();
            const float above = c ? c->placed().origin.y - row : 1e9f;
            if (c && above > -0.5f && above < 4 &&
                (!nearest || std::abs(spanOf(*c).first - at) < std::abs(*nearest - at))) {
                nearest = spanOf(*c).first;
            }
        });
    }
    return nearest;
}

float PlayBot::safestPlace(float at, float halfWidth, float row) const {
    // Where on the bank nothing falls on the boy within the next second: every falling thing
    // and every bolt (from its warning on) counts, the nearest safe place wins.
    float best = at, bestDanger = 1e9f;
    for (int i = 0; i <= 60; ++i) {
        const float x = -GamePlayer::kReach + 2 * GamePlayer::kReach * static_cast<float>(i) / 60;
        float danger = 0.05f * std::abs(x - at);
        for (const auto& root : world_.roots()) {
            forEachComponent<Barrage>(*root, [&](Barrage& b) {
                auto* c = b.object().getComponent<platform::Collider>();
                if (!c) {
                    return;
                }
                const auto [bx, r] = spanOf(*c);
                // Things fall along their own turned down axis, so they drift sideways.
                const platform::Affine a = b.object().localToWorld();
                const Vec2 down{-a.m[0][1], -a.m[1][1]};
                const float above = c->placed().origin.y - row;
                // The avatar jumps to the pointer at once, so only what is about to land
                // matters; farther ones would only crowd out the safe places.
                if (above < -1 || above > 2.5f || down.y >= -1e-3f) {
                    return;
                }
                const float landing = bx + down.x / -down.y * std::max(above, 0.0f);
                const float reach = r + halfWidth + 0.35f;
                if (std::abs(x - landing) < reach || std::abs(x - bx) < reach) {
                    danger += 100 - above * 10;
                }
            });
            forEachComponent<Thunder>(*root, [&](Thunder& t) {
                if (auto* c = t.object().getComponent<platform::Collider>()) {
                    const auto [tx, w] = spanOf(*c);
                    if (std::abs(x - tx) < w + halfWidth + 0.4f) {
                        danger += 40;
                    }
                }
            });
        }
        if (danger < bestDanger) {
            bestDanger = danger;
            best = x;
        }
    }
    return best;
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
        // The visit's own answers first, then the plan's; the first option when none fits.
        std::vector<std::string> answers = plan_.visits[visit_].answers;
        answers.insert(answers.end(), plan_.answers.begin(), plan_.answers.end());
        std::vector<std::string> labels;
        for (SceneObject* option : options) {
            auto* t =
                option->child(0) ? option->child(0)->getComponent<platform::UiText>() : nullptr;
            labels.push_back(t ? t->text : "");
        }
        std::optional<std::size_t> suggested;
        for (const std::string& answer : answers) {
            for (std::size_t o = 0; o < labels.size() && !suggested; ++o) {
                if (labels[o].find(answer) != std::string::npos) {
                    suggested = o;
                }
            }
        }
        std::size_t picked = suggested.value_or(0);
        if (chooser_) {
            picked = std::min(chooser_->choose(labels, picked), options.size() - 1);
        }
        SceneObject* pick = options[picked];
        const std::string& label = labels[picked];
        if (std::optional<Vec2> p = uiPoint(*pick)) {
            tap(*p, now, "option " + pick->name() + " " + label);
            choiceSeen_ = -1;
            wait(now, 1.2);
        }
        return true;
    }
    // Taps while a line is still being typed are ignored by the game; tapping on is harmless.
    // In the battle the avatar follows the pointer, so the tap stays where the pointer is.
    if (scene_ == "Boss") {
        tap(lastPointer_, now, "");
        wait(now, 0.25);
    } else if (std::optional<Vec2> p = neutralPoint()) {
        tap(*p, now, "");
        wait(now, 0.25);
    }
    return true;
}

std::size_t PlayBot::stayFor(std::size_t forwardFrom, std::size_t backwardFrom) const {
    const int step = world_.store().getInt(keys::kStoryWay);
    const auto fits = [&](const Visit& v) {
        return v.scene == scene_ && (v.step < 0 || v.step == step);
    };
    for (std::size_t v = forwardFrom; v < plan_.visits.size(); ++v) {
        if (fits(plan_.visits[v])) {
            return v;
        }
    }
    for (std::size_t v = std::min(backwardFrom, plan_.visits.size()); v-- > 0;) {
        if (fits(plan_.visits[v])) {
            return v;
        }
    }
    return plan_.visits.size();
}

SceneObject* PlayBot::speaker(const std::string& nameOrPath) const {
    // By name, the speaker and not the picture of the same name in the talk box.
    SceneObject* found = nullptr;
    for (const auto& root : world_.roots()) {
        forEachObject(*root, [&](SceneObject& o) {
            const bool named = o.name() == nameOrPath || o.path() == nameOrPath;
            if (!found && named && (o.getComponent<NPC>() || o.getComponent<Instruct>())) {
                found = &o;
            }
        });
    }
    return found;
}

bool PlayBot::optionalTap(const std::string& name) const {
    return std::any_of(plan_.optional.begin(), plan_.optional.end(),
                       [&](const std::string& o) { return name.compare(0, o.size(), o) == 0; });
}

std::vector<std::string> PlayBot::everyone(const std::vector<std::string>& except) const {
    std::vector<std::string> others;
    for (const auto& root : world_.roots()) {
        forEachObject(*root, [&](SceneObject& o) {
            auto* collider = o.getComponent<platform::Collider>();
            const bool speaks = o.getComponent<NPC>() || o.getComponent<Instruct>();
            const bool left = std::find(except.begin(), except.end(), o.name()) != except.end();
            if (speaks && collider && collider->activeAndEnabled() && o.tag() != "LoadScene" &&
                !left && !optionalTap(o.name())) {
                others.push_back(o.path());
            }
        });
    }
    // Characters twice: the second time for their repeat lines.
    std::vector<std::string> taps = others;
    for (const std::string& other : others) {
        if (speaker(other)->getComponent<NPC>()) {
            taps.push_back(other);
        }
    }
    return taps;
}

void PlayBot::prepareTaps() {
    tapsReady_ = true;
    const Visit& visit = plan_.visits[visit_];
    taps_ = visit.taps;
    exit_ = visit.exit;
    inOuts_ = 0;
    const bool walkable = scene_.find("Story") == std::string::npos && scene_ != "Street4" &&
                          scene_ != "Night4" && scene_ != "Boss";
    if (!chooser_ || (!walkable && trail_.empty())) {
        return;
    }
    // Off the way, the way back is the planned one; a scene without an exit back is left by
    // what its speakers do (a way-back sign).
    const std::string planned = trail_.empty()               ? visit.exit
                                : world_.find(trail_.back()) ? trail_.back()
                                                             : "";
    std::vector<std::string> exits;
    for (const auto& root : world_.roots()) {
        forEachObject(*root, [&](SceneObject& o) {
            auto* box = o.getComponent<platform::Collider>();
            const bool known = std::find(exits.begin(), exits.end(), o.name()) != exits.end() ||
                               std::find(trail_.begin(), trail_.end(), o.name()) != trail_.end();
            if (walkable && o.tag() == "LoadScene" && box && box->activeAndEnabled() &&
                o.name() != planned && o.name() != scene_ && !known) {
                exits.push_back(o.name());
            }
        });
    }
    exit_ = exits.empty() ? planned : chooser_->exitTo(scene_, planned, exits);
    if (!trail_.empty()) {
        taps_ = everyone({});
    }
    if (exit_ != planned) {
        // Off the way, to come back the same way; the stay is played again on return.
        diary_.push_back("  off the way, to " + exit_);
        trail_.push_back(scene_);
        taps_.clear();
        return;
    }
    if (!trail_.empty()) {
        return;
    }
    if (!chooser_->talkToEveryone(scene_)) {
        return;
    }
    // Everyone off the plan twice, then the plan's taps, then the plan's speakers again.
    taps_ = everyone(visit.taps);
    taps_.insert(taps_.end(), visit.taps.begin(), visit.taps.end());
    for (const std::string& tap : visit.taps) {
        if (SceneObject* o = speaker(tap); o && o->getComponent<NPC>()) {
            taps_.push_back(tap);
        }
    }
}

void PlayBot::playMap(Player& player, double now) {
    const Visit& visit = plan_.visits[visit_];
    if (!tapsReady_) {
        prepareTaps();
    }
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
    for (;;) {
        if (nextTap_ < taps_.size() && !speaker(taps_[nextTap_])) {
            diary_.push_back("  " + taps_[nextTap_] + " is not here");
            ++nextTap_;
            continue;
        }
        if (nextTap_ < taps_.size() && chooser_ && optionalTap(taps_[nextTap_])) {
            if (askedTap_ != nextTap_) {
                askedTap_ = nextTap_;
                tapIt_ = chooser_->takeOptional(scene_, taps_[nextTap_]);
            }
            if (!tapIt_) {
                diary_.push_back("  " + taps_[nextTap_] + " left alone");
                ++nextTap_;
                continue;
            }
        }
        break;
    }
    if (nextTap_ < taps_.size()) {
        SceneObject& target = *speaker(taps_[nextTap_]);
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
        if (seekingTap_ != nextTap_) {
            seekingTap_ = nextTap_;
            seekingSince_ = now;
        }
        const platform::Vec3 at = target.position();
        const float seeking = static_cast<float>(now - seekingSince_);
        if (seeking > kGiveUp) {
            diary_.push_back("  " + target.name() + " cannot be reached");
            ++nextTap_;
            return;
        }
        // The boy or the stick can hide the speaker: now and then walk off to the side of the
        // screen it is not on, which brings the camera along.
        const bool aside = std::fmod(seeking, 6.0f) > 3.0f;
        const platform::Camera* camera = platform::mainCamera(world_);
        const bool rightHalf =
            camera && camera->worldToScreen({at.x, at.y}, screen()).x > screen().x / 2;
        walkToward({at.x + (aside ? (rightHalf ? -6.0f : 6.0f) : 0), at.y}, now);
        keepWalking(player, now);
        return;
    }
    if (exit_.empty()) {
        if (walking_) {
            stopWalking(now);
        }
        // An answer put the story off: ask again, as a player would.
        if (now - readySince_ > kStall) {
            taps_ = visit.again.empty() ? visit.taps : visit.again;
            nextTap_ = 0;
            seekingTap_ = static_cast<std::size_t>(-1);
            readySince_ = now;
            diary_.push_back("  nothing happens; again");
        }
        return;
    }
    walkToExit(player, now);
}

void PlayBot::walkToExit(Player& player, double now) {
    SceneObject* exit = world_.find(exit_);
    auto* box = exit ? exit->getComponent<platform::Collider>() : nullptr;
    if (!box) {
        return;
    }
    const platform::PlacedShape shape = box->placed();
    const Vec2 centre = shape.origin + shape.center;
    if (now < retreatUntil_) {
        // Back towards the middle of the scene, out of the exit.
        walkToward(
            {centre.x > player.object().position().x ? centre.x - 4 : centre.x + 4, centre.y}, now);
        keepWalking(player, now);
        return;
    }
    const platform::Vec3 at = player.object().position();
    auto* feet = player.object().getComponent<platform::Collider>();
    const platform::PlacedShape mine = feet ? feet->placed() : platform::PlacedShape{};
    const bool inside = box->overlapsPoint(feet ? mine.origin + mine.center : Vec2{at.x, at.y});
    if (!inside) {
        inExitSince_ = -1;
    } else if (inExitSince_ < 0) {
        inExitSince_ = now;
    } else if (now - inExitSince_ > 1.5) {
        diary_.push_back("  out of " + exit->name() + " and in again");
        inExitSince_ = -1;
        retreatUntil_ = now + 1.0;
        if (++inOuts_ >= 3 && !trail_.empty() && trail_.back() == scene_) {
            diary_.push_back("  " + exit_ + " does not lead away; back to the plan");
            trail_.pop_back();
            tapsReady_ = false;
            nextTap_ = 0;
        }
    }
    walkToward(centre, now);
    keepWalking(player, now);
}

void PlayBot::walkToward(Vec2 target, double now) {
    walkTarget_ = target;
    if (!walking_) {
        walking_ = true;
        walkSince_ = now;
        walkFrom_ = {std::nanf(""), 0, 0};
        stickDown_ = {screen().x * 0.86f, screen().y * 0.2f};
        push({now, {InputEvent::Kind::PointerDown, stickDown_}});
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
    push({now, {InputEvent::Kind::PointerUp, stickDown_}});
}

void PlayBot::push(Timed timed) {
    lastPointer_ = timed.event.position;
    queue_.push_back(timed);
}

void PlayBot::tap(Vec2 at, double now, const std::string& what) {
    push({now, {InputEvent::Kind::PointerDown, at}});
    push({now + kFrame, {InputEvent::Kind::PointerUp, at}});
    if (!what.empty()) {
        diary_.push_back("  tap " + what);
    }
}

void PlayBot::swipe(Vec2 from, Vec2 delta, double now) {
    push({now, {InputEvent::Kind::PointerDown, from}});
    push({now + kFrame, {InputEvent::Kind::PointerMove, from + delta}});
    push({now + 2 * kFrame, {InputEvent::Kind::PointerUp, from + delta}});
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

bool gameFinished(platform::World& world) {
    return world.activeSceneName() == "Title" && world.store().getInt(keys::achievement(6)) == 1;
}

namespace {

/// Chapter one up to the last bouquet; both plans go on from there.
std::vector<Visit> chapterOneVisits() {
    std::vector<Visit> visits = {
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
        visits.push_back({"GetFlower", {}, ""});
        visits.push_back({"MakeFlower", {}, ""});
    }
    return visits;
}

// A-Pang onto the lily pads, the teacher's right answer, no to the sour candy, and the lilies
// at once.
const std::vector<std::string> kChapterOneAnswers = {"你踩荷葉過去拿啊", "待在屋裡", "不要，謝謝",
                                                     "現在就去摘"};

// The puppies, the incense burner and Grandma's door.
const std::vector<std::string> kOptionalFinds = {"DOG", "Censer", "GMA2Door"};

}  // namespace

PlayPlan chapterOnePlan() {
    PlayPlan plan;
    plan.visits = chapterOneVisits();
    plan.visits.push_back({"Street2", {}, "", {}, {}, 4});
    plan.answers = kChapterOneAnswers;
    plan.optional = kOptionalFinds;
    return plan;
}

PlayPlan wholeGamePlan() {
    PlayPlan plan;
    plan.visits = chapterOneVisits();
    const std::vector<Visit> rest = {
        // Step 4: Mom admires the bouquet; the lane's exit calls after him first (step 5).
        {"Street2", {}, "Street3", {}, {}, 4},
        {"Street3", {"Uncle3", "OldSister"}, "Street4"},
        {"Street4", {"DOG6", "Back"}, ""},
        {"Street3", {}, "Night1"},
        {"Night1", {}, "Night2"},
        {"Night2", {"Leader", "Girl2"}, "Night3"},
        {"Night3", {"DOG7", "Mom", "Uncle"}, ""},
        {"Bamboo", {}, ""},
        // Step 10: the storm evening, home the long way round by Grandma's house.
        {"Night3", {}, "Night2", {}, {}, 10},
        {"Night2", {"Girl2"}, "Night1"},
        {"Night1", {}, "Street3"},
        {"Street3", {"Uncle3"}, "Street2"},
        {"Street2", {"Old"}, "School", {"等一下，我想先去看看阿桂嬤"}, {}, 10},
        {"School", {"FatBoy", "Teacher"}, "Mpark4"},
        {"Mpark4", {"GMA2Door"}, "School"},
        {"School", {}, "Street2"},
        {"Street2", {}, "", {"好，進屋"}, {"Mom"}, 10},
        // Step 11: the typhoon night and the dream.
        {"Story4", {}, ""},
        {"Story5", {}, ""},
        // Back from a restart during the typhoon night: home, dreaming, the long way round.
        {"Street2", {}, "Street3", {}, {}, 11},
        {"Street3", {}, "Night1", {}, {}, 11},
        {"Night1", {}, "Night2", {}, {}, 11},
        {"Night2", {}, "Night4"},
        {"Night4", {}, "", {"面對風颱精"}, {"Back"}},
        {"Boss", {}, ""},
        // Step 15: the morning, the epilogue, and the title again.
        {"Story7", {}, ""},
        {"StoryEnd", {}, ""},
        {"Title", {}, ""},
    };
    plan.visits.insert(plan.visits.end(), rest.begin(), rest.end());
    plan.answers = kChapterOneAnswers;
    plan.optional = kOptionalFinds;
    return plan;
}

}  // namespace zhuxi::test
