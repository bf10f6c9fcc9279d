/*
 * Checks when delayed calls run and when they are dropped, using Recorder components that log
 * hooks and operations as "name:object". A test schedules calls with invoke or directly on
 * world.delayedCalls(), steps the world and compares the logged events in order. Within a step the
 * updates come first and the due calls after them, sorted by due time and then by order of
 * scheduling. The fixture steps one frame and throws its events away, so tests start with
 * components that are already running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/world_fixture.h"

namespace platform::core_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float kFrame = 0.1f;

class CoreDelayedCallsTest : public WorldFixture {
protected:
    CoreDelayedCallsTest() : a(rec(spawn("A"))), b(rec(spawn("B"))), c(rec(spawn("C"))) {
        steps(1, kFrame);
        take();
    }

    // The operations that ran during the next frame.
    Events frame() {
        // Hook events such as updates are filtered out below, so tests can compare the operations
        // alone, in the order they ran.
        world.step(kFrame);
        Events calls;
        for (const auto& e : take()) {
            if (e.starts_with("Ping:") || e.starts_with("Pong:") || e.starts_with("Chain:")) {
                calls.push_back(e);
            }
        }
        return calls;
    }

    // The name must be a registered operation, because the lookup gives null for an unknown one
    // and the result is dereferenced.
    const Operation& operation(const char* name) const {
        return *registry.find("Recorder")->operation(name);
    }

    // References are initialised in the order of declaration, so this order, not the one in the
    // constructor's list, decides which object is spawned first. The tests expect updates in the
    // order A, B, C.
    Recorder& a;
    Recorder& b;
    Recorder& c;
};

TEST_F(CoreDelayedCallsTest, OperationsAreRegisteredByName) {
    const ComponentType& type = *registry.find("Recorder");
    EXPECT_NE(type.operation("Ping"), nullptr);
    EXPECT_NE(type.operation("Chain"), nullptr);
    // Names are case-sensitive, and the Update hook cannot be called as an operation.
    EXPECT_EQ(type.operation("ping"), nullptr);
    EXPECT_EQ(type.operation("Update"), nullptr);
}

TEST_F(CoreDelayedCallsTest, CallsRunInTheFrameTheyFallDueIn) {
    // The frames end 0.1, 0.2 and 0.3 seconds from now. Pong:C, due at 0.25, waits for the third
    // frame and runs before Ping:A, due at 0.3. Adding 0.1f three times need not give exactly
    // 0.3f, so due times are compared with a little slack.
    a.invoke("Ping", 0.3f);
    b.invoke("Ping", 0.1f);
    a.invoke("Pong", 0.2f);
    c.invoke("Pong", 0.25f);
    EXPECT_EQ(world.delayedCalls().pending(), 4u);
    EXPECT_THAT(frame(), ElementsAre("Ping:B"));
    EXPECT_THAT(frame(), ElementsAre("Pong:A"));
    EXPECT_THAT(frame(), ElementsAre("Pong:C", "Ping:A"));
    EXPECT_THAT(frame(), IsEmpty());
    EXPECT_EQ(world.delayedCalls().pending(), 0u);
}

TEST_F(CoreDelayedCallsTest, ALongFrameRunsEveryDueCallInDueOrder) {
    a.invoke("Ping", 0.7f);
    b.invoke("Ping", 0.05f);
    c.invoke("Pong", 0.4f);
    a.invoke("Pong", 0.01f);
    b.invoke("Pong", 2.0f);  // not due yet
    // One step passes the due times 0.01, 0.05, 0.4 and 0.7, so these calls run in that order,
    // whatever the order of scheduling; the one at 2.0 stays pending.
    world.step(1.0f);
    EXPECT_THAT(take(), ElementsAre("update:A", "update:B", "update:C", "Pong:A", "Ping:B",
                                    "Pong:C", "Ping:A"));
    EXPECT_EQ(world.delayedCalls().pending(), 1u);
}

TEST_F(CoreDelayedCallsTest, CallsDueTogetherRunInSchedulingOrder) {
    // Enough calls that a heap without a tie-break would reorder some.
    const struct {
        Recorder* target;
        const char* op;
    } order[] = {{&c, "Pong"}, {&a, "Ping"}, {&b, "Pong"}, {&a, "Pong"},
                 {&c, "Ping"}, {&b, "Ping"}, {&a, "Ping"}, {&c, "Pong"},
                 {&b, "Pong"}, {&a, "Pong"}, {&c, "Ping"}, {&b, "Ping"}};
    Events expected;
    for (const auto& call : order) {
        call.target->invoke(call.op, 0.2f);
        expected.push_back(std::string(call.op) + ":" + call.target->name());
    }
    b.invoke("Ping", 0.15f);  // scheduled last, due first
    expected.insert(expected.begin(), "Ping:B");
    // This frame ends at 0.1, before anything is due. The next reaches 0.2, where the call for
    // 0.15 and the twelve for 0.2 all run.
    frame();
    EXPECT_EQ(frame(), expected);
}

TEST_F(CoreDelayedCallsTest, AZeroDelayCallFromInsideACallRunsNextFrame) {
    a.invoke("Chain", 0.1f);
    // Chain schedules a Ping without delay, which is already due at this frame's time. It still
    // waits a frame, so calls that schedule each other cannot keep one frame going for ever.
    EXPECT_THAT(frame(), ElementsAre("Chain:A"));
    EXPECT_THAT(frame(), ElementsAre("Ping:A"));
}

TEST_F(CoreDelayedCallsTest, AZeroDelayCallFromAnUpdateRunsAfterEveryUpdateOfThatFrame) {
    a.onHook = [](Recorder& r, std::string_view hook) {
        // The call is scheduled before the due calls of this frame are run, so it needs no extra
        // frame, unlike one scheduled from inside a call.
        if (hook == "update") {
            r.invoke("Ping", 0);
        }
    };
    world.step(kFrame);
    EXPECT_THAT(take(), ElementsAre("update:A", "update:B", "update:C", "Ping:A"));
}

TEST_F(CoreDelayedCallsTest, ANewCallDoesNotHoldBackOnesAlreadyDue) {
    // B's call falls due within the slack of the next frame's time; A's Chain, due earlier,
    // schedules a call for that very time while the due calls run.
    const double next = world.time().time + kFrame;
    // The Ping that Chain schedules for the time next sorts ahead of B's call at next + 5e-7. If
    // the run simply stopped at that new call, B's would be held back a frame although it was due.
    world.delayedCalls().schedule(next - 0.05, a, operation("Chain"));
    world.delayedCalls().schedule(next + 5e-7, b, operation("Ping"));
    EXPECT_THAT(frame(), ElementsAre("Chain:A", "Ping:B"));
    EXPECT_THAT(frame(), ElementsAre("Ping:A"));
}

// What counts is the state at the moment the call falls due: the component must exist and be
// enabled. An inactive object or parent does not stop the call.
TEST_F(CoreDelayedCallsTest, ACallIsDroppedOnlyWhenItsComponentIsGoneOrDisabledWhenDue) {
    struct Case {
        const char* what;
        std::function<void(World&, SceneObject& parent, SceneObject& target)> act;
        bool inDueFrame;  // act during the due frame's updates, else right after scheduling
        bool runs;
    };
    const Case cases[] = {
        {"untouched", [](World&, SceneObject&, SceneObject&) {}, false, true},
        {"component disabled",
         [](World&, SceneObject&, SceneObject& t) {
             t.getComponent<Recorder>()->setEnabled(false);
         },
         false, false},
        {"component disabled and enabled again",
         [](World&, SceneObject&, SceneObject& t) {
             t.getComponent<Recorder>()->setEnabled(false);
             t.getComponent<Recorder>()->setEnabled(true);
         },
         false, true},
        {"component disabled in the due frame",
         [](World&, SceneObject&, SceneObject& t) {
             t.getComponent<Recorder>()->setEnabled(false);
         },
         true, false},
        {"object inactive", [](World&, SceneObject&, SceneObject& t) { t.setActive(false); }, false,
         true},
        {"parent inactive", [](World&, SceneObject& p, SceneObject&) { p.setActive(false); }, false,
         true},
        {"object destroyed", [](World& w, SceneObject&, SceneObject& t) { w.destroy(t); }, false,
         false},
        {"object destroyed in the due frame",
         [](World& w, SceneObject&, SceneObject& t) { w.destroy(t); }, true, false},
        {"parent destroyed in the due frame",
         [](World& w, SceneObject& p, SceneObject&) { w.destroy(p); }, true, false},
        {"component destroyed",
         [](World& w, SceneObject&, SceneObject& t) { w.destroy(*t.getComponent<Recorder>()); },
         false, false},
        {"component destroyed in the due frame",
         [](World& w, SceneObject&, SceneObject& t) { w.destroy(*t.getComponent<Recorder>()); },
         true, false},
    };
    for (const Case& k : cases) {
        // Parent and target hang under one holder, so a single destroy cleans up whichever of them
        // the case has left.
        SceneObject& holder = world.createObject("Holder");
        SceneObject& parent = spawn("P", &holder);
        SceneObject& target = spawn("T", &parent);
        world.step(kFrame);
        rec(target).invoke("Ping", 0.2f);
        // With a delay of 0.2 and frames of 0.1, the call falls due in the second frame from here.
        // Acting in the parent's update of that frame comes just before the due calls run.
        const std::uint64_t dueFrame = world.time().frameCount + 2;
        if (k.inDueFrame) {
            rec(parent).onHook = [&](Recorder&, std::string_view hook) {
                if (hook == "update" && world.time().frameCount == dueFrame) {
                    k.act(world, parent, target);
                }
            };
        } else {
            k.act(world, parent, target);
        }
        take();
        EXPECT_THAT(frame(), IsEmpty()) << k.what;
        const Events due = frame();
        if (k.runs) {
            EXPECT_THAT(due, ElementsAre("Ping:T")) << k.what;
        } else {
            EXPECT_THAT(due, IsEmpty()) << k.what;
        }
        // The hook refers to variables of this pass of the loop, so its object has to be gone
        // before the next pass. The pending count then shows that dropped calls leave the queue
        // and are not merely skipped.
        world.destroy(holder);
        world.step(kFrame);
        EXPECT_EQ(world.delayedCalls().pending(), 0u) << k.what;
    }
}

TEST_F(CoreDelayedCallsTest, ACallOnAnObjectOfALeftSceneIsDropped) {
    scenes.scenes["Old"] = [](World& w) -> SceneResult { return rootsOf(recorded(w, "Old")); };
    // The new scene also has an object called "Old", so a call that looked up its target by name
    // would wrongly run there.
    scenes.scenes["New"] = [](World& w) -> SceneResult { return rootsOf(recorded(w, "Old")); };
    ASSERT_TRUE(world.loadSceneNow("Old"));
    rec(*world.find("Old")).invoke("Ping", 0.15f);
    world.loadScene("New");
    EXPECT_THAT(frame(), IsEmpty());
    EXPECT_THAT(frame(), IsEmpty());  // the object of the same name in the new scene is another
}

TEST_F(CoreDelayedCallsTest, AnUnknownOperationNameIsAProgrammingError) {
    // This style starts the test afresh in a new process instead of only forking the current one,
    // which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(a.invoke("NextTalk", 1), "Recorder has no operation named \"NextTalk\"");
}

}  // namespace
}  // namespace platform::core_test
