/*
 * Runs the boss battle in a simulated world and checks its phases, hits, hazards, storm and
 * endings. Most tests load it with enterBattle, then move the director on with NextGameWay, or
 * assign GameWay first to skip ahead, and step time. GameWay ties everything together: 1 and 3 are
 * the waves, 2 and 4 the pauses after them, 5 the end. Results are read from the store, the scene
 * objects and the sounds heard. The store and the music and effect players outlast a reload, so
 * looped cases reset what they depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "animation/floater.h"
#include "dialogue/dialogue_fixture.h"
#include "minigames/boss_scene.h"
#include "minigames/game_barrage.h"
#include "minigames/game_player.h"
#include "minigames/thunder.h"
#include "platform/core/component_registry.h"
#include "platform/physics/collider.h"
#include "platform/render/camera_effects.h"
#include "platform/render/particle_system.h"
#include "platform/render/sprite_renderer.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

/// Counts its object's activations: the hit flash restarts by being switched off and on.
class EnableProbe : public platform::Component {
public:
    void onEnable() override { ++enables; }
    int enables = 0;
};

// Content files are read once per run, so variants are made on the loaded scene, before its
// first frame where it matters.
class BossTest : public DialogueTest {
protected:
    BossTest() {
        // The scene written below names this type in the hit flash, so it is registered under the
        // same name before any test loads that scene.
        registry.add<EnableProbe>("EnableProbe");
        writeClip("Music/BGM/Title", 1);
        writeClip("Music/BGM/Rain", 120);
        writeClip("Music/Se/Rain", 120);
        writeClip("Music/Se/explosion", 30);
        // A death leads to Night2 and the win to Story7, so both must exist for the scene changes
        // to land.
        writeScene("Night2", R"({"objects": [{"name": "Night"}]})");
        writeScene("Story7", R"({"objects": [{"name": "Street"}]})");
        writeScene("Boss", bossSceneJson(R"({"type": "EnableProbe"})"));
    }

    /// Loads the battle and waits the second after which the avatar's runner is free. Out of
    /// reach, the avatar's collider sits far below the hazards' path.
    void enterBattle(bool outOfReach = false) {
        ASSERT_TRUE(world.loadSceneNow("Boss"));
        if (outOfReach) {
            // Done before the first step, so that no frame runs with the collider in reach. The
            // offset is moved rather than the object, because the avatar's position is set from
            // the pointer.
            world.find("Player")->getComponent<platform::BoxCollider>()->offset = {0, -100};
        }
        step(1.0 + kFrame);
        ASSERT_TRUE(player().free);
    }

    GameBarrage& director() { return *world.find("Main Camera")->getComponent<GameBarrage>(); }
    GamePlayer& avatar() { return *world.find("Player")->getComponent<GamePlayer>(); }
    platform::Collider& avatarCollider() {
        return *world.find("Player")->getComponent<platform::Collider>();
    }
    std::size_t icons() { return world.find("Canvas/HP")->childCount(); }
    int flashes() {
        return world.find("Canvas")->find("Hurt")->getComponent<EnableProbe>()->enables;
    }
    platform::ToonEffect& toon() {
        return *world.find("Main Camera")->getComponent<platform::ToonEffect>();
    }
    int explosions() const {
        int n = 0;
        // Volume and pitch are compared exactly, so an explosion played with other settings counts
        // as missing.
        for (const auto& [volume, pitch] : heard("Music/Se/explosion")) {
            n += volume == 0.7f && pitch == 1.5f ? 1 : 0;
        }
        return n;
    }
    // Sends the move and steps one frame so that the avatar can follow. Callers have to count that
    // frame in their own timing.
    void pointAt(float x) {
        input.push({platform::InputEvent::Kind::PointerMove, {x, 100}});
        step(kFrame);
    }
    /// Steps frame by frame until `done` holds, for at most `seconds`; the time taken.
    double stepUntil(const std::function<bool()>& done, double seconds) {
        double t = 0;
        // Half a frame of tolerance keeps rounding in the summed frames from costing a step at the
        // limit. On a timeout the result is therefore above `seconds`, which is why expecting less
        // than the limit is enough to detect one.
        while (!done() && t < seconds + kFrame / 2) {
            step(kFrame);
            t += kFrame;
        }
        return t;
    }
    std::vector<platform::SceneObject*> roots(const std::string& name) {
        std::vector<platform::SceneObject*> out;
        for (const auto& root : world.roots()) {
            // A destroyed object may still be listed among the roots, so it is left out here.
            if (root->name() == name && !root->destroyed()) {
                out.push_back(root.get());
            }
        }
        return out;
    }
    /// A hazard placed by hand, as the spawn chains do.
    platform::SceneObject& spawn(const char* path, platform::Vec3 at) {
        platform::SceneObject* o = world.instantiate(path);
        EXPECT_NE(o, nullptr) << path;
        o->setPosition(at);
        return *o;
    }
};

TEST_F(BossTest, HitPointsComeFromTheBonusesAndTheIconRowIsTrimmedOneAFrame) {
    struct Case {
        int moreHp1, moreHp2, icons, hp;
        std::vector<std::size_t> iconsAfterFrames;
    };
    // A bonus of 1 adds a point to the base of 5, while the 2 in the last case adds nothing. Nine
    // icons for 7 points go 8, 7, 7; four icons for 6 points stay at 4, as none are added.
    const Case cases[] = {
        {0, 0, 7, 5, {6, 5, 5}}, {1, 0, 8, 6, {7, 6, 6}}, {0, 1, 6, 6, {6, 6, 6}},
        {1, 1, 9, 7, {8, 7, 7}}, {1, 0, 4, 6, {4, 4, 4}}, {2, 0, 5, 5, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moreHp1 << "/" << c.moreHp2 << ", " << c.icons);
        store.setInt(keys::kMoreHp1, c.moreHp1);
        store.setInt(keys::kMoreHp2, c.moreHp2);
        ASSERT_TRUE(world.loadSceneNow("Boss"));
        platform::SceneObject& row = *world.find("Canvas/HP");
        // The scene comes with five icons, so the row is brought to the case's count before the
        // first frame starts trimming it.
        for (int i = 5; i < c.icons; ++i) {
            world.createObject("Icon" + std::to_string(i), &row);
        }
        // Detaching lowers childCount at once, which this loop's condition relies on. Cutting from
        // the end keeps the names running from Icon0.
        while (static_cast<int>(row.childCount()) > c.icons) {
            row.child(row.childCount() - 1)->setParent(nullptr);
        }
        EXPECT_EQ(avatar().hp, c.hp);
        for (std::size_t f = 0; f < c.iconsAfterFrames.size(); ++f) {
            step(kFrame);
            EXPECT_EQ(icons(), c.iconsAfterFrames[f]) << "after frame " << f + 1;
        }
        // From 7 icons down to 5, Icon0 and Icon1 have gone and Icon2 comes first.
        EXPECT_EQ(world.find("Canvas/HP")->child(0)->name(),
                  "Icon" + std::to_string(c.icons - c.iconsAfterFrames.back()))
            << "the first icons go";
    }
}

TEST_F(BossTest, TheAvatarFollowsThePointerAcrossTheBottomWithinItsReach) {
    struct Case {
        float width, height, pointer, x;
    };
    // The screen's width maps to 18 units at 16:9 and grows with the aspect ratio. At 2400 by 1080
    // the factor is 1.25, giving 22.5 units, so a pointer 300 pixels right of the centre lands at
    // 2.8125.
    const float wide = 18 * ((2400.0f / 1080) / 1.777777f);
    // The row with width 1921 fixes how the centre is rounded: it is taken as 960, not 960.5, so a
    // pointer at 961 counts as one whole pixel to the right.
    const Case cases[] = {
        {1920, 1080, 960, 0},
        {1920, 1080, 1200, 240.0f / 1920 * 18},
        {1920, 1080, 1920, 6.6f},  // 9 before the clamp
        {1920, 1080, 0, -6.6f},
        {1920, 1080, 1880, 6.6f},  // 8.625 before the clamp
        {1920, 1080, 1250, 290.0f / 1920 * 18},
        {2400, 1080, 1500, 300.0f / 2400 * wide},
        {2400, 1080, 200, -1000.0f / 2400 * wide},  // -9.375 before the clamp
        {1921, 1080, 961, 1.0f / 1921 * 18 * ((1921.0f / 1080) / 1.777777f)},
        {1280, 720, 1000, 360.0f / 1280 * 18 * ((1280.0f / 720) / 1.777777f)},
    };
    enterBattle();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.pointer);
        world.setScreenSize({c.width, c.height});
        pointAt(c.pointer);
        const platform::Vec3 p = world.find("Player")->localPosition();
        // The expected value is clamped here too, so a row may list the plain result of the
        // formula, such as -9.375.
        EXPECT_NEAR(p.x, std::clamp(c.x, -6.6f, 6.6f), 1e-4f);
        EXPECT_FLOAT_EQ(p.y, -3.33f);
        EXPECT_EQ(p.z, 0);
    }
    // Pressed or not, the last position rules.
    world.setScreenSize({1920, 1080});
    input.push({platform::InputEvent::Kind::PointerDown, {1200, 100}});
    step(kFrame);
    input.push({platform::InputEvent::Kind::PointerUp, {1200, 100}});
    step(0.5);
    EXPECT_NEAR(world.find("Player")->localPosition().x, 2.25f, 1e-4f);
}

TEST_F(BossTest, ThePhasesRunOnTheirTimersAndTheClockOnlyInTheWaves) {
    enterBattle();
    platform::SceneObject& body = *world.find("Player");
    director().NextGameWay();
    EXPECT_EQ(director().GameWay, 1);
    EXPECT_TRUE(avatarCollider().enabled());
    // Timer marks are bracketed throughout: the check two frames short must still see the old
    // state, and the one after the remaining frames the new one.
    step(16 - 2 * kFrame);
    EXPECT_EQ(director().GameWay, 1);
    step(2 * kFrame);
    EXPECT_EQ(director().GameWay, 2);
    EXPECT_NEAR(director().time, 16, 2 * kFrame);
    EXPECT_FALSE(avatarCollider().enabled()) << "no hit in the first pause";
    step(1);
    EXPECT_NEAR(body.localEulerAngles().z, 90, 0.5f) << "the back run of its InOut";
    const float clock = director().time;
    // With the second already stepped for the rotation check, this reaches two frames short of 4 s
    // into the pause.
    step(3 - 2 * kFrame);
    EXPECT_EQ(player().instruct_way, 0) << "the narration waits 4 s";
    step(2 * kFrame);
    EXPECT_FALSE(player().free) << "Instruct1 has begun";
    EXPECT_EQ(director().time, clock) << "the clock stops in the pause";

    // "*指Boss" closes Instruct1 and cues the second wave 4.5 s later.
    const double toWave = stepUntil([&] { return director().GameWay == 3; }, 6);
    // The narration needs 0.55 s to reach its cue and the cue waits 4.5 s. Three frames of slack
    // absorb the steps at which each part is noticed.
    EXPECT_NEAR(toWave, 0.55 + 4.5, 3 * kFrame);
    EXPECT_FALSE(avatarCollider().enabled());
    step(2 - 2 * kFrame);
    EXPECT_FALSE(avatarCollider().enabled()) << "still off in the first 2 s of the wave";
    step(2 * kFrame);
    EXPECT_TRUE(avatarCollider().enabled());
    EXPECT_NEAR(body.localEulerAngles().z, 0, 0.5f) << "the appear run brought it back";
    avatar().hp = 1000;  // whatever falls on it, the run goes on
    step(14 - 2 * kFrame);
    EXPECT_EQ(director().GameWay, 3);
    step(2 * kFrame);
    EXPECT_EQ(director().GameWay, 4);
    // Two waves of 16 s make 32, although far more time has passed, because the pause between them
    // adds nothing. The slack is wider than after the first wave, as each wave can end a little
    // late.
    EXPECT_NEAR(director().time, 32, 4 * kFrame);
    EXPECT_TRUE(avatarCollider().enabled());
    step(1);
    EXPECT_NEAR(body.localEulerAngles().z, 90, 0.5f);
    EXPECT_EQ(director().BOSSMove, 0);
    // One second of the pause is gone, so the remaining 3 s complete the 4 s wait and 0.55 s more
    // bring the narration to its centring cue.
    step(3 + 0.55 + kFrame);
    EXPECT_EQ(director().BOSSMove, -1) << "Instruct2 centred the boss";
    EXPECT_FALSE(world.find("background/Boss")->getComponent<Floater>()->enabled());
    const double toEnd = stepUntil([&] { return director().GameWay == 5; }, 1);
    EXPECT_NEAR(toEnd, 0.5, 3 * kFrame);
    // The end sets the hit points to -1, a value that ordinary hits do not reach, since they stop
    // at 0.
    EXPECT_EQ(avatar().hp, -1);
    const float clockAtEnd = director().time;
    // 8.9 s and then 0.2 s bracket the 9 s between the end and the change of scene.
    step(8.9);
    EXPECT_EQ(world.activeSceneName(), "Boss");
    EXPECT_EQ(director().time, clockAtEnd);
    step(0.2);
    EXPECT_EQ(world.activeSceneName(), "Story7");
}

TEST_F(BossTest, ANarrationRefusedByABusyRunnerLeavesTheBattleInItsPause) {
    enterBattle();
    // Assigning 1 and calling NextGameWay once enters the first pause without playing through the
    // wave.
    director().GameWay = 1;
    director().NextGameWay();
    // The runner is taken before the narration's 4 s are over, so Instruct1 finds it busy when its
    // turn comes.
    player().free = false;
    step(4 + 2 * kFrame);
    EXPECT_EQ(player().instruct_way, 0);
    // A refused narration is not tried again in this time. Since its cue is what starts the second
    // wave, the phase stays at 2.
    step(20);
    EXPECT_EQ(director().GameWay, 2);
}

TEST_F(BossTest, AchievementFiveNeedsNoCountedHitThroughTheWaves) {
    struct Case {
        int moreHp1, moreHp2;
        std::vector<double> hitsAt;  // seconds into the first wave
        bool granted;
    };
    // With both bonuses the avatar starts at 7, and a hit leaves 6, more than the plain 5. The
    // achievement is refused all the same, so it depends on having been hit and not on the points
    // left.
    const Case cases[] = {
        {0, 0, {}, true},
        {1, 1, {}, true},
        {1, 1, {2}, false},
        {0, 0, {2, 2.2, 2.4}, false},  // one counted, the others within its 0.5 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.moreHp1 << "/" << c.moreHp2 << ", " << c.hitsAt.size() << " hits");
        store.setInt(keys::kMoreHp1, c.moreHp1);
        store.setInt(keys::kMoreHp2, c.moreHp2);
        // A granted case leaves the key at 1, so it is cleared before each run.
        store.setInt(keys::achievement(5), 0);
        // Out of reach, the avatar loses points through the BeHurt calls below and not through
        // falling hazards.
        enterBattle(true);
        const int start = avatar().hp;
        director().NextGameWay();
        double t = 0;
        for (double at : c.hitsAt) {
            // The times count from the start of the wave, so the step is the difference: 2, 2.2
            // and 2.4 become waits of 2, 0.2 and 0.2 s.
            step(at - t);
            t = at;
            director().BeHurt();
        }
        EXPECT_EQ(avatar().hp, start - (c.hitsAt.empty() ? 0 : 1));
        // The two calls run through the pause into the second wave without waiting for timers,
        // since the achievement is decided on entering phase 4.
        director().NextGameWay();
        director().NextGameWay();
        EXPECT_EQ(store.getInt(keys::achievement(5)), 0) << "not before phase 4";
        const int wins = static_cast<int>(heard("Music/Se/Win").size());
        director().NextGameWay();
        ASSERT_EQ(director().GameWay, 4);
        EXPECT_EQ(store.getInt(keys::achievement(5)), c.granted ? 1 : 0);
        EXPECT_EQ(popups(), c.granted ? 1 : 0);
        step(kFrame);
        EXPECT_EQ(static_cast<int>(heard("Music/Se/Win").size()) - wins, c.granted ? 1 : 0);
        // The effect player survives the reload, so its sounds are stopped before the next case
        // takes its count.
        world.find("Se(Clone)")->getComponent<platform::AudioSource>()->stop();
    }
}

TEST_F(BossTest, HitsCostOnePointPerHalfSecondAndAlwaysSoundAndFlash) {
    struct Hit {
        double after;  // seconds after the previous hit
        int hp;
        std::size_t icons;
    };
    // With the extra frame after each hit, the hits fall at about 0, 0.27, 0.48, 0.6 and 1.17 s.
    // The fourth counts because 0.5 s have passed since the first; the two refused hits do not
    // restart that time, or the fourth would be refused as well.
    const Hit hits[] = {{0, 4, 4}, {0.25, 4, 4}, {0.2, 4, 4}, {0.1, 3, 3}, {0.55, 2, 2}};
    enterBattle();
    int n = 0;
    for (const Hit& h : hits) {
        SCOPED_TRACE(testing::Message() << "hit " << ++n);
        step(h.after);
        const int sounds = explosions();
        const int flashed = flashes();
        director().BeHurt();
        EXPECT_EQ(avatar().hp, h.hp);
        EXPECT_EQ(flashes(), flashed + 1);
        // Points and flash change within the call, but the sound and the icon row are read after
        // one frame, when they have caught up.
        step(kFrame);
        EXPECT_EQ(explosions(), sounds + 1);
        EXPECT_EQ(icons(), h.icons);
    }
    EXPECT_EQ(world.find("Player/Look")->localScale().x, 1) << "alive";
}

TEST_F(BossTest, DeathResetsTheOpeningKeysShrinksTheAvatarAndGoesToTheNight) {
    store.setInt(keys::kStoryWay, 12);
    for (int step = 0; step <= 12; ++step) {
        store.setInt(keys::talk("StartTalk", "Boss", step), 1);
    }
    enterBattle();
    // A single point left makes the next hit the deadly one.
    avatar().hp = 1;
    director().BeHurt();
    EXPECT_EQ(avatar().hp, 0);
    // Steps 0 to 10 are cleared. Keys 11 and 12 were set too, to show where the range ends.
    for (int step = 0; step <= 12; ++step) {
        EXPECT_EQ(store.getInt(keys::talk("StartTalk", "Boss", step)), step <= 10 ? 0 : 1)
            << "step " << step;
    }
    platform::SceneObject& look = *world.find("Player/Look");
    // The shrinking takes 0.5 s, so halfway through the scale lies strictly between 1 and 0.
    step(0.25);
    EXPECT_GT(look.localScale().x, 0);
    EXPECT_LT(look.localScale().x, 1);
    step(0.25 + kFrame);
    EXPECT_EQ(look.localScale(), (platform::Vec3{0, 0, 0}));
    // Every hit in that state runs the death steps again; the first departure still leads.
    store.setInt(keys::talk("StartTalk", "Boss", 3), 1);
    // The key was set again just before, so finding it at 0 proves that the clearing ran a second
    // time.
    director().BeHurt();
    EXPECT_EQ(store.getInt(keys::talk("StartTalk", "Boss", 3)), 0);
    EXPECT_EQ(avatar().hp, 0);
    // Half a second and one frame have gone since the first hit, so this ends two frames short of
    // 2 s counted from there, not from the second hit.
    step(2 - 0.5 - 3 * kFrame);
    EXPECT_EQ(world.activeSceneName(), "Boss");
    step(2 * kFrame);
    EXPECT_EQ(world.activeSceneName(), "Night2");
}

TEST_F(BossTest, TheWinRaisesTheStoryFadesTheStormAndMovesOnAfterNineSeconds) {
    struct Case {
        std::int32_t storyWay, after;
    };
    // The win raises StoryWay to 15 and does not lower it: 10 and 14 become 15, while 16 stays.
    for (const Case c : {Case{10, 15}, Case{14, 15}, Case{15, 15}, Case{16, 16}}) {
        SCOPED_TRACE(testing::Message() << "StoryWay " << c.storyWay);
        store.setInt(keys::kStoryWay, c.storyWay);
        enterBattle();
        auto& rain = *world.find("Main Camera")->getComponent<platform::RainEffect>();
        auto& rainSound = *world.find("Rain")->getComponent<platform::AudioSource>();
        auto& music = *world.find("BGM(Clone)")->getComponent<platform::AudioSource>();
        music.setVolume(0.6f);  // the music player outlives the last case's fade
        // From phase 4 one call reaches the end, without the waves or their narrations.
        director().GameWay = 4;
        director().NextGameWay();
        EXPECT_EQ(store.getInt(keys::kStoryWay), c.after);
        EXPECT_EQ(avatar().hp, -1);
        EXPECT_FALSE(world.find("Main Camera")->child(0)->activeSelf()) << "the particles stop";
        step(2);
        EXPECT_GT(rain.fade, 0);
        EXPECT_GT(rainSound.volume(), 0);
        // The rain's picture and sound are gone after 4 s, while the music is still audible then
        // and takes until about 6 s.
        step(2 + kFrame);
        EXPECT_EQ(rain.fade, 0);
        EXPECT_EQ(rainSound.volume(), 0);
        EXPECT_GT(music.volume(), 0);
        step(2);
        EXPECT_EQ(music.volume(), 0);
        // A second end changes nothing.
        store.setInt(keys::kStoryWay, 3);
        // The key was lowered to 3 just before, so a second raise would show up as 15.
        director().End();
        EXPECT_EQ(store.getInt(keys::kStoryWay), 3);
        EXPECT_EQ(avatar().hp, -1);
        // The three waits above add up to 6 s and one frame, so this ends one frame short of 9 s
        // and the next two frames cross it.
        step(9 - 6 - 2 * kFrame);
        EXPECT_EQ(world.activeSceneName(), "Boss");
        step(2 * kFrame);
        EXPECT_EQ(world.activeSceneName(), "Story7");
    }
}

TEST_F(BossTest, AHitAfterTheWinRunsTheDeathSteps) {
    store.setInt(keys::talk("StartTalk", "Boss", 0), 1);
    enterBattle();
    director().GameWay = 4;
    director().NextGameWay();
    ASSERT_EQ(avatar().hp, -1);
    step(1);
    // At -1 there is no point left to take, yet the hit still counts as deadly and clears the
    // opening keys.
    director().BeHurt();
    EXPECT_EQ(avatar().hp, -1) << "no point to lose";
    EXPECT_EQ(store.getInt(keys::talk("StartTalk", "Boss", 0)), 0);
    // The death's departure comes 2 s after the hit, about 3 s after the win, and so overtakes the
    // win's own change at 9 s.
    step(2 + kFrame);
    EXPECT_EQ(world.activeSceneName(), "Night2");
}

TEST_F(BossTest, TheSecondWaveChangesTheStorm) {
    enterBattle();
    step(3);  // the music director's own start is over
    auto& particles =
        *world.find("Main Camera")->child(0)->getComponent<platform::ParticleSystem>();
    auto& rain = *world.find("Main Camera")->getComponent<platform::RainEffect>();
    auto& rainSound = *world.find("Rain")->getComponent<platform::AudioSource>();
    auto& music = *world.find("BGM(Clone)")->getComponent<platform::AudioSource>();
    struct Tweened {
        const char* what;
        std::function<float()> value;
        float start, change, seconds;
    };
    // Each row glides from start by change: the particle speed from 4 to 8, the rain size from 3
    // down to 1.6, the rain pitch from 1 to 3. The music's start is read now, before the wave
    // begins, because the music player sets its own volume.
    const Tweened tweened[] = {
        {"particle speed", [&] { return particles.startSpeed; }, 4, 4, 5},
        {"music volume", [&] { return music.volume(); }, music.volume(), 0.1f, 5},
        {"rain size", [&] { return rain.size; }, 3, -1.4f, 5},
        {"rain volume", [&] { return rainSound.volume(); }, 0.5f, 0.1f, 5},
        {"rain pitch", [&] { return rainSound.pitch(); }, 1, 2, 10},
    };
    // The hazards of the wave fall during the 10.5 s measured here; with 5 points a death could
    // change the scene halfway.
    avatar().hp = 1000;
    director().GameWay = 2;
    director().NextGameWay();
    for (double t = 0; t < 10.5; t += 0.5) {
        for (const Tweened& tw : tweened) {
            SCOPED_TRACE(testing::Message() << tw.what << " at " << t << " s");
            const float v = tw.value();
            // The first pass reads before any step, so the wave's start must not make a value
            // jump.
            if (t == 0) {
                EXPECT_FLOAT_EQ(v, tw.start);
            } else if (t < tw.seconds) {
                // Dividing by the change turns the value into a fraction of the way, whatever its
                // direction. A rain size of 2.3 gives (2.3 - 3) / -1.4 = 0.5.
                EXPECT_GT((v - tw.start) / tw.change, 0);
                EXPECT_LT((v - tw.start) / tw.change, 1);
            } else {
                EXPECT_NEAR(v, tw.start + tw.change, 1e-5f);
            }
        }
        step(0.5);
    }
}

TEST_F(BossTest, TheRainsPitchRisesInStepsTooSmallToHearAndEndsWhereTheGlideEnds) {
    enterBattle();
    step(3);
    // Reads the pitch of the sounding voice rather than that of the component, since the two may
    // differ between changes. Without a rain voice it returns 0, which fails the check that the
    // pitch does not fall.
    const auto heldPitch = [&] {
        for (const auto& v : audio->voices()) {
            if (!v.oneShot && v.clipPath == "Music/Se/Rain") {
                return v.pitch;
            }
        }
        return 0.0f;
    };
    ASSERT_FLOAT_EQ(heldPitch(), 1);
    avatar().hp = 1000;
    director().GameWay = 2;
    director().NextGameWay();
    int changes = 0;
    float last = heldPitch();
    // 630 frames are 10.5 s, half a second more than the glide takes, so the last value read is
    // the final one.
    for (int frame = 1; frame <= 630; ++frame) {
        step(kFrame);
        const float p = heldPitch();
        // The tweens' default ease, out-quad.
        const float x = std::min(1.0f, float(frame) * kFrame / 10);
        // Halfway, at frame 300, x is 0.5 and the glide stands at 1 + 2 * 0.75 = 2.5.
        const float glide = 1 + 2 * (1 - (1 - x) * (1 - x));
        SCOPED_TRACE(testing::Message() << "frame " << frame << ", pitch " << p);
        EXPECT_GE(p, last);
        // The allowed step is about a hundredth of the pitch plus a small margin: 0.018 at pitch 1
        // and 0.04 at pitch 3. The same bound limits how far the voice may be from the glide.
        EXPECT_LE(p - last, 0.011f * last + 0.007f);
        EXPECT_NEAR(p, glide, 0.011f * glide + 0.007f);
        changes += p != last ? 1 : 0;
        last = p;
    }
    EXPECT_FLOAT_EQ(last, 3);
    // A change every frame would be 600; a hundredth of the pitch each from 1 to 3 is ~110.
    EXPECT_GT(changes, 60);
    EXPECT_LT(changes, 125);
}

TEST_F(BossTest, TheBossSwaysBetweenItsBoundsAndGlidesToTheCentreWhenStopped) {
    struct Case {
        float x;
        std::int32_t bossMove;
        int direction;  // of its motion over the next half second
    };
    // At exactly 2 or -2 the boss is still inside its bounds and stays at rest, while 2.01 sends
    // it back to the left. A BOSSMove of -1 or 1 moves it from inside the bounds as well, here
    // from either side towards the centre.
    const Case cases[] = {{2, 0, 0},      {-2, 0, 0}, {1.5f, 0, 0},   {2.01f, 0, -1},
                          {-2.01f, 0, 1}, {3, 0, -1}, {1.5f, -1, -1}, {-1.5f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", BOSSMove " << c.bossMove);
        enterBattle();
        platform::SceneObject& boss = *world.find("background/Boss");
        boss.setLocalPosition({c.x, 4, 0});
        director().BOSSMove = c.bossMove;
        step(0.5);
        const float moved = boss.localPosition().x - c.x;
        auto& sprite = *boss.getComponent<platform::SpriteRenderer>();
        if (c.direction == 0) {
            EXPECT_EQ(moved, 0);
        } else {
            // Multiplying by the direction makes motion the expected way positive, so one
            // comparison serves both sides.
            EXPECT_GT(moved * static_cast<float>(c.direction), 0.05f);
        }
        EXPECT_EQ(sprite.color.a < 1, c.bossMove != 0) << "stopped, it fades out";
    }
    // Swaying never settles: from outside the bounds it crosses to the other side.
    enterBattle();
    platform::SceneObject& boss = *world.find("background/Boss");
    boss.setLocalPosition({2.5f, 4, 0});
    EXPECT_LT(stepUntil([&] { return boss.localPosition().x < -2; }, 10), 10);
    EXPECT_LT(stepUntil([&] { return boss.localPosition().x > 2; }, 10), 10);
}

/// The new hazards of each frame, timed by the battle clock at their spawn.
struct Spawn {
    // Real elapsed time, which runs on through the pauses while the battle clock beside it stands
    // still. Gaps are measured with the first and intervals derived from the second.
    double at;
    float clock;
    std::int32_t phase;
};

TEST_F(BossTest, TheSpawnChainsKeepTheirIntervalsAndEachAddsOneAfterTheLastWave) {
    enterBattle(true);
    // A Ref turns null when its object is destroyed, so a new hazard that happens to reuse an old
    // address is not mistaken for a known one.
    std::vector<platform::Ref<platform::SceneObject>> seen;
    std::vector<Spawn> barrages, thunders;
    double now = 0;
    auto collect = [&] {
        for (const char* name : {"Barrage(Clone)", "Thunder(Clone)"}) {
            for (platform::SceneObject* o : roots(name)) {
                bool known = false;
                for (const auto& r : seen) {
                    known = known || r.get() == o;
                }
                if (!known) {
                    seen.emplace_back(o);
                    (name[0] == 'B' ? barrages : thunders)
                        .push_back({now, director().time, director().GameWay});
                    const platform::Vec3 p = o->position();
                    if (name[0] == 'B') {
                        EXPECT_TRUE(p.x >= -8.8f && p.x <= 7 && p.y == 9) << p.x << ", " << p.y;
                    } else {
                        EXPECT_TRUE(p.x >= -7.5f && p.x <= 7.5f && p.y == 5) << p.x;
                    }
                }
            }
        }
    };
    auto run = [&](double seconds) {
        // Frames are stepped one by one and collected after each, so a spawn is timed to its
        // frame. 19 s make 1140 frames.
        for (long f = std::lround(seconds * 60); f > 0; --f) {
            step(kFrame);
            now += kFrame;
            collect();
        }
    };
    director().NextGameWay();
    // Collected before any step, because the first projectile appears within the call itself, at
    // time 0.
    collect();
    run(16 + 3);  // the first wave and part of the pause
    // The call comes 3 s into the pause, before the narration due at 4 s could lead on, which
    // fixes the start of the second wave at 19 s.
    director().NextGameWay();
    collect();
    run(16 + 6);  // the second wave and well into the last pause
    ASSERT_FALSE(barrages.empty());
    ASSERT_FALSE(thunders.empty());
    EXPECT_EQ(barrages.front().at, 0);
    EXPECT_EQ(thunders.front().phase, 3) << "no lightning before the second wave";

    // Each wait follows from the battle clock at the spawn before it, so waits shorten as the
    // battle goes on. A spawn happens on a frame and may be up to one frame late, but not early.
    auto checkChain = [](const std::vector<Spawn>& chain, float base, float factor, float rest) {
        for (std::size_t i = 1; i < chain.size(); ++i) {
            const double want = (base - chain[i - 1].clock) * factor + rest;
            const double gap = chain[i].at - chain[i - 1].at;
            EXPECT_GE(gap, want - 1e-4) << "spawn " << i;
            EXPECT_LE(gap, want + kFrame + 1e-4) << "spawn " << i;
        }
    };
    // Until phase 3 one projectile chain, then two, interleaved: each next spawn follows its
    // own chain's interval.
    std::vector<Spawn> first, second;
    for (const Spawn& b : barrages) {
        auto fits = [&](const std::vector<Spawn>& chain) {
            if (chain.empty()) {
                return false;
            }
            const double want = (118 - chain.back().clock) * 0.0005 + 0.5;
            const double gap = b.at - chain.back().at;
            return gap >= want - 1e-4 && gap <= want + kFrame + 1e-4;
        };
        // The first projectile opens the first chain. A gap that suits both chains goes to the
        // first, and one that suits neither opens the second chain if that is still empty and the
        // phase is 3.
        if (first.empty() || fits(first)) {
            first.push_back(b);
        } else if (fits(second) || (second.empty() && b.phase == 3)) {
            second.push_back(b);
        } else {
            ADD_FAILURE() << "a projectile at " << b.at << " s follows neither chain";
        }
    }
    ASSERT_FALSE(second.empty()) << "the second wave starts a second chain";
    EXPECT_NEAR(second.front().at, 16 + 3, kFrame / 2);
    checkChain(first, 118, 0.0005f, 0.5f);
    checkChain(second, 118, 0.0005f, 0.5f);
    checkChain(thunders, 59, 0.03f, 0.3f);
    // Worked figures for both formulas: at a clock of about 0.56 the projectile wait is 117.44 *
    // 0.0005 + 0.5 = 0.559 s, and at 16 the lightning wait is 43 * 0.03 + 0.3 = 1.59 s.
    EXPECT_NEAR((118 - first[1].clock) * 0.0005 + 0.5, 0.559, 1e-3);
    EXPECT_NEAR((59 - thunders.front().clock) * 0.03 + 0.3, 1.59, 2e-3);
    // Each chain spawns once after the last wave has ended, then stops.
    auto afterWave = [](const std::vector<Spawn>& chain) {
        int n = 0;
        for (const Spawn& s : chain) {
            n += s.phase == 4 ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(afterWave(first), 1);
    EXPECT_EQ(afterWave(second), 1);
    EXPECT_EQ(afterWave(thunders), 1);
    EXPECT_LT(first.back().at, 16 + 3 + 16 + 1.6);
    // The second wave ends at 35 s with the clock at 32, where a bolt waits 27 * 0.03 + 0.3 = 1.11
    // s, just under the 1.2 s allowed.
    EXPECT_LT(thunders.back().at, 16 + 3 + 16 + 1.2);
}

// Hazards ------------------------------------------------------------------------------------

TEST_F(BossTest, AProjectileStartsAndGrowsWithTheScreenHeightUntilNinety) {
    struct Case {
        float height, start, growth;
    };
    // Both figures scale with height / 1080: a start speed of 1 and a growth of 0.009 per frame at
    // 1080 become 2/3 and 0.006 at 720.
    const Case cases[] = {{720, 2.0f / 3, 0.006f}, {1080, 1, 0.009f}, {1440, 4.0f / 3, 0.012f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " pixels high");
        enterBattle(true);
        world.setScreenSize({c.height * 16 / 9, c.height});
        platform::SceneObject& early = spawn("Prefabs/Barrage", {0, 50, 0});
        // This one falls for more than 19 s and must not reach -6 in that time, hence the great
        // height.
        platform::SceneObject& late = spawn("Prefabs/Barrage", {0, 3000, 0});
        auto fallen = [](const platform::SceneObject& b, float fromY) {
            const platform::Vec3 p = b.position();
            // The path is slanted, so the distance is taken along it and not from the drop in y
            // alone.
            return std::hypot(p.x, p.y - fromY);
        };
        step(kFrame);
        // The first frame grows the speed, then moves by it.
        EXPECT_NEAR(fallen(early, 50) / kFrame, c.start * (1 + c.growth), 1e-3);
        step(59 * kFrame);
        double want = 0;
        for (int f = 1; f <= 60; ++f) {
            want += kFrame * c.start * std::pow(1 + c.growth, f);
        }
        EXPECT_NEAR(fallen(early, 50) / want, 1, 1e-4);
        // Ends two seconds short of 1100 further frames; the two single seconds that follow are
        // then compared with each other.
        step(1100 * kFrame - 2);
        const double before = fallen(late, 3000);
        step(1);
        const double middle = fallen(late, 3000);
        step(1);
        const double lastSecond = fallen(late, 3000) - middle;
        // Growth stops once the speed has reached 90, so the last growth step may carry it past by
        // at most one factor, for example up to 90.81 at 1080 pixels.
        EXPECT_GE(lastSecond, 90 * (1 - 1e-4));
        EXPECT_LT(lastSecond, 90 * (1 + c.growth));
        EXPECT_NEAR(lastSecond / (middle - before), 1, 1e-4) << "no growth past 90";
    }
}

TEST_F(BossTest, AProjectileFallsSlantedToTheRightAndShowsOneOfItsPictures) {
    enterBattle(true);
    std::set<int> angles;
    int shown[3] = {0, 0, 0};
    for (int i = 0; i < 120; ++i) {
        platform::SceneObject& b = spawn("Prefabs/Barrage", {0, 50, 0});
        step(kFrame);
        const platform::Vec3 p = b.position();
        // The angle is measured from straight down, positive to the right, which is why x comes
        // first.
        const double angle = std::atan2(p.x, 50 - p.y) * 180 / std::numbers::pi;
        EXPECT_NEAR(angle, std::round(angle), 1e-2) << "a whole number of degrees";
        angles.insert(static_cast<int>(std::lround(angle)));
        int visible = 0;
        for (int c = 0; c < 3; ++c) {
            if (b.child(static_cast<std::size_t>(c))->activeSelf()) {
                ++visible;
                ++shown[c];
            }
        }
        EXPECT_EQ(visible, 1);
        // Removed at once, so that 120 projectiles do not pile up in the scene.
        world.destroy(b);
    }
    // The whole degrees from 12 to 22 are eleven values. Were they equally likely, 120 throws
    // would miss a given end about once in 90,000 runs.
    EXPECT_EQ(*angles.begin(), 12);
    EXPECT_EQ(*angles.rbegin(), 22);
    for (int c = 0; c < 3; ++c) {
        // An even share would be 40 of the 120, so the bound of 20 leaves wide room for chance.
        EXPECT_GT(shown[c], 20) << "picture " << c;
    }
}

TEST_F(BossTest, AProjectileIsGoneBelowMinusSix) {
    enterBattle(true);
    platform::SceneObject& b = spawn("Prefabs/Barrage", {0, -5.9f, 0});
    const platform::Ref<platform::SceneObject> ref(&b);
    // The Ref is tested first because the projectile may vanish during the step. One that lived on
    // below -6 would also end the loop, and the check after it would then fail.
    while (ref && ref->position().y >= -6) {
        step(kFrame);
    }
    EXPECT_FALSE(ref) << "destroyed in the frame it passed -6";
    EXPECT_EQ(avatar().hp, 5);
}

TEST_F(BossTest, OnlyTheAvatarsLiveColliderIsHitOnceByAProjectile) {
    struct Case {
        const char* name;
        bool colliderOn;
        int hp;
    };
    const Case cases[] = {{"Player", true, 4}, {"Player", false, 5}, {"Rock", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.colliderOn ? " on" : " off"));
        enterBattle();
        pointAt(960);
        // Taken before the renaming, because avatar looks the object up under the name "Player"
        // and would no longer find it.
        GamePlayer& body = avatar();
        avatarCollider().setEnabled(c.colliderOn);
        // The object keeps its GamePlayer and its collider and changes just its name, so the
        // "Rock" case shows that the hit goes by the name.
        body.object().setName(c.name);
        const int sounds = explosions();
        // It reaches the avatar's box after about 0.4 s.
        platform::SceneObject& b = spawn("Prefabs/Barrage", {0, -2.3f, 0});
        const platform::Ref<platform::SceneObject> ref(&b);
        step(1);
        EXPECT_EQ(body.hp, c.hp);
        EXPECT_EQ(explosions() - sounds, 5 - c.hp);
        EXPECT_EQ(!ref, c.hp < 5) << "a hit ends the projectile";
        step(2);
        EXPECT_FALSE(ref) << "passed through, it is gone below -6";
        EXPECT_EQ(body.hp, c.hp);
        body.object().setName("Player");
    }
}

TEST_F(BossTest, LightningHitsOnlyInsideItsStrikeWindowAndFlashes) {
    struct Case {
        const char* what;
        double enterAt, leaveAt;  // seconds after the bolt starts, under it in between
        int hits;
    };
    // The cases frame the strike window, which opens 0.5 s after the start and has closed by 0.75
    // s. A leaveAt of 99 lies beyond the 2 s run and means staying to the end.
    const Case cases[] = {
        {"standing under it", 0, 99, 1},
        {"leaving before the strike", 0, 0.45, 0},
        {"arriving in the window", 0.6, 99, 1},
        {"arriving after the window", 0.75, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enterBattle();
        // A pointer at 1900 takes the avatar to its limit of 6.6, well away from the bolt at 0.
        pointAt(c.enterAt == 0 ? 960 : 1900);
        platform::SceneObject& bolt = spawn("Prefabs/Thunder", {0, 5, 0});
        const platform::Ref<platform::SceneObject> ref(&bolt);
        step(kFrame);  // its start
        double t = 0;
        double hitAt = -1;
        double flashOffAt = -1;
        const int sounds = explosions();
        while (t < 2) {
            // The small margin allows for rounding in the summed frames, which could otherwise
            // delay the arrival by one frame.
            if (t >= c.enterAt - 1e-6 && t < c.leaveAt) {
                pointAt(960);
            } else {
                pointAt(1900);
            }
            // pointAt has already stepped the frame, so t is advanced before the result is read.
            t += kFrame;
            if (hitAt < 0 && avatar().hp < 5) {
                hitAt = t;
                EXPECT_TRUE(toon().enabled()) << "the flash";
            }
            if (hitAt >= 0 && flashOffAt < 0 && !toon().enabled()) {
                flashOffAt = t;
            }
        }
        EXPECT_EQ(5 - avatar().hp, c.hits);
        EXPECT_EQ(explosions() - sounds, c.hits) << "one hit per strike";
        if (c.hits) {
            // An avatar already there is hit when the window opens, one arriving at 0.6 s on its
            // arrival; three frames of slack cover the move and the contact.
            EXPECT_GE(hitAt, std::max(0.5, c.enterAt));
            EXPECT_LE(hitAt, std::max(0.5, c.enterAt) + 3 * kFrame);
            EXPECT_NEAR(flashOffAt - hitAt, 0.7, 2 * kFrame);
        } else {
            EXPECT_FALSE(toon().enabled());
        }
        EXPECT_FALSE(ref) << "gone 1.7 s after it started";
    }
}

TEST_F(BossTest, LightningGrowsWithdrawsAndIgnoresOtherColliders) {
    enterBattle();
    pointAt(1900);
    // The rock stays where it is created, in the bolt's path, while the avatar is kept away at the
    // edge.
    platform::SceneObject& rock = world.createObject("Rock");
    auto& box = rock.addComponent<platform::BoxCollider>();
    box.isTrigger = true;
    platform::SceneObject& bolt = spawn("Prefabs/Thunder", {0, 5, 0});
    const platform::Ref<platform::SceneObject> ref(&bolt);
    step(kFrame);  // its start
    step(0.35);
    EXPECT_GT(bolt.localScale().y, 1.3f) << "out-quad: most of the growth early";
    step(0.25);
    EXPECT_TRUE(bolt.getComponent<Thunder>()->hurt) << "the rock in the bolt takes no strike";
    // The waits now add up to 0.7 s less one frame: the growth is all but complete, and the bolt
    // has not yet begun to rise.
    step(0.1 - kFrame);
    EXPECT_NEAR(bolt.localScale().y, 1.6f, 1e-3f);
    EXPECT_EQ(bolt.position().y, 5);
    step(kFrame);
    EXPECT_FALSE(bolt.getComponent<Thunder>()->hurt);
    // In the half second after the strike the bolt withdraws upwards, from y 5 to 6.5.
    step(0.5 + kFrame);
    EXPECT_NEAR(bolt.position().y, 6.5f, 1e-4f);
    EXPECT_EQ(avatar().hp, 5);
    EXPECT_FALSE(toon().enabled());
    // Reaches about 1.65 s after the start, where the bolt still exists; the last step then
    // crosses 1.7 s.
    step(0.45);
    EXPECT_TRUE(ref);
    step(0.05 + kFrame);
    EXPECT_FALSE(ref) << "gone 1.7 s after it started";
}

TEST_F(BossTest, TheBattleRunsFromTheFirstCueToTheWinWithoutAnError) {
    store.setInt(keys::kStoryWay, 14);
    // Out of reach, the avatar takes no hit, which the achievement checked at the end requires.
    enterBattle(true);
    director().NextGameWay();
    // The whole run takes about 55 s: two waves of 16 s, pauses of about 9 and 5 s, and the 9 s
    // after the end. The limit of 60 leaves some 5 s to spare.
    EXPECT_LT(stepUntil([&] { return world.activeSceneName() == "Story7"; }, 60), 60);
    EXPECT_EQ(store.getInt(keys::kStoryWay), 15);
    EXPECT_EQ(store.getInt(keys::achievement(5)), 1);
    EXPECT_EQ(errors(), 0) << sink->lines().back();
}

}  // namespace
}  // namespace zhuxi::test
