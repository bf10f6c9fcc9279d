/*
 * Checks the settings and achievements panels of the title scene: volumes on their way from slider
 * to store to mixer, opening and closing with blur and sound, unlocked entries, and the link
 * pages. Values are usually put in the store before the title is entered, and steps then let
 * animations and delayed writes happen. The order inside a frame is part of what is tested, since
 * the mixer reads the store before the sliders write it. The settings file tests call the reader
 * directly, without a scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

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
    // The samples agree with two pieces. Up to and including 0.1 it is -80 + 550 v, so 0.05 gives
    // -52.5. Above that it is -80 + 70 v + 35 (1.4 - v * v), so 0.5 gives -80 + 35 + 40.25 =
    // -4.75. At 1.3 the bracket would be negative and counts as 0, leaving -80 + 91 = 11.
    const Case cases[] = {{0, -80},       {0.05f, -52.5f}, {0.1f, -25},
                          {0.5f, -4.75f}, {1, 4},          {0.85f, 3.2125f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(volumeDb(c.v), c.dB, 1e-4f) << "v = " << c.v;
    }
    // The smallest float above 0.1, so the difference is the jump between the two pieces, -24.35
    // against -25, and not the slope.
    const float justAbove = std::nextafter(0.1f, 1.0f);
    EXPECT_NEAR(volumeDb(justAbove) - volumeDb(0.1f), 0.65f, 1e-3f);
    EXPECT_NEAR(volumeDb(1.3f), 11, 1e-4f) << "above the root of 1.4 the last term is 0";
}

class PanelsTest : public FrontendTest {
protected:
    PanelsTest() { store.setInt(keys::kFirst, 1); }
    void openedTitle() {
        enterTitle();
        // The settings button is not available from the start of the title; tests that open panels
        // wait for it here.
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
    // After one frame the store already holds the new value while the mixer still has -4.75 from
    // the old one. The second frame brings them together.
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -4.75f) << "the mixer reads the store before it is written";
    EXPECT_FLOAT_EQ(store.getFloat(keys::kBgmVolume), 0);
    world.step(kFrame);
    EXPECT_FLOAT_EQ(mixerDb("BGM"), -80);
    EXPECT_FLOAT_EQ(mixerDb("Se"), -52.5f);
}

TEST_F(PanelsTest, AHeldSliderIsSavedAFewTimesASecondAndOnceMoreWhenLetGo) {
    openedTitle();
    title().UseSet(true);
    // Lets the panel finish opening, so that the position read next is where the slider comes to
    // rest.
    step(0.6);
    const platform::Vec2 at = onScreen(object("Canvas/Set/BGM"));
    // Counts the saved batches that contain the volume key, not the changes of its value, which is
    // what limits how often the storage is written.
    const auto volumeWrites = [&] {
        int n = 0;
        for (const std::vector<std::string>& keys : saved.writes) {
            n += std::find(keys.begin(), keys.end(), keys::kBgmVolume) != keys.end();
        }
        return n;
    };
    // Reads what has been saved, as opposed to the live store. It needs an existing row, so it is
    // called only after the volume has been written.
    const auto savedVolume = [&] {
        return std::get<float>(saved.rows.find(keys::kBgmVolume)->second);
    };
    const int before = volumeWrites();
    press(at.x, at.y);  // on the handle, an image in the middle of the slider
    for (int frame = 0; frame < 50; ++frame) {  // 0.83 s, a new value every frame
        moveTo(at.x + 5 * static_cast<float>(frame), at.y);
        world.step(kFrame);
    }
    const int whileHeld = volumeWrites() - before;
    // 0.83 s at one write per quarter second is 3.3, so 3 or 4 writes depending on where the first
    // one falls.
    EXPECT_GE(whileHeld, 3) << "the value a kill would find is never a quarter second old";
    EXPECT_LE(whileHeld, 4) << "not every frame";
    EXPECT_NE(savedVolume(), store.getFloat(keys::kBgmVolume)) << "the newest waits";

    release();
    // The release must cause exactly one more write, which carries the value still waiting. The
    // further second below shows that an untouched slider causes none.
    world.step(kFrame);
    world.step(kFrame);
    EXPECT_EQ(volumeWrites() - before, whileHeld + 1);
    EXPECT_EQ(savedVolume(), store.getFloat(keys::kBgmVolume)) << "saved when let go";
    EXPECT_EQ(savedVolume(), slider("BGM").value);
    step(1);
    EXPECT_EQ(volumeWrites() - before, whileHeld + 1) << "and not again";
}

TEST_F(PanelsTest, AbsentVolumesReadZero) {
    enterTitle();
    // A missing volume counts as 0 and therefore as -80 dB, the lowest sample of the mapping, not
    // as full volume.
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
    // Opening what is already open must neither add another 16 of blur nor start a second sound.
    title().UseSet(true);
    step(0.6);
    EXPECT_FLOAT_EQ(blur(), 16);
    EXPECT_EQ(panelSounds(setPanel()), 1);

    // Opening one panel while the other is open swaps them: the settings panel switches itself
    // off, and the blur is carried over instead of being added again.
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
    // panelSounds counts voices that still sound. The one from opening has not ended yet, so the
    // closing sound makes two.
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
    // Closing takes 16 off the amount reached at that moment, not off the full 16. Closed at 6,
    // for example, the blur would end at -10.
    EXPECT_NEAR(blur(), atClose - 16, 1e-4f);
    EXPECT_LT(blur(), 0);
}

TEST_F(PanelsTest, OnlyUnlockedEntriesAreMarkedAndTheListIsSized) {
    store.setInt(keys::achievement(3), 1);
    store.setInt(keys::achievement(2), 2);  // only 1 counts as unlocked
    enterTitle();
    platform::SceneObject& content = object("Canvas/Achievement/Scroll/Viewport/Content");
    // Four rows of 245 plus 52 make a height of 1032.
    EXPECT_FLOAT_EQ(content.rect()->sizeDelta.y, 245 * 4 + 52);
    platform::SceneObject& entries = *content.child(0);
    for (std::size_t i = 0; i < entries.childCount(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // Keys count from 1 and children from 0, so achievement 3 is entry 2. Children 3 and 4 are
        // alternatives: exactly one is active. Entry 1 holds the value 2 and must look locked.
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
    // The settings object is local to this test while the world belongs to the fixture, so the
    // service is withdrawn before it goes out of scope.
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
    // The delimiter j is needed because the javascript case contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early. In the accepted file case the
    // space becomes %20, and the fragment is kept in the address without being taken as part of
    // the file name.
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
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read. Its first line is a comment, which the reader has to accept.
        std::ofstream(resources / "Settings" / "Links.json")
            << "// pages\n{\"photoPage\": " << c.value
            << ", \"socialPage\": \"https://example.org/s\"}";
        // A new log for each case, so that a message from an earlier value cannot satisfy the
        // check.
        platform::Log quiet;
        auto lines = std::make_shared<platform::MemoryLogSink>();
        quiet.addSink(lines);
        const FrontendSettings read = readFrontendSettings(root, quiet);
        EXPECT_EQ(read.photoPageUrl, c.url);
        // A refused photo page must not cost the other link its address.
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
    // Wires the button to UseSet(true) on the camera's Title, so that the tap runs the whole way
    // from pointer through button to panel instead of calling the method directly.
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

}  // namespace
}  // namespace zhuxi::test
