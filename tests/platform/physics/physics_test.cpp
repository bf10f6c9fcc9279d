/*
 * Runs small scenes through a World with a PhysicsWorld attached and checks which contact hooks
 * each object hears, in what order and at which physics step. Tests spawn objects carrying a
 * Probe, give them colliders and perhaps a Mover, then advance frames. Each Probe keeps its own
 * list of hooks and also appends to a Journal shared through the world, which shows the order
 * across objects. Frames are shorter than physics steps, so tests count steps when timing matters.
 * Other tests cover shape placement, loading from scene data and point queries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/store/progress_store.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Every contact hook heard, in delivery order, as "receiver<-kind:other".
using Journal = std::vector<std::string>;

// Copies the name and position at the moment of the hook instead of keeping a reference, because
// the other object may move on or be destroyed before the test looks.
struct Heard {
    std::string kind;
    std::string other;
    float otherX;
};

/// Records the contact hooks it receives.
class Probe : public Component {
public:
    std::vector<Heard> heard;
    /// Runs after each hook is recorded: how a test makes an object act at a chosen moment.
    std::function<void(Probe&, const std::string& kind, Collider& other)> onHeard;

    void onTriggerEnter(Collider& other) override { record("enter", other); }
    void onTriggerStay(Collider& other) override { record("stay", other); }
    void onTriggerExit(Collider& other) override { record("exit", other); }
    void onCollisionEnter(Collider& other) override { record("collide", other); }

    int count(const std::string& kind) const {
        return static_cast<int>(std::count_if(heard.begin(), heard.end(),
                                              [&](const Heard& h) { return h.kind == kind; }));
    }
    // Null when no such hook was heard. The pointer goes into `heard`, so it holds only until the
    // next hook is recorded.
    const Heard* first(const std::string& kind) const {
        const auto it = std::find_if(heard.begin(), heard.end(),
                                     [&](const Heard& h) { return h.kind == kind; });
        return it == heard.end() ? nullptr : &*it;
    }

private:
    // The callback comes last, so it finds its own hook already in `heard` and in the journal, and
    // whatever it causes is recorded after it.
    void record(const std::string& kind, Collider& other) {
        heard.push_back({kind, other.object().name(), other.object().position().x});
        // A world without a Journal service is allowed: the `late` world in a test below has none,
        // and its probes fill just their own lists.
        if (Journal* journal = world().service<Journal>()) {
            journal->push_back(object().name() + "<-" + kind + ":" + other.object().name());
        }
        if (onHeard) {
            onHeard(*this, kind, other);
        }
    }
};

/// Moves (and grows) its object by a fixed step at every physics step.
class Mover : public Component {
public:
    // Amounts are for one physics step, not for a second or a frame: 0.1 covers 5 units in 60
    // frames, which hold 50 steps.
    Vec2 perStep;
    Vec2 growthPerStep;
    // The object moves before the contacts of the same step are worked out, so a mover starting at
    // -3.05 is first tested at -2.95. The hand-worked positions below count on this.
    void physicsUpdate() override {
        object().translateWorld({perStep.x, perStep.y, 0});
        const Vec3 s = object().localScale();
        object().setLocalScale({s.x + growthPerStep.x, s.y + growthPerStep.y, s.z});
    }
};

/// Counts physics steps.
struct StepCounter : Component {
    // Must point at a living counter before the first step, since physicsUpdate writes through it
    // without a check.
    std::size_t* steps = nullptr;
    void physicsUpdate() override { ++*steps; }
};

// Shorter than a physics step: 60 frames hold 50 steps, so 6 frames hold 5 and some frames run
// none. Tests that need exactly one more step call `untilStep` instead of counting frames.
constexpr float kFrame = 1.0f / 60;

// Boxes are triggers by default and circles are solid, so the usual pair is a zone and something
// solid crossing it. One trigger in the pair is enough for both sides to hear the trigger hooks.
BoxCollider& addBox(SceneObject& o, Vec2 size, bool trigger = true) {
    auto& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return box;
}
CircleCollider& addCircle(SceneObject& o, float radius, bool trigger = false) {
    auto& circle = o.addComponent<CircleCollider>();
    circle.radius = radius;
    circle.isTrigger = trigger;
    return circle;
}

// Gives each test a fresh world with physics, a shared journal and a step count. The order of the
// data members matters, as they are built from top to bottom and destroyed in reverse.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        registerPhysicsComponents(registry);
        registry.add<Probe>("Probe");
        registry.add<Mover>("Mover");
        registry.add<StepCounter>("StepCounter");
        world.setService<Journal>(&journal);
        // An ordinary object does the counting, so `steps` advances only while Clock is alive and
        // active; `untilStep` would loop for ever without it.
        world.createObject("Clock").addComponent<StepCounter>().steps = &steps;
    }

    /// A root object at `position` carrying a Probe.
    SceneObject& spawn(std::string name, Vec3 position = {}) {
        // The Probe is added here, ahead of the colliders the test adds later, and `probe` expects
        // to find it. An object made with createObject alone has none.
        SceneObject& o = world.createObject(std::move(name));
        o.setPosition(position);
        o.addComponent<Probe>();
        return o;
    }
    static Probe& probe(SceneObject& o) { return *o.getComponent<Probe>(); }

    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            world.step(kFrame);
        }
    }
    /// Frames until the next physics step has run (at most two at 1/60 s).
    void untilStep() {
        const std::size_t before = steps;
        while (steps == before) {
            world.step(kFrame);
        }
    }

    ComponentRegistry registry;
    Log log;
    ProgressStore store{makeMemoryStoreBackend()};
    Random random;
    // Built from the four members above it, so it has to stay below them.
    World world{{registry, log, store, random}};
    // Declared after the world it joins, so it is built on a finished world and destroyed before
    // it.
    PhysicsWorld physics{world};
    Journal journal;
    std::size_t steps = 0;
};

// Crossing a zone -----------------------------------------------------------------------------

struct Crossing {
    const char* name;
    std::function<void(SceneObject& zone)> makeZone;
    std::function<void(SceneObject& mover)> makeMover;
    // The mover's x on the first step it overlaps the zone and on the first step it no longer
    // does, worked out by hand from the shapes (boxes count 0.01 of skin, circles none).
    float enterX;
    float exitX;
};

// Each parameter is one Crossing, so the same walk is repeated for each pair of shapes.
class CrossingTest : public PhysicsTest, public ::testing::WithParamInterface<Crossing> {};

// The mover starts at x = -3.05 and moves 0.1 a step, so it sits at -2.95, -2.85, ... on
// successive steps: never within 0.04 of a border.
TEST_P(CrossingTest, EntersOnFirstOverlapStaysEveryStepAndExitsOnFirstStepOut) {
    const Crossing& c = GetParam();
    SceneObject& zone = spawn("Zone");
    c.makeZone(zone);
    SceneObject& mover = spawn("Mover", {-3.05f, 0, 0});
    c.makeMover(mover);
    mover.addComponent<Mover>().perStep = {0.1f, 0};

    frames(90);  // 75 steps: well past the zone
    ASSERT_GT(mover.position().x, 3.0f);

    // Of the positions from enterX up to the one before exitX, the first gives the enter and the
    // rest give a stay each. From -1.05 to 1.15 there are 22 positions, so 21 stays. The rounding
    // absorbs float error in the division.
    const int expectedStays = static_cast<int>(std::lround((c.exitX - c.enterX) / 0.1f)) - 1;
    for (Probe* p : {&probe(zone), &probe(mover)}) {
        SCOPED_TRACE(p->object().name());
        EXPECT_EQ(p->count("enter"), 1);
        EXPECT_EQ(p->count("stay"), expectedStays);
        EXPECT_EQ(p->count("exit"), 1);
        EXPECT_EQ(p->count("collide"), 0);
        ASSERT_FALSE(p->heard.empty());
        // The counts alone would not catch a wrong order; with one enter first and one exit last,
        // the stays must lie between them.
        EXPECT_EQ(p->heard.front().kind, "enter");
        EXPECT_EQ(p->heard.back().kind, "exit");
    }
    // The zone saw where the mover was at each event.
    EXPECT_NEAR(probe(zone).first("enter")->otherX, c.enterX, 1e-3);
    // The tolerance covers the error of adding 0.1 many times in floats, and is far below the 0.1
    // that a step too early or too late would show.
    EXPECT_NEAR(probe(zone).first("exit")->otherX, c.exitX, 1e-3);
    EXPECT_EQ(probe(mover).first("enter")->other, "Zone");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CrossingTest,
    ::testing::Values(Crossing{"CircleThroughBox",
                               [](SceneObject& z) {
                                   // Contact reaches 1 + 0.01 + 0.1 = 1.11 from the centre. At
                                   // -1.15 the mover is still outside and at -1.05 inside; it is
                                   // last inside at 1.05 and out at 1.15.
                                   addBox(z, {2, 2});
                               },
                               [](SceneObject& m) { addCircle(m, 0.1f); }, -1.05f, 1.15f},
                      Crossing{"BoxThroughCircle", [](SceneObject& z) { addCircle(z, 1.5f, true); },
                               [](SceneObject& m) {
                                   // Here the skin belongs to the mover: 1.5 + 0.1 + 0.01 = 1.61,
                                   // so it enters at -1.55 and is out at 1.65.
                                   addBox(m, {0.2f, 0.2f}, false);
                               },
                               -1.55f, 1.65f},
                      Crossing{"CircleThroughCircle", [](SceneObject& z) { addCircle(z, 1, true); },
                               [](SceneObject& m) { addCircle(m, 0.1f); }, -1.05f, 1.15f},
                      Crossing{"ZoneScaledUnevenly",
                               [](SceneObject& z) {
                                   // Only the x scale matters for this walk: half of 4, plus 0.01
                                   // and 0.1, reaches 2.11. Using the y scale of 2 would bring the
                                   // entry to -1.05.
                                   z.setLocalScale({4, 2, 1});
                                   addBox(z, {1, 1});
                               },
                               [](SceneObject& m) { addCircle(m, 0.1f); }, -2.05f, 2.15f},
                      Crossing{"CircleRadiusScaledByLargerAxis",
                               [](SceneObject& z) {
                                   addBox(z, {2, 2});
                               },
                               [](SceneObject& m) {
                                   // The circle stays a circle and takes the larger scale: 0.1 * 5
                                   // = 0.5, reaching 1.51 with the box. Taking the x scale of 3
                                   // would reach only 1.31, and the entry would come two steps
                                   // later.
                                   m.setLocalScale({3, 5, 1});
                                   addCircle(m, 0.1f);
                               },
                               -1.45f, 1.55f},
                      Crossing{"OffsetScalesWithObject",
                               [](SceneObject& z) {
                                   // The offset grows to 1 and the box to 2 x 2, so it spans x
                                   // from 0 to 2. With skin and radius the contact runs from -0.11
                                   // to 2.11.
                                   z.setLocalScale({2, 2, 1});
                                   addBox(z, {1, 1}).offset = {0.5f, 0};
                               },
                               [](SceneObject& m) { addCircle(m, 0.1f); }, -0.05f, 2.15f},
                      Crossing{"NegativeScaleMirrorsOffset",
                               [](SceneObject& z) {
                                   // The offset becomes -1 and the box spans -2 to 0, so contact
                                   // runs from -2.11 to 0.11. The size must still count as
                                   // positive, or the box would be treated as having no area.
                                   z.setLocalScale({-2, 2, 1});
                                   addBox(z, {1, 1}).offset = {0.5f, 0};
                               },
                               [](SceneObject& m) { addCircle(m, 0.1f); }, -2.05f, 0.15f},
                      Crossing{"TurnedAndScaledByParent",
                               [](SceneObject& z) {
                                   SceneObject& parent = z.world().createObject("Turned");
                                   parent.setLocalEulerAngles({0, 0, 90});
                                   parent.setLocalScale({2, 1, 1});
                                   // With `false` the zone takes on the parent's turn and scale
                                   // instead of keeping its own place in the world. The upright
                                   // box is 1 wide, so contact reaches 0.5 + 0.01 + 0.1 = 0.61.
                                   z.setParent(&parent, false);
                                   // The parent's scale comes before its turn: 4 x 1, then stood
                                   // upright.
                                   addBox(z, {2, 1});
                               },
                               [](SceneObject& m) { addCircle(m, 0.1f); }, -0.55f, 0.65f}),
    [](const auto& info) { return std::string(info.param.name); });

// The lightning pattern: a zone that grows while something is inside keeps one contact, and
// reaches further objects as it grows.
TEST_F(PhysicsTest, GrowingZoneKeepsItsContactsAndReachesFurther) {
    SceneObject& bolt = spawn("Bolt");
    bolt.setLocalScale({1, 0.2f, 1});
    addBox(bolt, {1, 1});
    bolt.addComponent<Mover>().growthPerStep = {0, 0.05f};
    SceneObject& inside = spawn("Inside");
    addCircle(inside, 0.05f);
    SceneObject& above = spawn("Above", {0, 1.02f, 0});
    addCircle(above, 0.05f);
    float reachedAtScale = 0;
    // Reads the scale inside the hook, since the bolt goes on growing and its scale after the run
    // would no longer tell when the contact began.
    probe(above).onHeard = [&](Probe&, const std::string& kind, Collider&) {
        if (kind == "enter") {
            reachedAtScale = bolt.localScale().y;
        }
    };

    frames(60);  // 50 steps: to a y scale of 2.7

    EXPECT_EQ(probe(inside).count("enter"), 1);
    EXPECT_EQ(probe(inside).count("exit"), 0);
    // Of the 50 steps the first gives the enter and the other 49 a stay each. Resizing must not
    // rebuild the contact, or further enters and exits would appear.
    EXPECT_EQ(probe(inside).count("stay"), 49);
    EXPECT_EQ(probe(above).count("enter"), 1);
    // Its top (half the scale, plus the box skin of 0.01) first reaches the circle at 1.95.
    EXPECT_NEAR(reachedAtScale, 1.95f, 1e-3);
}

// A zone that shrinks lets go of what it no longer covers, and a zone scaled to nothing touches
// nothing until it grows back.
TEST_F(PhysicsTest, ShrinkingZoneLetsGoAndAZoneOfNoSizeTouchesNothing) {
    SceneObject& zone = spawn("Zone");
    zone.setLocalScale({1, 2.5f, 1});
    addBox(zone, {1, 1});
    zone.addComponent<Mover>().growthPerStep = {0, -0.05f};
    SceneObject& edge = spawn("Edge", {0, 1.0f, 0});
    addCircle(edge, 0.05f);
    SceneObject& middle = spawn("Middle");
    addCircle(middle, 0.05f);
    float leftAtScale = 0;
    // As with the growing zone, the scale is read at the moment of the exit, while the zone is
    // still shrinking.
    probe(edge).onHeard = [&](Probe&, const std::string& kind, Collider&) {
        if (kind == "exit") {
            leftAtScale = zone.localScale().y;
        }
    };

    frames(48);  // 40 steps: to a y scale of 0.5

    EXPECT_EQ(probe(edge).count("enter"), 1);
    EXPECT_EQ(probe(edge).count("exit"), 1);
    // The top (half the scale, plus the box skin of 0.01) drops below the circle's bottom, 0.95,
    // under a scale of 1.88: still touching at 1.90, gone at 1.85.
    EXPECT_NEAR(leftAtScale, 1.85f, 0.051f);
    // At a y scale of 0.5 the zone still reaches 0.25 up and down from the centre, where the
    // middle circle sits.
    EXPECT_EQ(probe(middle).count("exit"), 0);

    // Stops the shrinking first; otherwise the Mover would change the scale set on the next line
    // at the following step.
    zone.getComponent<Mover>()->growthPerStep = {0, 0};
    zone.setLocalScale({1, 0, 1});
    frames(6);
    EXPECT_EQ(probe(middle).count("exit"), 1);
    zone.setLocalScale({1, 1, 1});
    frames(6);
    // The second enter comes after the zone has grown back; the first was at the start of the
    // test.
    EXPECT_EQ(probe(middle).count("enter"), 2);
}

// Rotation ------------------------------------------------------------------------------------

// A 2 x 1 box turned 17°: its corner (1, 0.5) lies at (0.810, 0.771) and its bounding box
// reaches x = 1.103, y = 0.771.
struct TurnedPoint {
    const char* name;
    Vec2 point;
    bool inside;
};

// The parameter chooses where the 17° turn is stored: on a parent when true, on the zone itself
// when false. Both must place the same shape.
class TurnedBoxTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {
protected:
    SceneObject& makeTurnedZone() {
        SceneObject& zone = spawn("Zone");
        if (GetParam()) {
            SceneObject& parent = world.createObject("Parent");
            parent.setLocalEulerAngles({0, 0, 17});
            zone.setParent(&parent, false);
        } else {
            zone.setLocalEulerAngles({0, 0, 17});
        }
        addBox(zone, {2, 1});
        return zone;
    }
};

TEST_P(TurnedBoxTest, TouchesWhereTheTurnedCornerIsNotItsBoundingBox) {
    // Turning a point back by 17° puts it in the box's own frame, where inside means |x| up to 1
    // and |y| up to 0.5. (0.777, 0.708) becomes about (0.95, 0.45), inside. (1.05, 0.70) becomes
    // (1.21, 0.36) and (0.95, -0.45) becomes (0.78, -0.71), both outside by more than the dot's
    // radius and the skin.
    const TurnedPoint points[] = {
        {"InsideTurnedCorner", {0.777f, 0.708f}, true},  // outside the unturned box
        {"InBoundingBoxOnly", {1.05f, 0.70f}, false},
        {"InUnturnedBoxOnly", {0.95f, -0.45f}, false},
        {"Centre", {0, 0}, true},
    };
    SceneObject& zone = makeTurnedZone();
    for (const TurnedPoint& p : points) {
        addCircle(spawn(p.name, {p.point.x, p.point.y, 0}), 0.02f);
    }
    frames(3);

    for (const TurnedPoint& p : points) {
        SCOPED_TRACE(p.name);
        SceneObject& dot = *world.find(p.name);
        EXPECT_EQ(probe(dot).count("enter"), p.inside ? 1 : 0);
        const auto hits = physics.collidersAt(p.point);
        // The dot's own circle is also at the point, so the result is searched for the zone and
        // not tested for being empty.
        const bool queried = std::any_of(hits.begin(), hits.end(),
                                         [&](Collider* c) { return &c->object() == &zone; });
        EXPECT_EQ(queried, p.inside);
    }
    EXPECT_EQ(probe(zone).count("enter"), 2);
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedBoxTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ByParent" : "Itself"; });

// A collider placed, then turned in each way an object can turn: the shape placed at the next
// step follows, as a fresh reading of the object's world angle says.
TEST_F(PhysicsTest, ShapesFollowEveryTurnOfTheirObjects) {
    struct Turn {
        const char* what;
        std::function<void(SceneObject& parent, SceneObject& object)> turn;
    };
    // The turns build on each other: the bar stands at 40°, then at -35° after the rotate, then at
    // 85° once the parent is at 120°. Reordering the entries changes the angles that get tested.
    const Turn turns[] = {
        {"turned itself",
         [](auto&, auto& o) {
             o.setLocalEulerAngles({0, 0, 40});
         }},
        {"rotated",
         [](auto&, auto& o) {
             o.rotate({0, 0, -75});
         }},
        {"parent turned",
         [](auto& p, auto&) {
             p.setLocalEulerAngles({0, 0, 120});
         }},
        {"given world angles",
         [](auto&, auto& o) {
             o.setEulerAngles({0, 0, 200});
         }},
        {"tipped out of the plane",
         [](auto&, auto& o) {
             o.setLocalEulerAngles({180, 0, 30});
         }},
        {"both turned back",
         [](auto& p, auto& o) {
             p.setLocalEulerAngles({0, 0, 0});
             o.setLocalEulerAngles({0, 0, 0});
         }},
    };
    SceneObject& parent = world.createObject("Parent");
    SceneObject& bar = spawn("Bar");
    bar.setParent(&parent, false);
    BoxCollider& box = addBox(bar, {4, 0.2f});
    // A dot on the bar's unturned length: touched only while the bar lies along the x axis.
    addCircle(spawn("Dot", {1.5f, 0, 0}), 0.02f);
    frames(2);
    for (const Turn& t : turns) {
        t.turn(parent, bar);
        untilStep();
        const float angle = bar.eulerAngles().z * std::numbers::pi_v<float> / 180;
        const float placed = box.placed().angle;
        // Cosine and sine are compared instead of the angles, because 200° and -160° are the same
        // turn but different numbers.
        EXPECT_NEAR(std::cos(placed), std::cos(angle), 1e-5) << t.what;
        EXPECT_NEAR(std::sin(placed), std::sin(angle), 1e-5) << t.what;
        const bool along = std::abs(std::sin(angle)) < 0.01f;
        // The dot is always at this point. The 4-long bar joins it when it lies along the x axis,
        // making two colliders.
        EXPECT_EQ(physics.collidersAt({1.5f, 0}).size(), along ? 2u : 1u) << t.what;
    }
    EXPECT_EQ(probe(bar).count("enter"), 2);  // at the start and after turning back
}

// Leaving without moving ------------------------------------------------------------------------

struct Withdrawal {
    const char* name;
    // Called with false to take the mover out of play and with true to bring it back, each time by
    // the means the case names.
    std::function<void(SceneObject& mover, bool present)> set;
    // Whether the mover's own components hear the exit (they cannot while it is inactive).
    bool moverHearsExit;
};

class WithdrawalTest : public PhysicsTest, public ::testing::WithParamInterface<Withdrawal> {};

TEST_P(WithdrawalTest, EndsContactWithExitOnNextStepAndStartsAfreshWhenBack) {
    const Withdrawal& w = GetParam();
    SceneObject& zone = spawn("Zone");
    addBox(zone, {2, 2});
    SceneObject& mover = spawn("Mover");
    addCircle(mover, 0.2f);
    // Brings the pair to a settled contact, with its enter delivered and stays running. The
    // asserts below stop the test if that start is missing, since the rest would mean nothing.
    untilStep();
    frames(6);
    ASSERT_EQ(probe(zone).count("enter"), 1);
    ASSERT_GT(probe(zone).count("stay"), 0);

    journal.clear();
    w.set(mover, false);
    EXPECT_THAT(journal, IsEmpty()) << "the exit waits for the next step";
    untilStep();
    if (w.moverHearsExit) {
        // The order is part of the check: in these pairs the zone, created first, hears before the
        // mover.
        EXPECT_THAT(journal, ElementsAre("Zone<-exit:Mover", "Mover<-exit:Zone"));
    } else {
        EXPECT_THAT(journal, ElementsAre("Zone<-exit:Mover"));
    }
    journal.clear();
    frames(12);
    EXPECT_THAT(journal, IsEmpty()) << "nothing while withdrawn";

    // The mover never left the zone's area, yet coming back starts a new contact: an enter on the
    // first step and a stay only on the one after.
    w.set(mover, true);
    untilStep();
    EXPECT_THAT(journal, ElementsAre("Zone<-enter:Mover", "Mover<-enter:Zone"));
    journal.clear();
    untilStep();
    EXPECT_THAT(journal, ElementsAre("Zone<-stay:Mover", "Mover<-stay:Zone"));
}

TEST_P(WithdrawalTest, WithdrawnAndBackBetweenStepsGivesExitBeforeEnter) {
    const Withdrawal& w = GetParam();
    SceneObject& zone = spawn("Zone");
    addBox(zone, {2, 2});
    SceneObject& mover = spawn("Mover");
    addCircle(mover, 0.2f);
    untilStep();
    untilStep();
    journal.clear();

    // No step runs between the two calls, so at the next step the pair overlaps just as it did
    // before. The withdrawal must be remembered all the same: the old contact ends and a new one
    // begins within one step, with no stay.
    w.set(mover, false);
    w.set(mover, true);
    untilStep();
    EXPECT_THAT(journal, ElementsAre("Zone<-exit:Mover", "Mover<-exit:Zone", "Zone<-enter:Mover",
                                     "Mover<-enter:Zone"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WithdrawalTest,
    ::testing::Values(
        Withdrawal{"ColliderDisabled",
                   [](SceneObject& m, bool on) { m.getComponent<Collider>()->setEnabled(on); },
                   true},
        Withdrawal{"ObjectDeactivated", [](SceneObject& m, bool on) { m.setActive(on); }, false},
        Withdrawal{"ParentDeactivated",
                   [](SceneObject& m, bool on) {
                       // The holder is made on the first call and used again on later ones. The
                       // mover's own active flag is left alone, so this tests that being inactive
                       // through a parent counts.
                       if (!m.parent()) {
                           m.setParent(&m.world().createObject("Holder"));
                       }
                       m.parent()->setActive(on);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// Destruction ----------------------------------------------------------------------------------

// The projectile pattern: one side destroys an object when they meet; the survivor still hears
// the exit, from a stand-in that keeps the lost collider's name, tag and settings.
class DestroyTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DestroyTest, SurvivorHearsExitFromStandInAndNothingDangles) {
    const bool destroyZone = GetParam();
    SceneObject& zone = spawn("Zone");
    zone.setTag("Field");
    addBox(zone, {2, 2}, false);
    SceneObject& hazard = spawn("Hazard", {-1.6f, 0.3f, 0});
    hazard.setTag("Danger");
    addCircle(hazard, 0.25f).isTrigger = true;
    // The reach is 1 + 0.01 + 0.25 = 1.26, so starting from -1.6 the hazard meets the zone on its
    // fourth step, at -1.2. The 20 frames leave steps over for the exit and for anything wrongly
    // sent after it.
    hazard.addComponent<Mover>().perStep = {0.1f, 0};
    SceneObject& doomed = destroyZone ? zone : hazard;
    SceneObject& survivor = destroyZone ? hazard : zone;
    // The doomed object destroys itself from within its own enter hook, so the contact pair is
    // being delivered while one side is marked to go.
    probe(doomed).onHeard = [](Probe& self, const std::string& kind, Collider&) {
        if (kind == "enter") {
            self.world().destroy(self.object());
        }
    };
    const std::string doomedTag = doomed.tag();
    Ref<Collider> standIn;
    Vec3 lostAt;
    probe(survivor).onHeard = [&](Probe&, const std::string& kind, Collider& other) {
        if (kind == "exit") {
            standIn = &other;
            EXPECT_EQ(other.object().tag(), doomedTag);
            EXPECT_FALSE(other.enabled());
            EXPECT_FALSE(other.object().activeInHierarchy());
            EXPECT_EQ(other.isTrigger, !destroyZone);
            if (destroyZone) {
                auto* box = dynamic_cast<BoxCollider*>(&other);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->size, (Vec2{2, 2}));
            } else {
                auto* circle = dynamic_cast<CircleCollider*>(&other);
                ASSERT_NE(circle, nullptr);
                EXPECT_EQ(circle->radius, 0.25f);
            }
            lostAt = other.object().position();
        }
    };
    const std::string doomedName = doomed.name();
    const Vec3 doomedAt = doomed.position();  // the zone does not move; the hazard does

    frames(20);

    const Probe& heard = probe(survivor);
    ASSERT_EQ(heard.count("enter"), 1);
    ASSERT_EQ(heard.count("exit"), 1);
    EXPECT_EQ(heard.first("exit")->other, doomedName);
    EXPECT_EQ(heard.heard.back().kind, "exit") << "nothing after the exit";
    EXPECT_FALSE(standIn) << "the stand-in lives only for the delivery";
    if (destroyZone) {
        EXPECT_EQ(lostAt, doomedAt);
    } else {
        EXPECT_GT(lostAt.x, doomedAt.x) << "the stand-in keeps the last pose";
    }
    EXPECT_EQ(physics.colliderCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sides, DestroyTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "ZoneDestroyed" : "HazardDestroyed";
});

TEST_F(PhysicsTest, BothSidesDestroyedInOneFrameDeliverNothing) {
    SceneObject& a = spawn("A");
    addBox(a, {1, 1});
    SceneObject& b = spawn("B");
    addBox(b, {1, 1});
    untilStep();
    untilStep();
    journal.clear();
    world.destroy(a);
    world.destroy(b);
    world.step(kFrame);  // they go at the end of this frame
    // Hooks delivered during the frame of destruction are legitimate, since both objects still
    // existed then. Clearing here limits the check to what follows.
    journal.clear();
    frames(6);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(physics.colliderCount(), 0u);
}

// Disabled colliders ---------------------------------------------------------------------------

class PassThroughTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PassThroughTest, ObjectPassingWithItsColliderDisabledGetsNothing) {
    const bool disableMover = GetParam();
    SceneObject& zone = spawn("Zone");
    Collider& zoneCollider = addBox(zone, {2, 2});
    SceneObject& mover = spawn("Mover", {-3.05f, 0, 0});
    Collider& moverCollider = addCircle(mover, 0.2f);
    // After 50 steps the mover is at -3.05 + 5 = 1.95, beyond the reach of 1 + 0.01 + 0.2 = 1.21,
    // so switching the collider on again there meets nothing.
    mover.addComponent<Mover>().perStep = {0.1f, 0};
    (disableMover ? moverCollider : zoneCollider).setEnabled(false);

    frames(60);  // 50 steps: through the zone and out
    ASSERT_GT(mover.position().x, 1.5f);
    (disableMover ? moverCollider : zoneCollider).setEnabled(true);
    frames(12);

    // Neither a late enter nor an exit may appear once the collider is back on: the overlap that
    // went by while it was disabled leaves no trace.
    EXPECT_THAT(journal, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sides, PassThroughTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "MoverDisabled" : "ZoneDisabled";
});

// Who hears what ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, TwoSolidCollidersHearOnlyCollisionEnterOncePerMeeting) {
    SceneObject& wall = spawn("Wall");
    addBox(wall, {1, 4}, false);
    SceneObject& ball = spawn("Ball", {-2.05f, 0, 0});
    addCircle(ball, 0.3f);
    Mover& mover = ball.addComponent<Mover>();
    mover.perStep = {0.1f, 0};
    frames(60);  // 50 steps: through and out at x = 2.95
    // Turning round brings the ball back from 2.95 to -2.05, a second meeting. The first contact
    // must have ended unheard for this one to count as new.
    mover.perStep = {-0.1f, 0};
    frames(60);  // back through again

    EXPECT_EQ(probe(wall).count("collide"), 2);
    EXPECT_EQ(probe(ball).count("collide"), 2);
    EXPECT_EQ(probe(ball).heard.size(), 2u) << "no trigger hooks between solid colliders";
}

TEST_F(PhysicsTest, OnlyStartedEnabledComponentsHearContacts) {
    world.step(kFrame);  // the next frame's step comes before the new objects start
    SceneObject& zone = spawn("Zone");
    addBox(zone, {2, 2});
    // A second Probe on the same object, so one contact reaches an enabled and a disabled
    // component together. `probe(zone)` still gives the first, and a hook wrongly sent to this one
    // would add a second Zone entry to the journal.
    Probe& disabled = zone.addComponent<Probe>();
    disabled.setEnabled(false);
    SceneObject& mover = spawn("Mover");
    addCircle(mover, 0.2f);

    untilStep();  // the overlap begins here, before any start hook
    EXPECT_THAT(journal, IsEmpty());
    untilStep();
    // The enter is not kept for later: components that had not started when the contact began hear
    // a stay as their first hook.
    EXPECT_THAT(journal, ElementsAre("Zone<-stay:Mover", "Mover<-stay:Zone"));
    EXPECT_TRUE(disabled.heard.empty());

    disabled.setEnabled(true);
    frames(6);
    EXPECT_GT(disabled.count("stay"), 0);
    // Enabling a component in the middle of a contact does not start the contact again for it.
    EXPECT_EQ(disabled.count("enter"), 0);
}

// The box and circle overlap fully and are both triggers, so belonging to the same object is all
// that keeps them from a contact. The shapeless box lies on the same spot and must add nothing
// either.
TEST_F(PhysicsTest, CollidersOfOneObjectNeverTouchEachOther) {
    SceneObject& both = spawn("Both");
    addBox(both, {2, 2});
    addCircle(both, 0.5f, true);
    SceneObject& shapeless = spawn("Shapeless");  // zero scale: no area, no contact
    shapeless.setLocalScale({0, 0, 1});
    addBox(shapeless, {2, 2});
    frames(6);
    EXPECT_THAT(journal, IsEmpty());
}

TEST_F(PhysicsTest, ColliderAddedFromHookJoinsAndIsHeardNextStep) {
    SceneObject& zone = spawn("Zone");
    addBox(zone, {2, 2});
    SceneObject& mover = spawn("Mover", {-1.5f, 0, 0});
    addCircle(mover, 0.2f);
    mover.addComponent<Mover>().perStep = {0.1f, 0};
    probe(zone).onHeard = [](Probe& self, const std::string& kind, Collider& other) {
        // The spark enters the zone too and calls this hook again; without the check on the name,
        // each spark would create another.
        if (kind == "enter" && other.object().name() == "Mover") {
            SceneObject& spark = self.world().createObject("Spark");
            spark.setPosition({0, 0.8f, 0});  // inside the zone, off the mover's path
            spark.addComponent<Probe>();
            auto& c = spark.addComponent<CircleCollider>();
            c.radius = 0.1f;
        }
    };
    frames(30);
    SceneObject* spark = world.find("Spark");
    ASSERT_NE(spark, nullptr);
    // Created while contacts were being delivered, the spark still gets exactly one enter, neither
    // lost nor doubled.
    EXPECT_EQ(probe(*spark).count("enter"), 1);
    EXPECT_EQ(probe(*spark).first("enter")->other, "Zone");
}

TEST_F(PhysicsTest, JoinsCollidersEnabledBeforeItAndLetsGoWhenDestroyed) {
    // A second world with no physics yet, so its colliders are enabled before there is anything to
    // join. The fixture's own `physics` serves `world` and takes no part here.
    World late{{registry, log, store, random}};
    SceneObject& zone = late.createObject("Zone");
    addBox(zone, {2, 2});
    Probe& heard = zone.addComponent<Probe>();
    SceneObject& asleep = late.createObject("Asleep");
    addCircle(asleep, 0.2f);
    asleep.setActive(false);
    addCircle(late.createObject("Ball"), 0.2f);
    {
        PhysicsWorld joined(late);
        // The zone and the ball; the collider on the inactive object is left out.
        EXPECT_EQ(joined.colliderCount(), 2u);
        late.step(kFrame);
        late.step(kFrame);
        EXPECT_EQ(heard.count("enter"), 1);
        EXPECT_EQ(heard.first("enter")->other, "Ball");
    }
    // The physics withdraws its service when destroyed, so a lookup gives null instead of a
    // dangling pointer.
    EXPECT_EQ(late.service<PhysicsWorld>(), nullptr);
    zone.getComponent<Collider>()->setEnabled(false);  // must not reach the gone physics
    // Enabling a collider must also work once the physics is gone, as disabling one does on the
    // line above.
    asleep.setActive(true);
    late.step(kFrame);
    // The contact was still open when the physics went, but no exit is sent for it, not even at a
    // later step.
    EXPECT_EQ(heard.count("exit"), 0);
}

TEST_F(PhysicsTest, SceneDataSetsTheRegisteredFields) {
    const auto root = std::filesystem::path(ZHUXI_TEST_BINARY_DIR) / "physics-content";
    // Clears what an interrupted earlier run may have left; the removal at the end is reached only
    // when no assert stops the test.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "scenes" / "Field.json") << R"({"objects": [
        {"name": "Gate", "position": [5, 0, 0], "components": [
            {"type": "BoxCollider", "isTrigger": true, "offset": [0.5, 0], "size": [3, 4]}]},
        {"name": "Orb", "components": [
            {"type": "CircleCollider", "enabled": false, "offset": [1, 2], "radius": 2}]}]})";
    ContentLoader loader(root, registry);
    // The world has to know its scene source before it can load a scene by name.
    world.setSceneSource(&loader);
    ASSERT_TRUE(world.loadSceneNow("Field"));

    auto* gate = world.find("Gate")->getComponent<BoxCollider>();
    auto* orb = world.find("Orb")->getComponent<CircleCollider>();
    ASSERT_TRUE(gate && orb);
    EXPECT_TRUE(gate->isTrigger);
    EXPECT_EQ(gate->size, (Vec2{3, 4}));
    EXPECT_FALSE(orb->enabled());
    EXPECT_EQ(orb->offset, (Vec2{1, 2}));
    EXPECT_EQ(orb->radius, 2.0f);
    EXPECT_EQ(physics.colliderCount(), 1u) << "the disabled circle takes no part";
    // The gate spans x 4 .. 7 and y -2 .. 2 around its offset centre (5.5, 0).
    EXPECT_THAT(physics.collidersAt({6.9f, 1.9f}), ElementsAre(gate));
    EXPECT_THAT(physics.collidersAt({3.9f, 0}), IsEmpty());
    std::filesystem::remove_all(root);
}

// Point queries -----------------------------------------------------------------------------------

TEST_F(PhysicsTest, PointQueryListsTopmostFirstAtCurrentTransforms) {
    SceneObject& back = spawn("Back", {0, 0, 5});
    addBox(back, {4, 4});
    SceneObject& first = spawn("FirstAtZero");
    addCircle(first, 1);
    SceneObject& front = spawn("Front", {0.5f, 0, -2});
    addBox(front, {2, 2}, false);
    SceneObject& later = spawn("LaterAtZero");
    addBox(later, {1, 1});
    SceneObject& off = spawn("Disabled");
    addBox(off, {4, 4}).setEnabled(false);
    SceneObject& hidden = spawn("Inactive");
    addBox(hidden, {4, 4});
    hidden.setActive(false);
    SceneObject& far = spawn("Elsewhere", {10, 0, -9});
    addBox(far, {1, 1});
    frames(3);

    // Turns the query's result into names in the order returned, so the checks below test the
    // order as well as the members.
    const auto names = [&](Vec2 p) {
        std::vector<std::string> out;
        for (Collider* c : physics.collidersAt(p)) {
            out.push_back(c->object().name());
        }
        return out;
    };
    // A lower z is nearer: Front at -2 comes first and Back at 5 last. At equal z the object
    // created later wins, so LaterAtZero precedes FirstAtZero. The disabled and inactive boxes
    // cover the point as well but are not listed.
    EXPECT_THAT(names({0.2f, 0.2f}), ElementsAre("Front", "LaterAtZero", "FirstAtZero", "Back"));
    EXPECT_THAT(names({1.8f, -1.8f}), ElementsAre("Back"));
    EXPECT_THAT(names({30, 0}), IsEmpty());

    // Moved after the last step: the query sees where it is now.
    far.setPosition({1.8f, -1.8f, -9});
    // No step runs after the move, so the shapes placed at the last step would still have
    // Elsewhere at x = 10. Its z of -9 puts it ahead of Back.
    EXPECT_THAT(names({1.8f, -1.8f}), ElementsAre("Elsewhere", "Back"));
}

}  // namespace
}  // namespace platform
