/*
 * Checks the tree of scene objects: names and paths, active state, lookup, sibling order,
 * reparenting and finding components by class. Most tests build a few objects in the fixture's
 * world, change the tree and compare the result by object address or by name order. Two lookups
 * are contrasted: SceneObject::find walks child names and ignores active state, while World::find
 * gives only objects active in the hierarchy. The last test follows a detached tree as it is
 * handed to the world, using the recorded hook events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/world_fixture.h"

namespace platform::core_test {
namespace {

using ::testing::ElementsAre;

// Adds helpers that turn sibling order into a list of names, so an order can be compared in one
// expectation.
class CoreHierarchyTest : public WorldFixture {
protected:
    // Reads through childCount() and child(i), so the names come in the order that positions give.
    std::vector<std::string> childNames(const SceneObject& o) const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < o.childCount(); ++i) {
            names.push_back(o.child(i)->name());
        }
        return names;
    }
    // Roots have no parent to ask, so their order is read from the world.
    std::vector<std::string> rootNames() const {
        std::vector<std::string> names;
        for (const auto& r : world.roots()) {
            names.push_back(r->name());
        }
        return names;
    }
};

TEST_F(CoreHierarchyTest, NameAndTag) {
    SceneObject& o = world.createObject("Player");
    EXPECT_EQ(o.name(), "Player");
    EXPECT_EQ(o.tag(), "Untagged");
    o.setName("Dog");
    o.setTag("NPC");
    EXPECT_EQ(o.name(), "Dog");
    EXPECT_EQ(o.tag(), "NPC");
    // Lookup goes by the current name: after the rename the old one must find nothing.
    EXPECT_EQ(world.find("Dog"), &o);
    EXPECT_EQ(world.find("Player"), nullptr);
}

// Separates an object's own switch, activeSelf, from the combined answer, activeInHierarchy, which
// needs the object and its ancestors to be on.
TEST_F(CoreHierarchyTest, ActiveInHierarchyFollowsEveryAncestor) {
    SceneObject& a = world.createObject("A");
    SceneObject& b = world.createObject("B", &a);
    SceneObject& c = world.createObject("C", &b);

    // Turning A off leaves the switches of B and C on; only their combined answer changes.
    a.setActive(false);
    EXPECT_FALSE(a.activeSelf());
    EXPECT_TRUE(b.activeSelf());
    EXPECT_TRUE(c.activeSelf());
    EXPECT_FALSE(b.activeInHierarchy());
    EXPECT_FALSE(c.activeInHierarchy());

    a.setActive(true);
    // Now the middle object is off: C is inactive through B although A, further up, is active.
    b.setActive(false);
    EXPECT_TRUE(a.activeInHierarchy());
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(c.activeSelf());
}

// Whether an object is active in the hierarchy is kept with it: every way an object or its
// ancestors change leaves every object of the tree with the answer its ancestors give.
TEST_F(CoreHierarchyTest, ActiveInHierarchyStaysRightAsTheTreeChanges) {
    SceneObject& off = world.createObject("Off");
    off.setActive(false);
    SceneObject& a = world.createObject("A");
    SceneObject& b = world.createObject("B", &a);
    SceneObject& c = world.createObject("C", &b);
    // Works the answer out afresh from the parent links and each activeSelf, as a yardstick for
    // the kept value.
    const auto walked = [](const SceneObject& o) {
        for (const SceneObject* at = &o; at; at = at->parent()) {
            if (!at->activeSelf()) {
                return false;
            }
        }
        return true;
    };
    // Checks the four objects after each step, not just the one changed, since a change must reach
    // descendants and leave other branches alone.
    const auto expectRight = [&](const char* after) {
        for (const SceneObject* o : {&off, &a, &b, &c}) {
            EXPECT_EQ(o->activeInHierarchy(), walked(*o)) << o->name() << " after " << after;
        }
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another, so their order matters. For example, C is turned off while
    // its ancestors are on and stays off when Off goes off and B returns to A; only "C turned on"
    // brings it back.
    const Step changes[] = {
        {"B under an inactive object", [&] { b.setParent(&off); }},
        {"the inactive object turned on", [&] { off.setActive(true); }},
        {"C turned off", [&] { c.setActive(false); }},
        {"the holder turned off again", [&] { off.setActive(false); }},
        {"B back under A", [&] { b.setParent(&a); }},
        {"C turned on", [&] { c.setActive(true); }},
        {"B to the roots", [&] { b.setParent(nullptr); }},
        {"A off, B under it keeping its local pose",
         [&] {
             // A is turned off first, so B moves from the active roots under an inactive parent,
             // this time by the call that keeps the local pose.
             a.setActive(false);
             b.setParent(&a, false);
         }},
        {"a new child of the inactive A", [&] { world.createObject("D", &a); }},
    };
    expectRight("the start");
    for (const Step& s : changes) {
        s.change();
        expectRight(s.what);
    }
    // D was made inside a step and is not among the objects expectRight() looks at, so it is
    // checked here by itself.
    SceneObject* d = a.find("D");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->activeInHierarchy());
    // One switch must reach D, the direct child, and C, two levels down through B.
    a.setActive(true);
    EXPECT_TRUE(d->activeInHierarchy());
    EXPECT_TRUE(c.activeInHierarchy());
}

/// Something some component classes also are, beside components.
struct Labelled {
    virtual ~Labelled() = default;
    std::string label = "labelled";
};
struct Plain : Component {};
struct PlainAndLabelled : Component, Labelled {};
// Has Recorder as a base, so a search for Recorder must find this derived class too.
struct RecorderAndLabelled : Recorder, Labelled {};
// Bases in the opposite order, so the Component part does not come first and a pointer must be
// adjusted when going from one base to the other.
struct LabelledFirst : Labelled, Component {};

// Searches for a component by its exact class, by a base class and by Labelled, which is not a
// component class at all.
TEST_F(CoreHierarchyTest, ComponentsAreFoundByTheirClassOrAnyClassTheyDeriveFrom) {
    registry.add<Plain>("Plain");
    registry.add<PlainAndLabelled>("PlainAndLabelled");
    registry.add<RecorderAndLabelled>("RecorderAndLabelled");
    SceneObject& o = world.createObject("O");
    Plain& plain = o.addComponent<Plain>();
    PlainAndLabelled& labelled = o.addComponent<PlainAndLabelled>();
    SceneObject& r = world.createObject("R");
    RecorderAndLabelled& both = r.addComponent<RecorderAndLabelled>();
    // Registered after components of the other types are already in use, so a late type must be
    // found as well.
    registry.add<LabelledFirst>("LabelledFirst");
    SceneObject& f = world.createObject("F");
    LabelledFirst& first = f.addComponent<LabelledFirst>();
    // Asked twice: the second answer comes from what the type remembers, for other components
    // of the type too (the mixin lies in a different place in each class).
    for (int round = 0; round < 2; ++round) {
        SceneObject& another = world.createObject("Another");
        // A new object each round, so the answer must belong to this component and not to one
        // found earlier for the same type.
        PlainAndLabelled& again = another.addComponent<PlainAndLabelled>();
        again.label = "again";
        // The static_cast gives the address of the Labelled part inside the object, which is what
        // the search has to return.
        EXPECT_EQ(another.getComponent<Labelled>(), static_cast<Labelled*>(&again));
        EXPECT_EQ(f.getComponent<Labelled>(), static_cast<Labelled*>(&first));
        EXPECT_EQ(f.getComponent<LabelledFirst>(), &first);
        EXPECT_EQ(o.getComponent<Plain>(), &plain);
        EXPECT_EQ(o.getComponent<PlainAndLabelled>(), &labelled);
        EXPECT_EQ(o.getComponent<Labelled>(), static_cast<Labelled*>(&labelled));
        // Misses are asked for in both rounds as well, so a remembered "no" has to stay a "no".
        EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
        EXPECT_EQ(r.getComponent<Recorder>(), static_cast<Recorder*>(&both));
        EXPECT_EQ(r.getComponent<Labelled>(), static_cast<Labelled*>(&both));
        EXPECT_EQ(r.getComponent<Plain>(), nullptr);
        // The static type is Component here; a component without the Labelled base gives null, and
        // so does a null pointer.
        EXPECT_EQ(componentAs<Labelled>(static_cast<Component*>(&plain)), nullptr);
        EXPECT_EQ(componentAs<Labelled>(static_cast<Component*>(nullptr)), nullptr);
    }
    EXPECT_EQ(r.getComponent<Labelled>()->label, "labelled");
}

TEST_F(CoreHierarchyTest, ChildrenKeepOrderAndAreReachedByPosition) {
    SceneObject& p = world.createObject("P");
    SceneObject& a = world.createObject("A", &p);
    SceneObject& b = world.createObject("B", &p);
    SceneObject& c = world.createObject("C", &p);

    EXPECT_EQ(p.childCount(), 3u);
    EXPECT_EQ(p.child(0), &a);
    EXPECT_EQ(p.child(1), &b);
    EXPECT_EQ(p.child(2), &c);
    // One past the end gives null rather than failing.
    EXPECT_EQ(p.child(3), nullptr);
    // The largest size_t; a bounds check that added one to the index would wrap to 0 and let it
    // through.
    EXPECT_EQ(p.child(static_cast<std::size_t>(-1)), nullptr);
    EXPECT_EQ(a.child(0), nullptr);
    EXPECT_EQ(b.parent(), &p);
    EXPECT_EQ(p.parent(), nullptr);
    EXPECT_EQ(&c.root(), &p);
    EXPECT_EQ(b.siblingIndex(), 1u);
}

// The target index is the position the child has afterwards, and one past the last place is
// clamped to it.
TEST_F(CoreHierarchyTest, SetSiblingIndexMovesAndClamps) {
    struct Case {
        std::size_t move;  // which child
        std::size_t to;
        std::vector<std::string> expected;
    };
    // Moving child 0 to 2 takes A out, leaving B, C, D, and puts it back at index 2: B, C, A, D.
    // Moving it to 99 ends at index 3, the last of four.
    const Case cases[] = {
        {2, 0, {"C", "A", "B", "D"}},  {0, 2, {"B", "C", "A", "D"}}, {1, 1, {"A", "B", "C", "D"}},
        {0, 99, {"B", "C", "D", "A"}}, {3, 1, {"A", "D", "B", "C"}},
    };
    for (const Case& k : cases) {
        // Each case gets its own parent with four fresh children, since the one before left them
        // reordered.
        SceneObject& p = world.createObject("P");
        for (const char* n : {"A", "B", "C", "D"}) {
            world.createObject(n, &p);
        }
        SceneObject& moved = *p.child(k.move);
        moved.setSiblingIndex(k.to);
        EXPECT_EQ(childNames(p), k.expected) << "child " << k.move << " to " << k.to;
        // The reported index must agree with the list, with 3 as the highest for four children.
        EXPECT_EQ(moved.siblingIndex(), std::min<std::size_t>(k.to, 3));
        world.destroy(p);
        steps(1);
    }
}

// Objects without a parent are ordered among the world's roots, and moving one shifts the others
// just as with children.
TEST_F(CoreHierarchyTest, RootsHaveSiblingIndicesToo) {
    world.createObject("A");
    world.createObject("B");
    SceneObject& c = world.createObject("C");
    EXPECT_EQ(c.siblingIndex(), 2u);
    c.setSiblingIndex(0);
    EXPECT_THAT(rootNames(), ElementsAre("C", "A", "B"));
    EXPECT_EQ(c.siblingIndex(), 0u);
}

// Each part of the path is matched against direct children only, and active state plays no part.
TEST_F(CoreHierarchyTest, ObjectFindTakesChildPathsThroughInactiveObjects) {
    SceneObject& canvas = world.createObject("Canvas");
    SceneObject& talk = world.createObject("Talk", &canvas);
    SceneObject& text = world.createObject("Text", &talk);
    SceneObject& secondTalk = world.createObject("Talk", &canvas);
    SceneObject& other = world.createObject("Other", &secondTalk);
    // Talk is off for the lookups that follow, which must still go through it.
    talk.setActive(false);

    EXPECT_EQ(canvas.find("Talk"), &talk);  // first of two same-named children
    EXPECT_EQ(canvas.find("Talk/Text"), &text);
    EXPECT_EQ(talk.find("Text"), &text);
    EXPECT_EQ(canvas.find("Text"), nullptr);        // children only, not deeper descendants
    EXPECT_EQ(canvas.find("Talk/Other"), nullptr);  // the first "Talk" decides
    EXPECT_EQ(canvas.find("Canvas"), nullptr);      // the path starts below the object
    // A path that runs past a childless object gives null, not the last object reached.
    EXPECT_EQ(canvas.find("Talk/Text/More"), nullptr);
    EXPECT_EQ(canvas.find(""), nullptr);
    // Other could not be reached from Canvas by name, but it can from its own parent.
    EXPECT_EQ(secondTalk.find("Other"), &other);
}

// The path may begin at any object, not just a root, but from there each part must be a direct
// child.
TEST_F(CoreHierarchyTest, WorldFindReturnsOnlyObjectsActiveInHierarchy) {
    SceneObject& canvas = world.createObject("Canvas");
    SceneObject& talk = world.createObject("Talk", &canvas);
    SceneObject& text = world.createObject("Text", &talk);
    SceneObject& dark = world.createObject("Dark", &canvas);

    EXPECT_EQ(world.find("Canvas"), &canvas);
    EXPECT_EQ(world.find("Text"), &text);
    EXPECT_EQ(world.find("Canvas/Talk/Text"), &text);
    // Starts at Talk, which is not a root; "Canvas/Text" below fails because Text is not a direct
    // child of Canvas.
    EXPECT_EQ(world.find("Talk/Text"), &text);
    EXPECT_EQ(world.find("Canvas/Text"), nullptr);
    EXPECT_EQ(world.find("Nobody"), nullptr);

    // Hides Talk and what lies under it, by name and by path, while its sibling Dark is still
    // found.
    talk.setActive(false);
    EXPECT_EQ(world.find("Talk"), nullptr);
    EXPECT_EQ(world.find("Text"), nullptr);
    EXPECT_EQ(world.find("Canvas/Talk/Text"), nullptr);
    EXPECT_EQ(world.find("Dark"), &dark);

    talk.setActive(true);
    // Now only the last part is off: its parent can be found, the full path cannot.
    text.setActive(false);
    EXPECT_EQ(world.find("Canvas/Talk"), &talk);
    EXPECT_EQ(world.find("Canvas/Talk/Text"), nullptr);

    // Turning the root off hides Dark as well, whose own switch is still on.
    canvas.setActive(false);
    EXPECT_EQ(world.find("Canvas"), nullptr);
    EXPECT_EQ(world.find("Dark"), nullptr);
}

TEST_F(CoreHierarchyTest, WorldFindTriesRootsFirstThenDepthFirst) {
    SceneObject& first = world.createObject("First");
    // The inner call runs first, making A under First, so this X lies two levels below a root
    // while the one under Second lies one level below.
    SceneObject& deep = world.createObject("X", &world.createObject("A", &first));
    SceneObject& second = world.createObject("Second");
    SceneObject& shallow = world.createObject("X", &second);

    EXPECT_EQ(world.find("X"), &deep);  // depth-first, not breadth-first
    SceneObject& rootX = world.createObject("X");
    EXPECT_EQ(world.find("X"), &rootX);  // roots before any descendant
    rootX.setActive(false);
    deep.setActive(false);
    // With the root X and the deep X both off, the search goes on to the remaining active one.
    EXPECT_EQ(world.find("X"), &shallow);
}

// An inactive match must not end the search, although it comes first in tree order.
TEST_F(CoreHierarchyTest, WorldFindSkipsAnInactiveMatchForALaterActiveOne) {
    SceneObject& a = world.createObject("A");
    SceneObject& hidden = world.createObject("Panel", &a);
    SceneObject& b = world.createObject("B");
    SceneObject& shown = world.createObject("Panel", &b);
    hidden.setActive(false);
    EXPECT_EQ(world.find("Panel"), &shown);
}

TEST_F(CoreHierarchyTest, PathNamesEveryAncestor) {
    SceneObject& canvas = world.createObject("Canvas");
    SceneObject& talk = world.createObject("Talk", &canvas);
    SceneObject& text = world.createObject("Text", &talk);
    EXPECT_EQ(canvas.path(), "Canvas");
    EXPECT_EQ(text.path(), "Canvas/Talk/Text");
    // The path reflects the current parent, so Talk drops out of it after the move.
    text.setParent(&canvas);
    EXPECT_EQ(text.path(), "Canvas/Text");
}

TEST_F(CoreHierarchyTest, SetParentAppendsAndCanReturnToTheRoots) {
    SceneObject& p = world.createObject("P");
    SceneObject& q = world.createObject("Q");
    SceneObject& a = world.createObject("A", &p);
    world.createObject("B", &p);
    world.createObject("C", &q);

    // A moved object goes to the end of its new parent's children, after C, and leaves no gap
    // among the old ones.
    a.setParent(&q);
    EXPECT_EQ(a.parent(), &q);
    EXPECT_THAT(childNames(p), ElementsAre("B"));
    EXPECT_THAT(childNames(q), ElementsAre("C", "A"));

    // A null parent makes the object a root, placed after the existing roots P and Q.
    a.setParent(nullptr);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_THAT(childNames(q), ElementsAre("C"));
    EXPECT_THAT(rootNames(), ElementsAre("P", "Q", "A"));
}

TEST_F(CoreHierarchyTest, SetParentMayKeepTheWorldPoseOrTheLocalOne) {
    SceneObject& p = world.createObject("P");
    p.setLocalPosition({10, 0, 0});
    p.setLocalEulerAngles({0, 0, 90});
    p.setLocalScale({2, 2, 1});

    // Made as a root, so the local pose set here is also its world pose until the move.
    SceneObject& kept = world.createObject("Kept");
    kept.setLocalPosition({1, 2, 0});
    kept.setLocalEulerAngles({0, 0, 30});
    kept.setLocalScale({4, 4, 1});
    // True keeps the world pose, so the local one must be worked out anew: 10 - 2y = 1 gives y =
    // 4.5, 2x = 2 gives x = 1, and the scale becomes 4 / 2 = 2.
    kept.setParent(&p, true);
    EXPECT_NEAR(kept.position().x, 1, 1e-4);
    EXPECT_NEAR(kept.position().y, 2, 1e-4);
    EXPECT_NEAR(kept.eulerAngles().z, 30, 1e-3);
    EXPECT_NEAR(kept.lossyScale().x, 4, 1e-5);
    // In P's frame: P maps local (x, y) to (10 - 2y, 2x).
    EXPECT_NEAR(kept.localPosition().x, 1, 1e-4);
    EXPECT_NEAR(kept.localPosition().y, 4.5, 1e-4);
    EXPECT_NEAR(kept.localScale().x, 2, 1e-5);

    SceneObject& moved = world.createObject("Moved");
    moved.setLocalPosition({1, 2, 0});
    moved.setLocalEulerAngles({0, 0, 30});
    // False keeps the local numbers, so the object moves in the world: (1, 2) lands at (10 - 4, 2)
    // = (6, 2), and the angle becomes 90 + 30 = 120.
    moved.setParent(&p, false);
    EXPECT_EQ(moved.localPosition(), (Vec3{1, 2, 0}));
    EXPECT_EQ(moved.localEulerAngles(), (Vec3{0, 0, 30}));
    EXPECT_NEAR(moved.position().x, 6, 1e-4);
    EXPECT_NEAR(moved.position().y, 2, 1e-4);
    EXPECT_NEAR(moved.eulerAngles().z, 120, 1e-3);
}

// The same promise with turns about several axes, where angles cannot simply be added or
// subtracted.
TEST_F(CoreHierarchyTest, SetParentKeepsAWorldPoseBetweenParentsTurnedIn3D) {
    SceneObject& from = world.createObject("From");
    from.setLocalPosition({3, -1, 2});
    from.setLocalEulerAngles({30, 40, 0});
    SceneObject& to = world.createObject("To");
    to.setLocalPosition({-5, 4, 0});
    to.setLocalEulerAngles({-20, 10, 70});
    // The scale is equal on the three axes; an unequal one combined with rotation could shear the
    // object, and no position, rotation and scale could then keep its pose.
    to.setLocalScale({2, 2, 2});
    SceneObject& o = world.createObject("O", &from);
    o.setLocalPosition({1, 2, 3});
    o.setLocalEulerAngles({10, 0, 50});

    // Copies taken before the move, to compare with afterwards.
    const Vec3 position = o.position();
    const Quat rotation = o.rotation();
    o.setParent(&to, true);
    EXPECT_LT((o.position() - position).length(), 1e-4f);
    // Compares what the rotations do to the three axes rather than their components, because a
    // quaternion and its negation describe the same rotation.
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        EXPECT_LT((o.rotation().rotate(axis) - rotation.rotate(axis)).length(), 1e-4f);
    }
    // Neither From nor O was given a scale, so the world scale must stay 1 although To doubles
    // what is under it.
    EXPECT_NEAR(o.lossyScale().x, 1, 1e-5);
}

TEST_F(CoreHierarchyTest, DetachedTreesTakeChildrenWithoutHooks) {
    // The tree is owned by `root` and does not belong to a world yet; parent links, positions and
    // find() must work already, and no hook may have run.
    auto root = tree(recorded(world, "R"), recorded(world, "A"), recorded(world, "B"));
    EXPECT_EQ(root->childCount(), 2u);
    EXPECT_EQ(root->child(1)->parent(), root.get());
    EXPECT_EQ(root->find("B"), root->child(1));
    EXPECT_TRUE(events.empty());

    // Ownership passes to the world, so `root` must not be used afterwards and the returned
    // reference takes its place. Hooks then run parent first and children in order, with each
    // object created and enabled before the next is begun.
    SceneObject& live = world.adopt(std::move(root));
    EXPECT_THAT(take(), ElementsAre("create:R", "enable:R", "create:A", "enable:A", "create:B",
                                    "enable:B"));
    // Under a live object, addChild runs the hooks at once.
    live.addChild(recorded(world, "C"));
    EXPECT_THAT(take(), ElementsAre("create:C", "enable:C"));
    EXPECT_EQ(live.child(2)->name(), "C");
}

}  // namespace
}  // namespace platform::core_test
