/*
 * Pins down the order in which a world creates, enables, starts, updates and destroys components,
 * and the order of the stages within a frame. Recorders append "hook:label" to one shared event
 * list and a stage probe writes to the same list, so a single comparison shows how hooks and
 * systems interleave. A test usually sets up objects, empties the list with `take()`, triggers a
 * change, steps the world and compares what was added. Forgetting a `take()` leaves setup events
 * in the next comparison. Scenes and templates come from builders stored by name, which run when
 * the world asks for them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/world_fixture.h"

namespace platform::core_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Events that name `label`, in order.
Events only(const Events& events, std::string_view label) {
    Events out;
    for (const auto& e : events) {
        // An entry without a colon, such as "draw" from the stage probe, is compared as a whole,
        // since npos + 1 wraps round to 0.
        if (e.substr(e.find(':') + 1) == label) {
            out.push_back(e);
        }
    }
    return out;
}

// Events of one hook, in order.
Events hooks(const Events& events, std::string_view hook) {
    Events out;
    for (const auto& e : events) {
        // The part before the colon must match completely: asking for "physics" doesn't pick up
        // the stage event "physics-system".
        if (e.substr(0, e.find(':')) == hook) {
            out.push_back(e);
        }
    }
    return out;
}

// Gives the position of the first match, or -1 when there is none. The result is signed so that -1
// can't be taken for a position.
std::ptrdiff_t indexOf(const Events& events, std::string_view e) {
    const auto it = std::find(events.begin(), events.end(), e);
    return it == events.end() ? -1 : it - events.begin();
}

class CoreLifecycleTest : public WorldFixture {
protected:
    // Stores builders, not objects: nothing is made until a test loads a scene or instantiates the
    // template, and each request builds afresh.
    CoreLifecycleTest() {
        // A: A1 (A1a), A2 with two components; B.
        scenes.scenes["One"] = [](World& w) -> SceneResult {
            // The two components on A2 get labels of their own; otherwise both would report the
            // object's name and their order couldn't be seen. Setting labels here is early enough,
            // because hooks wait until the tree enters the world.
            auto a2 = recorded(w, "A2");
            a2->getComponent<Recorder>()->label = "A2.first";
            a2->addComponent<Recorder>().label = "A2.second";
            return rootsOf(
                tree(recorded(w, "A"), tree(recorded(w, "A1"), recorded(w, "A1a")), std::move(a2)),
                recorded(w, "B"));
        };
        scenes.scenes["Two"] = [](World& w) -> SceneResult {
            return rootsOf(recorded(w, "C"), tree(recorded(w, "D"), recorded(w, "D1")));
        };
        // The box carries a position and a child, so tests can see that instantiating keeps the
        // local placement and brings the whole tree.
        scenes.templates["Prefabs/Box"] = [](World& w) -> TemplateResult {
            auto box = tree(recorded(w, "Box"), recorded(w, "Lid"));
            box->setLocalPosition({1, 2, 0});
            return box;
        };
    }
};

TEST_F(CoreLifecycleTest, SceneLoadCreatesDepthFirstInFileOrderThenStartsBeforeTheFirstUpdate) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    EXPECT_EQ(world.activeSceneName(), "One");
    // Each component is enabled right after its own creation, before the next one is created. A
    // create hook therefore can't count on objects further down the order being ready.
    EXPECT_THAT(take(),
                ElementsAre("create:A", "enable:A", "create:A1", "enable:A1", "create:A1a",
                            "enable:A1a", "create:A2.first", "enable:A2.first", "create:A2.second",
                            "enable:A2.second", "create:B", "enable:B"));
    steps(1);
    // Starts wait for the first step and all of them run before the first update, so an update may
    // rely on every component of the scene having started.
    EXPECT_THAT(take(),
                ElementsAre("start:A", "start:A1", "start:A1a", "start:A2.first", "start:A2.second",
                            "start:B", "update:A", "update:A1", "update:A1a", "update:A2.first",
                            "update:A2.second", "update:B"));
    steps(1);
    EXPECT_THAT(hooks(take(), "start"), IsEmpty());
}

TEST_F(CoreLifecycleTest, InactiveObjectsAreCreatedOnFirstActivationOnly) {
    scenes.scenes["Hidden"] = [](World& w) -> SceneResult {
        // H1 is active itself but sits under the inactive H. What counts is the state of the whole
        // chain, so it must stay as silent as its parent.
        return rootsOf(tree(recorded(w, "P"), tree(recorded(w, "H", false), recorded(w, "H1"))),
                       recorded(w, "Q"));
    };
    ASSERT_TRUE(world.loadSceneNow("Hidden"));
    steps(2);
    Events before = take();
    EXPECT_THAT(only(before, "H"), IsEmpty());
    EXPECT_THAT(only(before, "H1"), IsEmpty());

    SceneObject& h = *world.roots()[0]->find("H");
    h.setActive(true);
    // The hooks run inside `setActive`, without a step, parent first.
    EXPECT_THAT(take(), ElementsAre("create:H", "enable:H", "create:H1", "enable:H1"));
    steps(1);
    EXPECT_THAT(take(), ElementsAre("start:H", "start:H1", "update:P", "update:H", "update:H1",
                                    "update:Q"));

    h.setActive(false);
    h.setActive(true);
    steps(1);
    // Creation and start happen once in a component's life. Switching the object off and on again
    // runs the disable and enable hooks alone.
    EXPECT_THAT(only(take(), "H"), ElementsAre("disable:H", "enable:H", "update:H"));
}

TEST_F(CoreLifecycleTest, ADisabledComponentIsCreatedButStartsOnlyOnceEnabled) {
    scenes.scenes["Off"] = [](World& w) -> SceneResult {
        auto o = recorded(w, "O");
        // Switched off while the object is still detached, so the component enters the world
        // disabled and has no enable hook to undo.
        o->getComponent<Recorder>()->setEnabled(false);
        return rootsOf(std::move(o));
    };
    ASSERT_TRUE(world.loadSceneNow("Off"));
    steps(2);
    // Creation depends on the object being active, not on the component being enabled. The enable
    // and start hooks stay pending until `setEnabled(true)`.
    EXPECT_THAT(take(), ElementsAre("create:O"));
    Recorder& r = rec(*world.find("O"));
    EXPECT_FALSE(r.activeAndEnabled());
    r.setEnabled(true);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("enable:O", "start:O", "update:O"));
}

TEST_F(CoreLifecycleTest, InstantiateRunsCreateAndEnableInsideTheCall) {
    SceneObject& parent = world.createObject("Parent");
    parent.setLocalPosition({10, 0, 0});
    SceneObject* box = world.instantiate("Prefabs/Box", &parent);
    ASSERT_NE(box, nullptr);
    EXPECT_THAT(take(),
                ElementsAre("create:Box(Clone)", "enable:Box(Clone)", "create:Lid", "enable:Lid"));
    // Only the root of the copy gets the suffix; the child keeps its name, so lookups by name
    // inside the copy still work.
    EXPECT_EQ(box->name(), "Box(Clone)");
    EXPECT_EQ(box->child(0)->name(), "Lid");
    EXPECT_EQ(box->parent(), &parent);
    EXPECT_EQ(box->localPosition(), (Vec3{1, 2, 0}));
    // The template's (1, 2, 0) stays a local position under the new parent at (10, 0, 0), which
    // gives (11, 2, 0) in the world.
    EXPECT_EQ(box->position(), (Vec3{11, 2, 0}));

    SceneObject* root = world.instantiate("Prefabs/Box");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(world.roots().back().get(), root);
}

TEST_F(CoreLifecycleTest, InstantiateUnderAnInactiveParentWaitsForActivation) {
    SceneObject& parent = world.createObject("Parent");
    parent.setActive(false);
    SceneObject* box = world.instantiate("Prefabs/Box", &parent);
    ASSERT_NE(box, nullptr);
    // The copy exists and the pointer is valid, yet none of its components has been created. Code
    // that instantiates under an inactive parent can't rely on work done in a create hook.
    EXPECT_THAT(take(), IsEmpty());
    parent.setActive(true);
    EXPECT_THAT(take(),
                ElementsAre("create:Box(Clone)", "enable:Box(Clone)", "create:Lid", "enable:Lid"));
}

TEST_F(CoreLifecycleTest, InstantiateOfAMissingOrBrokenTemplateLogsAndReturnsNone) {
    scenes.templates["Prefabs/Broken"] = [](World&) -> TemplateResult {
        // The builder's own message has to reach the log, so that the place of the fault in the
        // content is not lost. The call itself still just returns null.
        return Error{"Prefabs/Broken.json: line 3: bad field"};
    };
    EXPECT_EQ(world.instantiate("Prefabs/Nope"), nullptr);
    EXPECT_TRUE(logged("error: cannot instantiate \"Prefabs/Nope\""));
    EXPECT_EQ(world.instantiate("Prefabs/Broken"), nullptr);
    EXPECT_TRUE(logged("line 3: bad field"));
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(CoreLifecycleTest, InstantiatedDuringAnUpdateStartsAndUpdatesFromTheNextFrame) {
    SceneObject& spawner = spawn("Spawner");
    spawn("Later");
    rec(spawner).onHook = [this](Recorder&, std::string_view hook) {
        // The frame count is already 1 during the first step, so this fires once, in the second
        // frame, after the spawner has started.
        if (hook == "update" && world.time().frameCount == 2) {
            world.instantiate("Prefabs/Box");
        }
    };
    steps(1);
    take();
    steps(1);
    // Create and enable run in the middle of the spawner's update, but the copy is not updated in
    // this frame although it stands after Later in the hierarchy.
    EXPECT_THAT(take(), ElementsAre("update:Spawner", "create:Box(Clone)", "enable:Box(Clone)",
                                    "create:Lid", "enable:Lid", "update:Later"));
    steps(1);
    EXPECT_THAT(take(), ElementsAre("start:Box(Clone)", "start:Lid", "update:Spawner",
                                    "update:Later", "update:Box(Clone)", "update:Lid"));
}

TEST_F(CoreLifecycleTest, InstantiatedDuringStartIsNotUpdatedBeforeItsOwnStart) {
    SceneObject& spawner = spawn("Spawner");
    rec(spawner).onHook = [this](Recorder&, std::string_view hook) {
        if (hook == "start") {
            world.instantiate("Prefabs/Box");
        }
    };
    steps(1);
    const Events first = take();
    // The copy appears while starts are being handed out and misses that round. It must not be
    // updated in the same frame either, since that would put its update before its start.
    EXPECT_EQ(indexOf(first, "update:Box(Clone)"), -1);
    EXPECT_NE(indexOf(first, "create:Box(Clone)"), -1);
    steps(1);
    EXPECT_THAT(only(take(), "Box(Clone)"), ElementsAre("start:Box(Clone)", "update:Box(Clone)"));
}

TEST_F(CoreLifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    SceneObject& p = spawn("P");
    SceneObject& x = spawn("X", &p);
    spawn("X1", &x);
    spawn("Y", &p);
    // These handles become empty once their target is gone, whereas the plain references `x` and
    // `p` would dangle. The checks after the step use the handles for that reason.
    Ref<SceneObject> xRef = x.ref();
    Ref<Recorder> xRec = &rec(x);
    steps(1);
    take();

    std::size_t childrenSeenAfterDestroy = 0;
    bool destroyedSeen = false;
    rec(p).onHook = [&](Recorder&, std::string_view hook) {
        if (hook == "update") {
            world.destroy(x);
            childrenSeenAfterDestroy = p.childCount();
            // The mark is visible at once and on descendants too, although the objects remain
            // attached and complete until the frame ends.
            destroyedSeen = x.destroyed() && x.find("X1")->destroyed();
        }
    };
    steps(1);
    EXPECT_EQ(childrenSeenAfterDestroy, 2u);
    EXPECT_TRUE(destroyedSeen);
    // Still updated this frame: the destruction waits for the frame's end.
    EXPECT_THAT(take(), ElementsAre("update:P", "update:X", "update:X1", "update:Y", "disable:X",
                                    "disable:X1", "destroy:X", "destroy:X1"));
    EXPECT_EQ(p.childCount(), 1u);
    EXPECT_EQ(p.child(0)->name(), "Y");
    EXPECT_FALSE(xRef);
    EXPECT_EQ(xRef.get(), nullptr);
    EXPECT_FALSE(xRec);
    EXPECT_EQ(world.find("X1"), nullptr);

    // The hook would call `destroy` on `x` again, and that reference is no longer valid. It has to
    // be cleared before the next update.
    rec(p).onHook = nullptr;
    steps(1);
    EXPECT_THAT(take(), ElementsAre("update:P", "update:Y"));
}

TEST_F(CoreLifecycleTest, DestroyingAnInactiveObjectRunsOnlyDestroyHooksOfCreatedComponents) {
    SceneObject& p = spawn("P");
    SceneObject& q = spawn("Q", &p);
    q.setActive(false);
    SceneObject& never = world.createObject("Never", &q);
    never.addComponent<Recorder>();  // under an inactive parent: never created
    take();
    world.destroy(p);
    steps(1);
    // P is marked before its first frame and still starts and updates in it. Q was created while
    // active and then switched off, so it gets the destroy hook without a second disable. The
    // component under Never was never created and gets nothing.
    EXPECT_THAT(take(), ElementsAre("start:P", "update:P", "disable:P", "destroy:P", "destroy:Q"));
}

TEST_F(CoreLifecycleTest, DestroyAfterADelay) {
    SceneObject& o = spawn("O");
    Ref<SceneObject> ref = o.ref();
    // The delay runs in game time. Four steps of 0.1 reach 0.4 and leave the object alone; the
    // fifth gets to 0.5, as 0.1f lies slightly above 0.1, and that frame removes it.
    world.destroy(o, 0.5f);
    steps(4, 0.1f);
    EXPECT_TRUE(ref);
    // A pending delay doesn't count as destroyed: the mark is set when the time is up, not when
    // the call is made.
    EXPECT_FALSE(ref->destroyed());
    steps(1, 0.1f);
    EXPECT_FALSE(ref);
    EXPECT_THAT(hooks(take(), "destroy"), ElementsAre("destroy:O"));
}

TEST_F(CoreLifecycleTest, DestroyingAComponentKeepsItsObject) {
    SceneObject& o = spawn("O");
    Recorder& second = o.addComponent<Recorder>();
    second.label = "second";
    Ref<Recorder> ref = &second;
    steps(1);
    take();
    world.destroy(second);
    EXPECT_TRUE(second.destroyed());
    steps(1);
    // A component follows the same course as an object: marked at once, still updated in this
    // frame, then disabled and destroyed at its end. The object and its other recorder are not
    // touched.
    EXPECT_THAT(take(),
                ElementsAre("update:O", "update:second", "disable:second", "destroy:second"));
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.components().size(), 1u);
    EXPECT_EQ(world.find("O"), &o);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("update:O"));
}

TEST_F(CoreLifecycleTest, SetActiveRunsEnableAndDisableHooksOfWhatChangesState) {
    SceneObject& p = spawn("P");
    SceneObject& c = spawn("C", &p);
    SceneObject& off = spawn("Off", &p);
    off.setActive(false);
    Recorder& disabled = c.addComponent<Recorder>();
    disabled.label = "C.disabled";
    disabled.setEnabled(false);
    // Adding to an active object enables the component at once, so switching it off is a real
    // change and counts as one. This is the baseline for the last check of the test.
    ASSERT_EQ(disabled.disableCount(), 1u);
    take();

    p.setActive(false);
    // Off and C.disabled are missing because they were inactive already. The hooks report a change
    // of effective state, not the call that was made.
    EXPECT_THAT(take(), ElementsAre("disable:P", "disable:C"));
    p.setActive(false);
    EXPECT_THAT(take(), IsEmpty());
    steps(1);
    EXPECT_THAT(take(), IsEmpty());

    p.setActive(true);
    EXPECT_THAT(take(), ElementsAre("enable:P", "enable:C"));
    EXPECT_EQ(rec(p).disableCount(), 1u);
    EXPECT_EQ(rec(c).disableCount(), 1u);
    EXPECT_EQ(disabled.disableCount(), 1u);  // it was off already: nothing interrupted
}

TEST_F(CoreLifecycleTest, SetEnabledRunsHooksAndStopsUpdates) {
    SceneObject& o = spawn("O");
    Recorder& r = rec(o);
    steps(1);
    take();

    r.setEnabled(false);
    EXPECT_EQ(r.disableCount(), 1u);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("disable:O"));

    r.setEnabled(true);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("enable:O", "update:O"));

    // While the object is inactive, toggling the component runs no hooks.
    o.setActive(false);
    r.setEnabled(false);
    r.setEnabled(true);
    r.setEnabled(false);
    o.setActive(true);
    // The disable comes from the object going inactive. The component ends up switched off, so
    // reactivating the object brings no enable hook.
    EXPECT_THAT(take(), ElementsAre("disable:O"));
    // One from the first `setEnabled(false)` and one from the object. The toggles in between
    // changed nothing that was in effect and aren't counted.
    EXPECT_EQ(r.disableCount(), 2u);
    r.setEnabled(true);
    r.setEnabled(false);
    // The object is active again, so switching on and off takes effect and adds the third.
    EXPECT_EQ(r.disableCount(), 3u);
}

TEST_F(CoreLifecycleTest, SetParentUnderAnInactiveObjectDisablesAndBackEnables) {
    SceneObject& hidden = spawn("Hidden");
    hidden.setActive(false);
    SceneObject& o = spawn("O");
    take();
    // Moving the object changes its effective state although its own active flag stays set. The
    // hooks run inside `setParent`, without waiting for a step.
    o.setParent(&hidden);
    EXPECT_THAT(take(), ElementsAre("disable:O"));
    o.setParent(nullptr);
    EXPECT_THAT(take(), ElementsAre("enable:O"));
}

TEST_F(CoreLifecycleTest, UpdatesFollowTheHierarchyAsItChanges) {
    SceneObject& a = spawn("A");
    SceneObject& b = spawn("B");
    SceneObject& a1 = spawn("A1", &a);
    steps(1);
    take();
    // Puts B in front of A among the roots. The update order follows the tree as it stands, not
    // the order of creation, so the next frame begins with B.
    b.setSiblingIndex(0);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("update:B", "update:A", "update:A1"));
    a1.setParent(&b);
    steps(1);
    EXPECT_THAT(take(), ElementsAre("update:B", "update:A1", "update:A"));
}

/// Classes that take frame steps and physics steps, or not, of their own or from a base.
struct Still : Component {};
// Counts its steps itself, as it is not a recorder and writes no events.
struct OnlyPhysics : Component {
    int steps = 0;
    void physicsUpdate() override { ++steps; }
};
// Declares no hook of its own, so whatever decides which components to step has to look at
// inherited overrides as well.
struct RecorderByInheritance : Recorder {};

// The world steps only components whose class has the hook, and a hook a class inherits counts.
TEST_F(CoreLifecycleTest, FrameAndPhysicsStepsReachEveryClassThatHasThem) {
    registry.add<Still>("Still");
    registry.add<OnlyPhysics>("OnlyPhysics");
    registry.add<RecorderByInheritance>("RecorderByInheritance");
    struct Case {
        const char* type;
        bool updates;
        bool stepsPhysics;
    };
    for (const Case& k :
         {Case{"Still", false, false}, Case{"OnlyPhysics", false, true},
          Case{"RecorderByInheritance", true, true}, Case{"Recorder", true, true}}) {
        const ComponentType* type = registry.find(k.type);
        ASSERT_NE(type, nullptr) << k.type;
        EXPECT_EQ(type->updates(), k.updates) << k.type;
        EXPECT_EQ(type->stepsPhysics(), k.stepsPhysics) << k.type;
    }
    SceneObject& o = world.createObject("O");
    o.addComponent<Still>();
    auto& physics = o.addComponent<OnlyPhysics>();
    auto& inherited = o.addComponent<RecorderByInheritance>();
    inherited.label = "inherited";
    inherited.recordPhysics = true;
    // Six frames of 1/60 make 0.1 s, which is five steps of 0.02. The first frame gathers less
    // than 0.02 and makes none, so all five come after the components have started and reach them.
    steps(6);  // five physics steps
    EXPECT_EQ(physics.steps, 5);
    const Events events = take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "update:inherited"), 6);
    EXPECT_EQ(std::count(events.begin(), events.end(), "physics:inherited"), 5);
}

TEST_F(CoreLifecycleTest, SceneChangeAtTheEndOfTheFrameKeepsMarkedRoots) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    SceneObject& music = spawn("Music");
    SceneObject& setting = spawn("Setting");
    SceneObject& settingChild = spawn("Inner", &setting);
    world.keepAcrossScenes(music);
    // The mark is put on a child, but whole roots are kept or dropped. Setting therefore stays,
    // with everything under it.
    world.keepAcrossScenes(settingChild);  // keeps its root
    Ref<SceneObject> a = world.find("A");
    StageProbe probe(events);
    world.setRenderer(&probe);
    steps(1);
    take();

    world.loadScene("Two");
    // The request is only noted here. The old scene remains the active one until the frame's end,
    // so code running after the call still works on it.
    EXPECT_EQ(world.activeSceneName(), "One");
    steps(1);
    const Events frame = take();
    EXPECT_EQ(probe.drawnScene, "Two");
    EXPECT_FALSE(a);
    EXPECT_EQ(world.activeSceneName(), "Two");

    // The old scene still ran its frame, then left; the new one arrived before drawing.
    const Events expected = {
        "update:A",         "update:A1",         "update:A1a",        "update:A2.first",
        "update:A2.second", "update:B",          "update:Music",      "update:Setting",
        "update:Inner",     "disable:A",         "disable:A1",        "disable:A1a",
        "disable:A2.first", "disable:A2.second", "destroy:A",         "destroy:A1",
        "destroy:A1a",      "destroy:A2.first",  "destroy:A2.second", "disable:B",
        "destroy:B",        "create:C",          "enable:C",          "create:D",
        "enable:D",         "create:D1",         "enable:D1",         "draw"};
    // The old roots leave one after the other: A's subtree is disabled and destroyed before B is
    // disabled. A destroy hook in A may therefore still find B enabled, unlike objects inside its
    // own subtree.
    EXPECT_EQ(frame, expected);

    std::vector<std::string> roots;
    for (const auto& r : world.roots()) {
        roots.push_back(r->name());
    }
    // Kept roots move ahead of the new ones, so they also update first from now on.
    EXPECT_THAT(roots, ElementsAre("Music", "Setting", "C", "D"));
    EXPECT_EQ(world.find("Setting/Inner"), &settingChild);

    steps(1);
    // The kept objects carry on with plain updates: they are not created, enabled or started a
    // second time.
    EXPECT_THAT(take(),
                ElementsAre("start:C", "start:D", "start:D1", "update:Music", "update:Setting",
                            "update:Inner", "update:C", "update:D", "update:D1", "draw"));
}

TEST_F(CoreLifecycleTest, TheLastSceneRequestOfAFrameWins) {
    scenes.scenes["Three"] = [](World& w) -> SceneResult { return rootsOf(recorded(w, "E")); };
    ASSERT_TRUE(world.loadSceneNow("One"));
    world.loadScene("Two");
    world.loadScene("Three");
    steps(1);
    EXPECT_EQ(world.activeSceneName(), "Three");
    EXPECT_EQ(world.find("C"), nullptr);
    EXPECT_NE(world.find("E"), nullptr);
    // Two is never entered, not even briefly: a later request replaces the earlier one before
    // anything of it is created in the world.
    EXPECT_EQ(indexOf(take(), "create:C"), -1);
}

TEST_F(CoreLifecycleTest, AnUnknownSceneIsLoggedAndTheSceneStays) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    steps(1);
    take();
    world.loadScene("Nowhere");
    // The name is checked when the request is made, so the message appears without a step and
    // there is nothing left to carry out at the frame's end.
    EXPECT_TRUE(logged("error: there is no scene \"Nowhere\""));
    steps(1);
    EXPECT_EQ(world.activeSceneName(), "One");
    EXPECT_NE(world.find("A"), nullptr);
    EXPECT_THAT(hooks(take(), "destroy"), IsEmpty());

    EXPECT_FALSE(world.loadSceneNow("Nowhere"));
    EXPECT_EQ(world.activeSceneName(), "One");
}

TEST_F(CoreLifecycleTest, ASceneThatFailsToBuildLeavesTheCurrentOneIntact) {
    // The builder made objects before it failed: they must never run a hook.
    scenes.scenes["Broken"] = [](World& w) -> SceneResult {
        // These objects belong to the builder's local and die when it returns the error. They
        // never entered the world, so no hook may run for them.
        auto half = rootsOf(recorded(w, "Half"));
        return Error{"scenes/Broken.json:4:7: expected a number"};
    };
    ASSERT_TRUE(world.loadSceneNow("One"));
    steps(1);
    take();
    world.loadScene("Broken");
    steps(1);
    // The scene is known by name, so the request is accepted and the failure shows when the scene
    // is built at the end of the frame. Building has to come before the old scene is taken down;
    // otherwise a failure would leave the world empty.
    EXPECT_TRUE(logged("cannot load scene \"Broken\": scenes/Broken.json:4:7: expected a number"));
    EXPECT_EQ(world.activeSceneName(), "One");
    const Events frame = take();
    EXPECT_THAT(hooks(frame, "destroy"), IsEmpty());
    EXPECT_THAT(hooks(frame, "disable"), IsEmpty());
    EXPECT_THAT(only(frame, "Half"), IsEmpty());
    EXPECT_EQ(world.roots().size(), 2u);
    steps(1);
    // One holds six recorders, A2 carrying two of them. All of them still being updated shows that
    // the failed change removed none.
    EXPECT_EQ(hooks(take(), "update").size(), 6u);

    EXPECT_FALSE(world.loadSceneNow("Broken"));
    EXPECT_EQ(world.roots().size(), 2u);
}

TEST_F(CoreLifecycleTest, WorldTeardownRunsDestroyHooks) {
    {
        WorldServices services{registry, log, store, random};
        World other(services);
        other.setService<Events>(&events);
        other.createObject("Temp").addComponent<Recorder>();
        // Drops the create and enable events, so that what remains after the block comes from the
        // teardown alone. The event list belongs to the fixture and outlives `other`, whose hooks
        // still write to it.
        take();
    }
    EXPECT_THAT(take(), ElementsAre("disable:Temp", "destroy:Temp"));
}

// Puts one probe into all five system slots, so a frame's stages land in the same event list as
// the components' hooks.
class CoreFrameOrderTest : public WorldFixture {
protected:
    CoreFrameOrderTest() {
        world.setPhysics(&probe);
        world.setTweens(&probe);
        world.setTaps(&probe);
        world.setRenderer(&probe);
        world.setInputSource(&probe);
    }
    // Binds to `events`, a member of the base fixture, which is built before this one. The
    // constructor body above can already hand out the finished probe.
    StageProbe probe{events};
};

TEST_F(CoreFrameOrderTest, OneFrameRunsEachStageInOrder) {
    scenes.scenes["Next"] = [](World& w) -> SceneResult { return rootsOf(recorded(w, "N")); };
    SceneObject& a = spawn("A");
    SceneObject& b = spawn("B");
    rec(a).recordPhysics = rec(b).recordPhysics = true;
    // Physics steps reach components that have started, and starts come after physics within a
    // frame. This frame gets A and B past that point.
    world.step(0.02f);
    take();

    // C records physics too, yet no "physics:C" is expected: the physics step of the next frame
    // runs before C has started.
    rec(spawn("C")).recordPhysics = true;  // created now, started in the next frame
    rec(a).invoke("Ping", 0);
    world.destroy(b);
    world.loadScene("Next");
    take();
    world.step(0.02f);
    // The 0.02 s frame makes exactly one physics step. A delayed call with zero delay runs after
    // all updates. The single destruction of B is finished before the scene change removes A and
    // C, and drawing comes last, so it shows the new scene.
    EXPECT_THAT(take(), ElementsAre("input", "physics:A", "physics:B", "physics-system", "start:C",
                                    "update:A", "update:B", "update:C", "Ping:A", "tweens", "taps",
                                    "disable:B", "destroy:B", "disable:A", "destroy:A", "disable:C",
                                    "destroy:C", "create:N", "enable:N", "draw"));
}

TEST_F(CoreFrameOrderTest, InputIsSampledBeforeUpdatesSeeIt) {
    struct Press : InputSource {
        void poll(double time, std::vector<InputEvent>& out) override {
            // The frames are polled at 0.02, 0.04 and 0.06, so just the second falls inside the
            // window. The margins keep rounding of the time from mattering.
            if (time > 0.03 && time < 0.05) {
                out.push_back({InputEvent::Kind::PointerDown, {5, 6}});
            }
        }
    } press;
    world.setInputSource(&press);
    std::vector<bool> seen;
    rec(spawn("O")).onHook = [&](Recorder&, std::string_view hook) {
        if (hook == "update") {
            seen.push_back(world.input().pointerWentDown());
        }
    };
    steps(3, 0.02f);
    // The press is seen by the update of the frame that polled it and is gone in the next one,
    // although no release was sent.
    EXPECT_THAT(seen, ElementsAre(false, true, false));
}

TEST_F(CoreFrameOrderTest, PhysicsStepsAtAFixedRate) {
    struct Case {
        float deltaTime;
        int frames;
        int steps;
    };
    // Time left over is carried from frame to frame: one frame of 0.01 gives no step, two give
    // one. A long frame catches up with several steps, five for 0.1.
    const Case cases[] = {
        {1.0f / 60, 6, 5}, {1.0f / 60, 600, 500}, {0.1f, 1, 5},  {0.1f, 10, 50},
        {0.02f, 50, 50},   {0.05f, 2, 5},         {0.01f, 1, 0}, {0.01f, 2, 1},
    };
    for (const Case& k : cases) {
        WorldServices services{registry, log, store, random};
        // A new world for each row, so that no leftover time from the row before shifts the count.
        World fresh(services);
        StageProbe counter(events);
        fresh.setPhysics(&counter);
        fresh.setService<Events>(&events);
        fresh.createObject("O").addComponent<Recorder>().recordPhysics = true;
        for (int i = 0; i < k.frames; ++i) {
            fresh.step(k.deltaTime);
        }
        EXPECT_EQ(counter.physicsSteps, k.steps) << k.frames << " frames of " << k.deltaTime;
        // The step length handed to physics is fixed whatever the frame time; it stays at the
        // probe's initial 0 when no step was made.
        EXPECT_EQ(counter.lastFixedDeltaTime, k.steps ? 0.02f : 0.0f);
        // The first frame's steps come before any start, so they reach no component.
        const int firstFrameSteps = static_cast<int>(k.deltaTime / 0.02f + 1e-4);
        // Ten frames of 0.1 make 50 steps, of which the first five come too early, so 45 reach the
        // component. The small amount added above keeps the cast, which truncates, from turning a
        // quotient just under 5 into 4.
        EXPECT_EQ(static_cast<int>(hooks(take(), "physics").size()), k.steps - firstFrameSteps)
            << k.frames << " frames of " << k.deltaTime;
        // Over 600 frames a float sum would drift by far more than this tolerance, so the clock
        // has to add up in double.
        EXPECT_NEAR(fresh.time().time, double(k.deltaTime) * k.frames, 1e-9);
        EXPECT_EQ(fresh.time().frameCount, static_cast<std::uint64_t>(k.frames));
    }
}

TEST_F(CoreFrameOrderTest, SixtyFramesASecondStepPhysicsOnFiveFramesOfSix) {
    spawn("O");
    std::vector<int> perFrame;
    for (int i = 0; i < 12; ++i) {
        const int before = probe.physicsSteps;
        world.step(1.0f / 60);
        perFrame.push_back(probe.physicsSteps - before);
    }
    // After n frames n / 1.2 steps are due, rounded down: 0, 1, 2, 3, 4, 5, then 5 again at the
    // seventh. The frame without a step thus comes once in six, and the pattern repeats.
    EXPECT_THAT(perFrame, ElementsAre(0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1));
}

}  // namespace
}  // namespace platform::core_test
