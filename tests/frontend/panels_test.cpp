#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "dialogue/player.h"
#include "exploration/map.h"
#include "frontend/frontend_fixture.h"
#include "frontend/frontend_settings.h"
#include "frontend/panels.h"
#include "platform/store/progress_store.h"
#include "story/progress_keys.h"

namespace zhuxi::test {
namespace {

TEST(VolumeMapping, SamplesAndTheStepAtOneTenth) {
    struct Case {
        float v, dB;
    };
    const Case cases[] = {{0, -80},       {0.05f, -52.5f}, {0.1f, -25},
                          {0.5f, -4.75f}, {1, 4},          {0.85f, 3.2125f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(volumeDb(c.v), c.dB, 1e-4f) << "v = " << c.v;
    }
    const float justAbove = std::nextafter(0.1f, 1.0f);
    EXPECT_NEAR(volumeDb(justAbove) - volumeDb(0.1f), 0.65f, 1e-3f);
    EXPECT_NEAR(volumeDb(1.3f), 11, 1e-4f) << "above the root of 1.4 the last term is 0";
}

class PanelsTest : public FrontendTest {
protected:
    PanelsTest() { store.setInt(keys::kFirst, 1); }
    void openedTitle() {
        enterTitle();
        step(11.1);
        ASSERT_TRUE(setButton().activeInHierarchy());
    }
};

TEST_F(PanelsTest, MixerFollowsTheStoreAndASliderChangeArrivesOneFrameLater) {
    store.setFloat(keys::kBgmVolume, 0.5f);
    store.setFloat(keys::kSeVolume, 1);
    enterTitle();
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -4.75f);
    EXPECT_FLOAT_EQ(mixerDb("Se"), 4);
    slider("BGM").setValue(0);
    slider("Se").setValue(0.05f);
    world.step(kFrame);
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -4.75f) << "the mixer reads the store before it is written";
    EXPECT_FLOAT_EQ(store.getFloat(keys::kBgmVolume), 0);
    world.step(kFrame);
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -80);
    EXPECT_FLOAT_EQ(mixerDb("Se"), -52.5f);
}

TEST_F(PanelsTest, AbsentVolumesReadZero) {
    enterTitle();
    EXPECT_EQ(slider("BGM").value, 0);
    EXPECT_EQ(slider("Se").value, 0);
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -80);
    EXPECT_FLOAT_EQ(mixerDb("Se"), -80);
}

TEST_F(PanelsTest, OpenAndCloseAreGuardedByThePanelsState) {
    openedTitle();
    title().UseSet(false);
    title().UseAchievement(false);
    step(0.6);
    EXPECT_EQ(blur(), 0) << "closing what is closed does nothing";
    EXPECT_EQ(panelSounds(setPanel()) + panelSounds(achievementPanel()), 0);
    EXPECT_TRUE(setButton().activeSelf());

    title().UseSet(true);
    EXPECT_TRUE(setPanel().activeSelf());
    EXPECT_EQ(panelSounds(setPanel()), 1) << "on the panel's own audio source";
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 16);
    EXPECT_FALSE(setButton().activeSelf()) << "the button went out with its back run";
    title().UseSet(true);
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 16);
    EXPECT_EQ(panelSounds(setPanel()), 1);

    title().UseAchievement(true);
    EXPECT_TRUE(achievementPanel().activeSelf());
    EXPECT_EQ(panelSounds(achievementPanel()), 1);
    title().UseAchievement(true);
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 16) << "the blur stays from the settings panel";
    EXPECT_FALSE(setPanel().activeSelf());
    EXPECT_EQ(panelSounds(achievementPanel()), 1);

    title().UseAchievement(false);
    EXPECT_TRUE(setButton().activeSelf());
    EXPECT_EQ(panelSounds(achievementPanel()), 2);
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 0);
    EXPECT_FALSE(achievementPanel().activeSelf()) << "its back run switches it off";
    title().UseAchievement(false);
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 0);
}

TEST_F(PanelsTest, CloseDuringTheOpeningBlurAimsBelowTheStart) {
    openedTitle();
    title().UseSet(true);
    step(0.2);
    title().UseSet(false);
    world.step(kFrame);  // the upkeep shows the amount of the moment of closing
    const float atClose = blur();
    EXPECT_GT(atClose, 0);
    EXPECT_LT(atClose, 16);
    step(1);
    EXPECT_NEAR(blur(), atClose - 16, 1e-4f);
    EXPECT_LT(blur(), 0);
}

