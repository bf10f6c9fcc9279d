/*
 * Drives UI widgets, canvases, world taps and scene changes through simulated pointer input, and
 * checks what comes out. Input is queued on the fixture's input object, a world step processes it,
 * and the UI calls or collider taps that result end up as strings in one shared vector, so a
 * single list comparison covers which target reacted, with what argument and in what order. The UI
 * calls find their target by object, component name and operation name, so the operations have to
 * be registered before a tap can reach them. Layout tests skip the input and compare computed
 * rects and scales with hand-worked numbers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphic.h"
#include "platform/ui/tap_router.h"

namespace platform::render_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Records the operations UI calls reach and the world taps it receives.
class Clicks : public Component {
public:
    // Borrowed, not owned: it points at the test's vector. While it is null, note() drops the
    // entry, so a component can exist without recording.
    std::vector<std::string>* log = nullptr;

    void Hit() { note("Hit"); }
    void Choose(std::int32_t c) { note("Choose(" + std::to_string(c) + ")"); }
    void UseSet(bool open) { note(std::string("UseSet(") + (open ? "true" : "false") + ")"); }
    // Rounding to a whole percent keeps float noise out of the expected strings: 0.9f becomes
    // "Volume(90%)" whichever side of 90 the product lands on.
    void Volume(float v) { note("Volume(" + std::to_string(int(std::lround(v * 100))) + "%)"); }
    // A null object is a valid argument here and is recorded as "Take(none)".
    void Take(SceneObject* o) { note("Take(" + (o ? o->name() : std::string("none")) + ")"); }
    // Reached by taps on colliders and not through a registered operation. The object's name goes
    // into the entry, so several components can share one log and still be told apart.
    void onTap() override { note("tap:" + object().name()); }

private:
    void note(std::string s) {
        if (log) {
            log->push_back(std::move(s));
        }
    }
};

// Base of the UI tests: one handler object receives the buttons' calls, and everything it records
// lands in `calls`.
class UiTest : public RenderFixture {
protected:
    UiTest() {
        // These strings are the names that the calls in the tests look up. A test that names an
        // unregistered component, such as "Missing", gets a log message in place of a call.
        registry.add<Clicks>("Clicks")
            .operation("Hit", &Clicks::Hit)
            .operation("Choose", &Clicks::Choose)
            .operation("UseSet", &Clicks::UseSet)
            .operation("Volume", &Clicks::Volume)
            .operation("Take", &Clicks::Take);
        handler = &world.createObject("Handler").addComponent<Clicks>();
        handler->log = &calls;
    }

    /// An image with a button at a canvas rect centred at `center` (canvas units).
    SceneObject& button(std::string name, SceneObject& canvas, Vec2 center, Vec2 size,
                        UiCall::Argument argument = {}) {
        // Both anchors sit at the canvas's lower left and the pivot in the middle, so the position
        // is the rect's centre measured from that corner: centre {500, 500} with size {400, 400}
        // covers 300 to 700 on both axes.
        SceneObject& o =
            makeUi(std::move(name), canvas, {0, 0}, {0, 0}, {0.5f, 0.5f}, center, size);
        o.addComponent<UiImage>();
        auto& b = o.addComponent<Button>();
        // With the default empty argument this call does not fit Choose, which needs a number; a
        // test that omits the argument replaces the list of calls.
        b.onClick.calls.push_back({&handler->object(), "Clicks", "Choose", argument});
        return o;
    }

    // Press and release go into separate frames, so the world handles the press before it sees the
    // release. Positions are screen pixels; on the 1920x1080 screen these tests use, they equal
    // canvas units.
    void tap(Vec2 at) {
        input.press(at);
        world.step(1.0f / 60);
        input.release(at);
        world.step(1.0f / 60);
    }

    Clicks* handler = nullptr;
    // Shared by the handler and by the components that tests put on world objects, so the order of
    // entries is the order in which UI calls and world taps arrived.
    std::vector<std::string> calls;
};

TEST(CanvasFit, MatchesTheScreenHeight) {
    struct Case {
        Vec2 screen;
        float scale;
        Vec2 size;
    };
    // Height alone decides the scale, and the width follows from it: 1280x720 gives 720 / 1080 =
    // 2/3 and 1280 / (2/3) = 1920, while 852x480 gives 852 / (480 / 1080) = 1917, slightly
    // narrower than the reference.
    const Case cases[] = {
        {{1920, 1080}, 1, {1920, 1080}},           {{1280, 720}, 2.0f / 3, {1920, 1080}},
        {{852, 480}, 480.0f / 1080, {1917, 1080}}, {{3840, 2160}, 2, {1920, 1080}},
        {{2560, 1080}, 1, {2560, 1080}},  // wider than 16:9 gains width
    };
    for (const Case& c : cases) {
        const CanvasFit f = fitCanvas(c.screen, {1920, 1080});
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.screen.x;
        EXPECT_NEAR(f.size.x, c.size.x, 0.01f) << c.screen.x;
        EXPECT_FLOAT_EQ(f.size.y, c.size.y) << c.screen.x;
    }
}

// The painter keeps the scene's canvases between frames: each change must reach the next frame.
TEST_F(UiTest, CanvasesComeBySortingOrderOuterOnesOnlyAfterEveryChange) {
    SceneObject& a = world.createObject("A");
    Canvas& canvasA = a.addComponent<Canvas>();
    SceneObject& b = world.createObject("B");
    Canvas& canvasB = b.addComponent<Canvas>();
    SceneObject& holder = world.createObject("Holder");
    // Filled in by the third change and used again by a later one, so the changes depend on
    // running in the order listed.
    SceneObject* inner = nullptr;
    // One object serves the whole table: a change it failed to notice would show up as the
    // previous row's list.
    CanvasesInDrawingOrder kept;
    struct Change {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> canvases;
    };
    // The rows add up: each starts from the state the earlier ones left. B, for example, stays
    // disabled from the fourth row to the end, which is why it never comes back.
    const Change changes[] = {
        {"in hierarchy order", [] {}, {"A", "B"}},
        {"a higher sorting order draws later", [&] { canvasA.sortingOrder = 2; }, {"B", "A"}},
        {"a canvas inside a canvas is part of it",
         [&] {
             inner = &world.createObject("Inner", &b);
             inner->addComponent<Canvas>();
         },
         {"B", "A"}},
        {"until the outer one is disabled", [&] { canvasB.setEnabled(false); }, {"Inner", "A"}},
        {"a switched-off object's canvas is gone", [&] { a.setActive(false); }, {"Inner"}},
        {"a canvas added later", [&] { holder.addComponent<Canvas>(); }, {"Inner", "Holder"}},
        {"a canvas moved under an enabled one",
         [&] {
             // A returns with its sorting order still 2, so it draws after Holder, and Inner drops
             // out of the list because Holder's canvas now contains it.
             a.setActive(true);
             inner->setParent(&holder);
         },
         {"Holder", "A"}},
        {"sibling order",
         [&] {
             // With equal sorting orders the hierarchy decides again, so moving Holder to the
             // front has to put it before A.
             canvasA.sortingOrder = 0;
             holder.setSiblingIndex(0);
         },
         {"Holder", "A"}},
        {"a destroyed canvas",
         [&] {
             // Inner is a child of Holder and goes with it. The step lets the destruction finish
             // before the list is asked for.
             world.destroy(holder);
             world.step(1.0f / 60);
         },
         {"A"}},
    };
    const auto names = [](const std::vector<Canvas*>& list) {
        std::vector<std::string> out;
        for (const Canvas* c : list) {
            out.push_back(c->object().name());
        }
        return out;
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        // The first request has to notice the change, the second has to give the same answer with
        // nothing changed, and the free function, which is given no kept state, has to agree with
        // both.
        EXPECT_EQ(names(kept.of(world)), c.canvases);
        EXPECT_EQ(names(kept.of(world)), c.canvases) << "asked again";
        EXPECT_EQ(names(canvasesInDrawingOrder(world)), c.canvases);
    }
}

TEST_F(UiTest, RectsAnchorInCanvasUnitsAndLandOnScreenPixels) {
    world.setScreenSize({1280, 720});
    SceneObject& canvas = makeCanvas();
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        FloatRect screen;  // lower left x, y, width, height in pixels
    };
    const float s = 2.0f / 3;
    // Sizes are in canvas units and the expected rects in pixels, at scale 2/3: 300x150 becomes
    // 200x100. Between stretched anchors the size is added to the span, so -60 leaves 1920 - 60 =
    // 1860 units, or 1240 pixels, with 30 units (20 pixels) on either side.
    const Case cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {300, 150},
         {640 - 100, 360 - 50, 200, 100}},
        {"top right corner, pivot at its own top right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-30, -60},
         {300, 150},
         {1280 - 20 - 200, 720 - 40 - 100, 200, 100}},
        {"bottom left", {0, 0}, {0, 0}, {0, 0}, {30, 60}, {300, 150}, {20, 40, 200, 100}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-60, -120},
         {20, 40, 1240, 640}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 15}, {0, 150}, {0, 10, 1280, 100}},
    };
    for (const Case& c : cases) {
        SceneObject& o =
            makeUi(c.name, canvas, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
        // The rect is in the object's own space. Sending two opposite corners through the
        // transform checks position and scale together.
        const FloatRect r = localRect(o);
        const Affine m = o.localToWorld();
        const Vec3 lo = m.apply({r.x, r.y, 0}), hi = m.apply({r.x + r.w, r.y + r.h, 0});
        EXPECT_NEAR(lo.x, c.screen.x, 0.01f) << c.name;
        EXPECT_NEAR(lo.y, c.screen.y, 0.01f) << c.name;
        EXPECT_NEAR(hi.x - lo.x, c.screen.w, 0.01f) << c.name;
        EXPECT_NEAR(hi.y - lo.y, c.screen.h, 0.01f) << c.name;
    }
    EXPECT_FLOAT_EQ(canvas.getComponent<Canvas>()->scaleFactor(), s);
}

TEST_F(UiTest, ATapGoesToTheTopmostTargetAndCallsItsOperationWithItsArgument) {
    SceneObject& canvas = makeCanvas();
    // Low covers x from 300 to 700 and High from 500 to 900, so x = 600 lies in both and x = 400
    // in Low alone.
    button("Low", canvas, {500, 500}, {400, 400}, std::int32_t(1));
    button("High", canvas, {700, 500}, {400, 400}, std::int32_t(2));

    tap({600, 500});   // where both lie: the later sibling is on top
    tap({400, 500});   // only the lower one
    tap({1500, 900});  // nothing
    EXPECT_THAT(calls, ElementsAre("Choose(2)", "Choose(1)"));
}

TEST_F(UiTest, TheReleaseMustBeOverTheElementPressed) {
    SceneObject& canvas = makeCanvas();
    button("A", canvas, {300, 300}, {200, 200}, std::int32_t(1));
    button("B", canvas, {900, 300}, {200, 200}, std::int32_t(2));

    input.press({300, 300});
    world.step(1.0f / 60);
    input.move({900, 300});
    world.step(1.0f / 60);
    input.release({900, 300});  // over another button: neither clicks
    world.step(1.0f / 60);
    EXPECT_THAT(calls, IsEmpty());

    // The press has to survive leaving the button: the pointer crosses B and returns to a slightly
    // different point inside A, which still counts as a click.
    input.press({300, 300});
    world.step(1.0f / 60);
    input.move({900, 300});
    world.step(1.0f / 60);
    input.move({310, 290});
    world.step(1.0f / 60);
    input.release({310, 290});  // back over the one pressed
    world.step(1.0f / 60);
    EXPECT_THAT(calls, ElementsAre("Choose(1)"));
}

TEST_F(UiTest, WhatIsNotATargetLetsTapsThroughAndADisabledButtonBlocks) {
    SceneObject& canvas = makeCanvas();
    button("Under", canvas, {500, 500}, {400, 400}, std::int32_t(1));
    // Same rect as Under but created later, so it lies on top. It has an image and no button, so a
    // tap it takes leaves no entry.
    SceneObject& glass =
        makeUi("Glass", canvas, {0, 0}, {0, 0}, {0.5f, 0.5f}, {500, 500}, {400, 400});
    auto& image = glass.addComponent<UiImage>();

    tap({500, 500});  // the plain image on top swallows it
    image.raycastTarget = false;
    tap({500, 500});  // now it passes through
    glass.getComponent<UiImage>()->raycastTarget = true;
    glass.setActive(false);
    tap({500, 500});  // inactive objects take nothing
    EXPECT_THAT(calls, ElementsAre("Choose(1)", "Choose(1)"));

    // Glass is still inactive, so this tap lands on Under itself. The list keeping its two entries
    // shows that a button which is not interactable makes no call.
    canvas.find("Under")->getComponent<Button>()->interactable = false;
    tap({500, 500});
    EXPECT_THAT(calls, ElementsAre("Choose(1)", "Choose(1)"));
}

TEST_F(UiTest, AlphaThresholdLetsTransparentPartsThrough) {
    // The 20 texels stretch over 400 canvas units from x = 300, 20 units a texel: a tap at 400
    // reads column 5 with alpha 40, about 0.16, and one at 600 reads column 15 with alpha 255. A
    // threshold of 0.5 separates the two.
    Bitmap half(20, 20);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            half.at(x, y) = {255, 255, 255, std::uint8_t(x < 10 ? 40 : 255)};  // left part faint
        }
    }
    textures.put("Test/half", half);
    SceneObject& canvas = makeCanvas();
    button("Under", canvas, {500, 500}, {400, 400}, std::int32_t(1));
    SceneObject& top = button("Top", canvas, {500, 500}, {400, 400}, std::int32_t(2));
    auto& image = *top.getComponent<UiImage>();
    image.sprite = {"Test/half"};

    tap({400, 500});  // faint part, no threshold: still a hit
    image.alphaHitTestMinimumThreshold = 0.5f;
    tap({400, 500});  // faint part: falls to the image beneath
    tap({600, 500});  // solid part
    EXPECT_THAT(calls, ElementsAre("Choose(2)", "Choose(1)", "Choose(2)"));
}

TEST_F(UiTest, CallsTakeEachArgumentKindAndCodeListenersRunAfterThem) {
    SceneObject& canvas = makeCanvas();
    SceneObject& o = button("B", canvas, {500, 500}, {200, 200});
    auto& b = *o.getComponent<Button>();
    // Replaces the call the helper added. The last two entries cannot be carried out; they must
    // leave a message and not keep the listener from running.
    b.onClick.calls = {
        {&handler->object(), "Clicks", "Hit", {}},
        {&handler->object(), "Clicks", "UseSet", true},
        {&handler->object(), "Clicks", "Take", Ref<SceneObject>(&o)},
        {&handler->object(), "Clicks", "Choose", {}},  // needs an argument: logged, skipped
        {&handler->object(), "Missing", "Hit", {}},
    };
    b.onClick.addListener([this] { calls.push_back("listener"); });

    tap({500, 500});
    EXPECT_THAT(calls, ElementsAre("Hit", "UseSet(true)", "Take(B)", "listener"));
    EXPECT_TRUE(logged("Clicks.Choose: the argument does not fit"));
    EXPECT_TRUE(logged("no Missing on \"Handler\""));
}

TEST_F(UiTest, SliderFollowsThePointerAcrossItsSlideArea) {
    SceneObject& canvas = makeCanvas();
    // 400 wide at the canvas centre: x from 760 to 1160.
    SceneObject& slider =
        makeUi("Slider", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400, 40});
    // Gives the pointer something to hit; the fill and the handle have no image of their own.
    slider.addComponent<UiImage>();
    // Both areas stretch over the whole slider without margins, so the values 0 to 1 span its full
    // 400 units.
    SceneObject& fillArea = makeUi("Fill Area", slider, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    SceneObject& fill = makeUi("Fill", fillArea, {0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {});
    SceneObject& area = makeUi("Handle Slide Area", slider, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    SceneObject& handle = makeUi("Handle", area, {0, 0}, {0, 1}, {0.5f, 0.5f}, {}, {20, 0});
    auto& s = slider.addComponent<Slider>();
    s.fillRect = &fill;
    s.handleRect = &handle;
    // The argument is left empty, and the slider's new value is what Volume receives.
    s.onValueChanged.calls.push_back({&handler->object(), "Clicks", "Volume", {}});

    // (860 - 760) / 400 = 0.25: pressing already sets the value, before any movement.
    input.press({860, 540});
    world.step(1.0f / 60);
    EXPECT_FLOAT_EQ(s.value, 0.25f);
    // (1120 - 760) / 400 = 0.9. The fill's right anchor and the handle's centre have to follow in
    // the same frame.
    input.move({1120, 545});
    world.step(1.0f / 60);
    EXPECT_FLOAT_EQ(s.value, 0.9f);
    EXPECT_FLOAT_EQ(fill.rect()->anchorMax.x, 0.9f);
    EXPECT_FLOAT_EQ(handle.position().x, 760 + 0.9f * 400);
    input.move({1500, 900});  // beyond the end, off the slider: still dragging
    world.step(1.0f / 60);
    EXPECT_FLOAT_EQ(s.value, 1);
    input.release({1500, 900});
    world.step(1.0f / 60);
    input.move({760, 540});  // no press: nothing moves
    world.step(1.0f / 60);
    EXPECT_FLOAT_EQ(s.value, 1);
    EXPECT_THAT(calls, ElementsAre("Volume(25%)", "Volume(90%)", "Volume(100%)"));

    // The value is already 1 from the drag. -3 is clamped to 0 and does count as a change, so the
    // log grows from three entries to four.
    s.setValue(1);  // unchanged: no call
    s.setValue(-3);
    EXPECT_FLOAT_EQ(s.value, 0);
    EXPECT_THAT(calls.back(), "Volume(0%)");
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(UiTest, WorldTapsHitColliderObjectsIndependentlyOfTheUi) {
    registerPhysicsComponents(registry);
    PhysicsWorld physics(world);
    makeCamera(5);  // 1080 pixels for 10 units: 108 px a unit, origin at the centre
    SceneObject& dog = world.createObject("Dog");
    dog.addComponent<Clicks>().log = &calls;
    // The dog's box spans x from -1 to 1 and the cat's, centred at 1.75 and 2.5 wide, from 0.5 to
    // 3. World x = 0.75 is therefore in both, 0 in the dog alone and 2 in the cat alone.
    dog.addComponent<BoxCollider>().size = {2, 2};
    // Nearer the camera (lower z), so on top where the two overlap.
    SceneObject& cat = world.createObject("Cat");
    cat.setPosition({1.75f, 0, -1});
    cat.addComponent<Clicks>().log = &calls;
    cat.addComponent<BoxCollider>().size = {2.5f, 2};
    SceneObject& canvas = makeCanvas();
    button("Over", canvas, {960, 540}, {100, 100}, std::int32_t(7));

    tap({960, 540});                // world (0, 0): the dog, and the button above it too
    // 0.75 units are 81 pixels, so x is 1041, outside the button that ends at 1010; that is why no
    // second Choose(7) appears.
    tap({960 + 0.75f * 108, 540});  // both boxes: the cat is on top
    input.press({960, 540});
    world.step(1.0f / 60);
    input.release({960 + 2 * 108, 540});  // released over the cat: no tap at all
    world.step(1.0f / 60);
    EXPECT_THAT(calls, ElementsAre("Choose(7)", "tap:Dog", "tap:Cat"));

    calls.clear();
    cat.getComponent<BoxCollider>()->setEnabled(false);  // a disabled collider takes no taps
    tap({960 + 0.75f * 108, 540});
    // With the cat's collider disabled and the dog inactive, nothing is left under this point, so
    // the second tap adds no entry.
    dog.setActive(false);
    tap({960 + 0.75f * 108, 540});
    EXPECT_THAT(calls, ElementsAre("tap:Dog"));
}

// Scene "Old" and scene "New" each hold a button (calling Choose(1) and Choose(2)) over a
// collider at the centre of the screen; the camera and the handler survive the change.
class SceneChangeTapTest : public UiTest {
protected:
    SceneChangeTapTest() {
        registerPhysicsComponents(registry);
        world.setSceneSource(&scenes);
        // The calls in both scenes point at the handler, and world positions depend on the camera,
        // so both have to outlive the scene they were created in.
        world.keepAcrossScenes(handler->object());
        world.keepAcrossScenes(makeCamera(5));
        scenes.scenes["Old"] = [this](World& w) { return centreTargets(w, 1, "OldThing"); };
        scenes.scenes["New"] = [this](World& w) { return centreTargets(w, 2, "NewThing"); };
    }

    // Builds the roots of a scene without placing them in the world; ownership passes to the
    // caller through the result. The logged choice and name tell which scene's targets took a tap.
    core_test::SceneResult centreTargets(World& w, std::int32_t choice, std::string thing) {
        auto canvas = std::make_unique<SceneObject>(w, "Canvas");
        canvas->addComponent<Canvas>();
        auto button = std::make_unique<SceneObject>(w, "Button");
        RectTransform& r = button->makeRect();
        // Anchors and pivot in the middle put the 100x100 button at the screen's centre with no
        // offset, above the collider at the world's origin.
        r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
        r.sizeDelta = {100, 100};
        button->addComponent<UiImage>();
        button->addComponent<Button>().onClick.calls.push_back(
            {&handler->object(), "Clicks", "Choose", choice});
        canvas->addChild(std::move(button));
        auto collider = std::make_unique<SceneObject>(w, std::move(thing));
        collider->addComponent<Clicks>().log = &calls;
        collider->addComponent<BoxCollider>().size = {2, 2};
        return core_test::rootsOf(std::move(canvas), std::move(collider));
    }

    core_test::TestScenes scenes;
    PhysicsWorld physics{world};
};

TEST_F(SceneChangeTapTest, ATapInTheFrameOfASceneChangeBelongsToTheSceneItWasMadeOn) {
    const Vec2 centre{960, 540};
    struct Case {
        const char* name;
        bool pressInTheChangeFrame;  // else the release is
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"released as the scene ends: the old scene's targets take the tap",
         false,
         {"Choose(1)", "tap:OldThing"}},
        {"pressed as the scene ends: the new scene, not started, takes nothing", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step after loading lets the old scene start, so it is ready for taps before the
        // press is queued.
        ASSERT_TRUE(world.loadSceneNow("Old"));
        world.step(1.0f / 60);
        calls.clear();
        input.press(centre);
        if (c.pressInTheChangeFrame) {
            // This requests the change; the step below carries it out, in the same frame that
            // handles the press.
            world.loadScene("New");
        }
        world.step(1.0f / 60);
        input.release(centre);
        if (!c.pressInTheChangeFrame) {
            // Here the press was handled a frame earlier, and the release shares its frame with
            // the change.
            world.loadScene("New");
        }
        world.step(1.0f / 60);
        EXPECT_EQ(world.activeSceneName(), "New");
        EXPECT_EQ(calls, c.calls);

        calls.clear();
        tap(centre);  // the new scene, once started, takes taps
        EXPECT_THAT(calls, ElementsAre("Choose(2)", "tap:NewThing"));
    }
}

}  // namespace
}  // namespace platform::render_test
