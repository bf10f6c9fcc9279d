/*
 * Enters the title scene in a simulated world and checks what it does with stored progress, key
 * presses and the Play call. Each test seeds the store where it matters, enters the title,
 * advances time with step, then reads the store, the active scene or the requested window sizes.
 * The order counts, because the title takes its settings from the store when it is entered. Two
 * tiny scenes are written first so that a scene change has somewhere to land.
 */
#include <gtest/gtest.h>

#include <string>

#include "frontend/frontend_fixture.h"
#include "platform/store/progress_store.h"
#include "platform/ui/graphic.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

class TitleTest : public FrontendTest {
protected:
    TitleTest() {
        writeScene("Story1", R"({"objects": [{"name": "Story1Marker"}]})");
        writeScene("Street2", R"({"objects": [{"name": "Street2Marker"}]})");
    }
    platform::UiImage& dark() { return *object("Canvas/Dark").getComponent<platform::UiImage>(); }
};

TEST_F(TitleTest, FirstRunWritesDefaultVolumesLaterRunsKeepTheStoredOnes) {
    struct Case {
        int first;
        float bgm, se;  // stored before the start
        float wantBgm, wantSe;
    };
    const Case cases[] = {
        {0, 0.2f, 0.3f, 0.85f, 0.75f},
        {1, 0.2f, 0.3f, 0.2f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("First = " + std::to_string(c.first));
        store.setInt(keys::kFirst, c.first);
        store.setFloat(keys::kBgmVolume, c.bgm);
        store.setFloat(keys::kSeVolume, c.se);
        enterTitle();
        EXPECT_EQ(store.getInt(keys::kFirst), 1);
        EXPECT_FLOAT_EQ(slider("BGM").value, c.wantBgm);
        EXPECT_FLOAT_EQ(slider("Se").value, c.wantSe);
        // The sliders are checked at once and the store again after 0.1 s, so a later frame that
        // wrote other volumes back would be noticed.
        step(0.1);
        EXPECT_FLOAT_EQ(store.getFloat(keys::kBgmVolume), c.wantBgm);
        EXPECT_FLOAT_EQ(store.getFloat(keys::kSeVolume), c.wantSe);
    }
}

TEST_F(TitleTest, PlayIsRefusedDuringTheOpeningThenFadesOnceAndStartsTheGame) {
    enterTitle();
    step(10.8);
    ASSERT_EQ(dark().color.a, 0) << "the overlay has faded in by now";
    EXPECT_FALSE(setButton().activeSelf());
    title().Play();
    // The wait is longer than the whole 1 s fade, so a refused Play that had started one anyway
    // would show as darkness or a new scene.
    step(1.1);
    EXPECT_EQ(dark().color.a, 0) << "no fade before the settings button shows";
    EXPECT_EQ(world.activeSceneName(), "Title");

    step(0.2);  // past 11 s
    ASSERT_TRUE(setButton().activeInHierarchy());
    title().Play();
    step(0.5);
    const float halfway = dark().color.a;
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1);
    title().Play();  // darkening: refused, so no second fade slows the first
    // Half of the 1 s fade has passed, so this stops two frames short of its end; the three frames
    // stepped below then cross it by one.
    step(1 - 0.5 - 2 * kFrame);
    EXPECT_GT(dark().color.a, 0.99f);
    EXPECT_EQ(world.activeSceneName(), "Title");
    step(3 * kFrame);
    EXPECT_EQ(world.activeSceneName(), "Story1");
}

TEST_F(TitleTest, ChangeSceneStartsStory1ForANewGameElseResumesTheMap) {
    struct Case {
        const char* map;
        const char* want;
    };
    for (const Case& c : {Case{"", "Story1"}, Case{"Street2", "Street2"}}) {
        SCOPED_TRACE(std::string("Map = \"") + c.map + "\"");
        store.setString(keys::kMap, c.map);
        enterTitle();
        // Play is accepted from 11 s on, and the 1.05 s after it cover the 1 s fade and the change
        // itself.
        step(11.1);
        title().Play();
        step(1.05);
        EXPECT_EQ(world.activeSceneName(), c.want);
    }
}

TEST_F(TitleTest, PResetsTheStoryButKeepsAchievements) {
    store.setInt(keys::kStoryWay, 6);
    store.setString(keys::kMap, "Night1");
    store.setInt(keys::achievement(3), 1);
    store.setInt(keys::achievement(7), 1);
    enterTitle();
    key(platform::Key::P);
    EXPECT_EQ(store.getInt(keys::kStoryWay), 0);
    EXPECT_EQ(store.getString(keys::kMap), "");
    EXPECT_EQ(store.getInt(keys::achievement(3)), 1);
    EXPECT_EQ(store.getInt(keys::achievement(7)), 1);
    EXPECT_TRUE(logged("現在的主線：0"));
    EXPECT_FALSE(world.quitRequested());
}

TEST_F(TitleTest, EscapeQuitsAndAltCyclesTheWindowSizes) {
    enterTitle();
    // Five presses walk through four sizes and wrap, so the fifth gives 852 by 480 again. The
    // fourth press is AltGr and continues the same cycle rather than starting its own.
    for (int i = 0; i < 3; ++i) {
        key(platform::Key::LeftAlt);
    }
    key(platform::Key::AltGr);
    key(platform::Key::LeftAlt);
    using R = platform::Display::Resolution;
    const std::vector<R> want = {{852, 480, false},
                                 {1280, 720, false},
                                 {1600, 900, false},
                                 {1920, 1080, true},
                                 {852, 480, false}};
    EXPECT_EQ(display.resolutionsSet(), want);
    EXPECT_FALSE(world.quitRequested());
    key(platform::Key::Escape);
    EXPECT_TRUE(world.quitRequested());
}

}  // namespace
}  // namespace zhuxi::test