TEST_F(PanelsTest, OnlyUnlockedEntriesAreMarkedAndTheListIsSized) {
    store.setInt(keys::achievement(3), 1);
    store.setInt(keys::achievement(2), 2);  // only 1 counts as unlocked
    enterTitle();
    platform::SceneObject& content = object("Canvas/Achievement/Scroll/Viewport/Content");
    EXPECT_FLOAT_EQ(content.rect()->sizeDelta.y, 245 * 4 + 52);
    platform::SceneObject& entries = *content.child(0);
    for (std::size_t i = 0; i < entries.childCount(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(entries.child(i)->child(3)->activeSelf(), i != 2);
        EXPECT_EQ(entries.child(i)->child(4)->activeSelf(), i == 2);
    }
}

TEST_F(PanelsTest, LinksOpenTheConfiguredAddresses) {
    enterTitle();
    title().list();  // no settings: no page, and the log says so
    EXPECT_TRUE(display.urlsOpened().empty());
    EXPECT_TRUE(sink->contains("this link has no page in the settings file"));
    FrontendSettings mine{"https://example.org/photos", "https://example.org/social"};
    world.setService<FrontendSettings>(&mine);
    title().list();
    title().FB();
    const std::vector<std::string> want = {mine.photoPageUrl, mine.socialPageUrl};
    EXPECT_EQ(display.urlsOpened(), want);
    world.setService<FrontendSettings>(nullptr);
}

TEST_F(PanelsTest, TheSettingsFileNamesHttpsPagesOrFilesOfTheContent) {
    const fs::path resources = root / "resources";
    fs::create_directories(resources / "About" / "a page");
    std::ofstream(resources / "About" / "a page" / "index.html") << "<p>";
    const std::string here =
        "file://" + fs::absolute(resources / "About").lexically_normal().generic_string();
    struct Case {
        std::string value;  // JSON
        std::string url;    // empty: refused
        const char* problem;
    };
    const Case cases[] = {
        {R"j("https://example.org/page")j", "https://example.org/page", ""},
        {R"j("About/a page/index.html#album")j", here + "/a%20page/index.html#album", ""},
        {R"j("About/missing.html")j", "", "there is no file"},
        {R"j("../outside.html")j", "", "a page is an https address"},
        {R"j("/etc/passwd")j", "", "a page is an https address"},
        {R"j("http://example.org/")j", "", "a page is an https address"},
        {R"j("javascript:alert(1)")j", "", "a page is an https address"},
        {R"j("https://example.org/a b")j", "", "characters an address cannot hold"},
        {"3", "", "has no \"photoPage\" text"},
    };
    fs::create_directories(resources / "Settings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::ofstream(resources / "Settings" / "Links.json")
            << "// pages\n{\"photoPage\": " << c.value
            << ", \"socialPage\": \"https://example.org/s\"}";
        platform::Log quiet;
        auto lines = std::make_shared<platform::MemoryLogSink>();
        quiet.addSink(lines);
        const FrontendSettings read = readFrontendSettings(root, quiet);
        EXPECT_EQ(read.photoPageUrl, c.url);
        EXPECT_EQ(read.socialPageUrl, "https://example.org/s");
        if (std::string(c.problem).empty()) {
            EXPECT_FALSE(lines->contains("settings:"));
        } else {
            EXPECT_TRUE(lines->contains(c.problem));
        }
    }
}

TEST_F(PanelsTest, SettingsButtonTapReachesTheHost) {
    openedTitle();
    step(0.5);  // the button has popped in
    // The button sits 120 px from the top-right corner of a 1920x1080 screen.
    auto& button = *setButton().getComponent<platform::Button>();
    platform::UiCall call;
    call.target = &camera();
    call.component = "Title";
    call.operation = "UseSet";
    call.argument = true;
    button.onClick.calls.push_back(call);
    press(1920 - 120, 1080 - 120);
    world.step(kFrame);
    release();
    world.step(kFrame);
    EXPECT_TRUE(setPanel().activeSelf());
}

/// A map scene whose `Map` hosts the fixture panels.
class MapPanelsTest : public FrontendTest {
protected:
    MapPanelsTest() {
        store.setInt(keys::kFirst, 1);
        writeScene("Street2", R"({"objects": [
  {"name": "Main Camera", "components": [{"type": "Camera"}, {"type": "BlurEffect"},
    {"type": "Map", "Player": {"ref": "Player"}, )" +
                                  panelFields() +
                                  R"(}]},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
   "children": [
    {"name": "Stick", "rect": {}, "children": [
      {"name": "Base", "rect": {}, "children": [
        {"name": "Back", "rect": {}},
        {"name": "Pointer", "rect": {}, "children": [{"name": "Knob", "rect": {}}]}]}]},
    {"template": "Prefabs/Talk", "name": "Talk"},
    {"template": "Prefabs/Instruct", "name": "Instruct"},
    {"name": "Dark", "rect": {}, "components": [{"type": "Image", "color": [0, 0, 0, 0]},
      {"type": "InOut", "TheAnime": "變色", "begin_col": [0, 0, 0, 1], "time": 0.5,
       "Die": false}]},)" + panelObjects() +
                                  R"(]},
  {"name": "Player", "components": [{"type": "Animator"}, {"type": "BoxCollider", "size": [1, 1]},
    {"type": "Player", "Dark": {"ref": "Canvas/Dark"}}]}]})");
    }
    Map& map() { return *camera().getComponent<Map>(); }
    platform::SceneObject& stick() { return object("Canvas/Stick"); }
    platform::SceneObject& base() { return object("Canvas/Stick/Base"); }
};

TEST_F(MapPanelsTest, OpensOnlyForAFreePlayerAndHoldsItWhileOpen) {
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    world.step(kFrame);
    ASSERT_FALSE(player().free);
    map().UseSet(true);
    step(0.1);
    EXPECT_FALSE(setPanel().activeSelf()) << "the player is not free yet";
    EXPECT_EQ(blur(), 0);

    step(1);
    ASSERT_TRUE(player().free);
    map().UseSet(true);
    EXPECT_TRUE(setPanel().activeSelf());
    EXPECT_FALSE(player().free);
    EXPECT_FALSE(stick().activeSelf());
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 16);
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -80) << "the map runs the upkeep too";
}

TEST_F(MapPanelsTest, ClosingReleasesThePlayerWithTheStickPoppingBack) {
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(1.1);
    map().UseSet(true);
    map().UseAchievement(true);
    step(0.6);
    object("Canvas/Stick/Base/Pointer/Knob").rect()->anchoredPosition = {0, 90};
    map().UseAchievement(false);
    EXPECT_TRUE(player().free);
    EXPECT_TRUE(stick().activeSelf());
    EXPECT_EQ(base().localScale().x, 0);
    EXPECT_EQ(object("Canvas/Stick/Base/Pointer/Knob").rect()->anchoredPosition.y, 0);
    step(0.3);
    EXPECT_EQ(base().localScale().x, 0) << "the tween is placed at 1 s of the timeline";
    step(0.45);
    const float early = base().localScale().x;
    EXPECT_GT(early, 0.3f) << "out-bounce on the whole timeline reaches 1 s of it early";
    EXPECT_LT(early, 1);
    step(1);
    EXPECT_FLOAT_EQ(base().localScale().x, 1);
    EXPECT_FLOAT_EQ(blur(), 0);
}

TEST_F(MapPanelsTest, MarksTheListWhenTheAchievementsPanelOpens) {
    store.setInt(keys::achievement(1), 1);
    ASSERT_TRUE(world.loadSceneNow("Street2"));
    step(1.1);
    platform::SceneObject& entries = *object("Canvas/Achievement/Scroll/Viewport/Content").child(0);
    EXPECT_FALSE(entries.child(0)->child(4)->activeSelf()) << "not marked at set-up";
    map().UseSet(true);
    map().UseAchievement(true);
    EXPECT_TRUE(entries.child(0)->child(4)->activeSelf());
    EXPECT_FALSE(entries.child(0)->child(3)->activeSelf());
    EXPECT_FALSE(entries.child(1)->child(4)->activeSelf());
}

}  // namespace
}  // namespace zhuxi::test
