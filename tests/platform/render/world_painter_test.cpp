/*
 * Checks that a painter kept from frame to frame draws what a world holds at that moment, in
 * hierarchy order. A Mark appends its object's name to one shared vector instead of drawing, so a
 * frame becomes a list of names to compare. A table of changes then runs in order on one world,
 * every row starting from the state the rows above it left, and the same painter is finally turned
 * to two other worlds and back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/recording_device.h"
#include "platform/render/render_fixture.h"
#include "platform/render/world_graphic.h"

namespace platform::render_test {
namespace {

/// A world graphic that writes its object's name when painted.
class Mark : public WorldGraphic {
public:
    // With equal orders, position in the hierarchy is all that is left to decide the sequence.
    std::int32_t drawOrder() const override { return 0; }
    void paint(WorldPaint&) override { painted->push_back(object().name()); }
    std::vector<std::string>* painted = nullptr;
};

class WorldPainterTest : public RenderFixture {
protected:
    WorldPainterTest() { registry.add<Mark>("Mark"); }

    SceneObject& marked(World& in, const std::string& name, SceneObject* parent = nullptr) {
        SceneObject& o = in.createObject(name, parent);
        // A Mark writes through this pointer without a check, so it must be set before the first
        // paint.
        o.addComponent<Mark>().painted = &painted;
        return o;
    }

    std::vector<std::string> paint(World& in) {
        painted.clear();
        painter.paint(in, device, textures, {320, 180});
        return painted;
    }

    RecordingDevice device;
    WorldPainter painter;
    std::vector<std::string> painted;
};

// The painter keeps its list of graphics between frames; every kind of change to the hierarchy
// must reach the next frame's picture.
TEST_F(WorldPainterTest, EachFrameDrawsWhatTheHierarchyHoldsThen) {
    makeCamera(5);
    SceneObject& a = marked(world, "A");
    SceneObject& b = marked(world, "B");
    SceneObject& c = marked(world, "C");
    // Filled in by the row that makes D and used by a later one, so the rows can't be reordered.
    SceneObject* d = nullptr;
    struct Change {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> drawn;
    };
    const Change changes[] = {
        {"as made", [] {}, {"A", "B", "C"}},
        {"a child comes after its parent",
         [&] { d = &marked(world, "D", &a); },
         {"A", "D", "B", "C"}},
        {"a sibling moved first", [&] { c.setSiblingIndex(0); }, {"C", "A", "D", "B"}},
        {"an object switched off", [&] { b.setActive(false); }, {"C", "A", "D"}},
        {"a graphic disabled", [&] { a.getComponent<Mark>()->setEnabled(false); }, {"C", "D"}},
        {"a parent switched off hides its child", [&] { a.setActive(false); }, {"C"}},
        {"a child moved under another parent", [&] { d->setParent(&c); }, {"C", "D"}},
        {"both switched back on",
         [&] {
             // A's own Mark is still disabled from an earlier row, so only B's name returns.
             a.setActive(true);
             b.setActive(true);
         },
         {"C", "D", "B"}},
        {"a second graphic on an object",
         [&] { b.addComponent<Mark>().painted = &painted; },
         {"C", "D", "B", "B"}},
        {"an object become UI draws on its canvas", [&] { b.makeRect(); }, {"C", "D"}},
        {"an object and its children destroyed",
         [&] {
             // D was moved under C above and goes with it; B already draws on a canvas, so nothing
             // remains.
             world.destroy(c);
             world.step(1.0f / 60);
         },
         {}},
        {"a graphic enabled again", [&] { a.getComponent<Mark>()->setEnabled(true); }, {"A"}},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.what);
        ch.change();
        EXPECT_THAT(paint(world), ::testing::ElementsAreArray(ch.drawn));
        // Nothing changed in between, so a picture that differs here comes from the list the
        // painter kept.
        EXPECT_THAT(paint(world), ::testing::ElementsAreArray(ch.drawn)) << "a frame later";
    }

    // Other worlds built alike have their own graphics.
    World one{WorldServices{registry, log, store, random}};
    World two{WorldServices{registry, log, store, random}};
    for (World* w : {&one, &two}) {
        w->setService<TextureCache>(&textures);
        w->createObject("Main Camera").addComponent<Camera>().orthographicSize = 5;
        marked(*w, w == &one ? "One" : "Two");
    }
    EXPECT_THAT(paint(one), ::testing::ElementsAre("One"));
    EXPECT_THAT(paint(two), ::testing::ElementsAre("Two"));
    EXPECT_THAT(paint(world), ::testing::ElementsAre("A"));
}

}  // namespace
}  // namespace platform::render_test
