/*
 * Exercises how scene objects turn local position, Euler angles and scale, or an anchored rect,
 * into a world pose, and how setting world values writes back to the local ones. The tests build
 * small parent chains in the fixture's world, read derived values and compare them with
 * hand-worked numbers or with a recomputation from the local values. Floats mostly go through the
 * tolerant helpers `near`, `sameAngles` and `sameRotation`; plain equality is kept for values that
 * must come back bit for bit. Table-driven tests destroy a row's objects and then step the world
 * one frame, because destruction waits for the end of a frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>

#include "platform/core/world_fixture.h"

namespace platform {

// Declared in `platform` rather than in `core_test`, because gtest's templates find a streaming
// operator through the namespace of its argument. Moved into the anonymous namespace below, it
// would no longer be found when a vector is streamed into an assertion.
std::ostream& operator<<(std::ostream& out, Vec3 v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
std::ostream& operator<<(std::ostream& out, Vec2 v) {
    return out << "(" << v.x << ", " << v.y << ")";
}

namespace core_test {
namespace {

// An absolute distance, not a relative one. From 1024 up, neighbouring floats lie 2^-13, about
// 1.2e-4, apart, so expectations such as 1820 or 1080 in the rect tests have to come out exactly.
constexpr float kTol = 1e-4f;

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = kTol) {
    // The bound is on the length of the difference, so errors on several axes add up. A NaN in
    // either vector makes the comparison false and is reported as a failure.
    if ((actual - expected).length() <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << actual << ", want " << expected;
}
::testing::AssertionResult near(Vec2 actual, Vec2 expected, float tol = kTol) {
    return near(Vec3{actual.x, actual.y, 0}, Vec3{expected.x, expected.y, 0}, tol);
}

// Degrees compared modulo 360.
::testing::AssertionResult sameAngles(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    // Takes the shorter way round the circle: for 359.9995 and 0 the plain difference is 359.9995,
    // and 360 minus that leaves 0.0005, within the default tolerance. Widening to double before
    // subtracting keeps the difference itself from being rounded to float.
    const auto off = [](float a, float b) {
        const double d = std::fmod(std::abs(double(a) - b), 360.0);
        return std::min(d, 360.0 - d);
    };
    // Compares angle by angle, so two different triples that describe one rotation fail here. Use
    // `sameRotation` where the triple is not unique.
    if (off(actual.x, expected.x) <= tol && off(actual.y, expected.y) <= tol &&
        off(actual.z, expected.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << actual << ", want " << expected;
}

// Two rotations are the same when they move the axes to the same places.
::testing::AssertionResult sameRotation(Quat a, Quat b) {
    // A rotation is linear, so where it sends the three axes settles where it sends everything.
    // Comparing the results rather than the components also lets q and -q count as equal, as they
    // turn vectors alike.
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        if (!near(a.rotate(axis), b.rotate(axis))) {
            return ::testing::AssertionFailure() << "axis " << axis << " goes to " << a.rotate(axis)
                                                 << ", want " << b.rotate(axis);
        }
    }
    return ::testing::AssertionSuccess();
}

// The defaults and the implicit constructor keep table rows short: `{}` is the identity pose and
// `{{10, 0, 0}}` sets the position alone. Scale defaults to ones because a zero scale would
// collapse all children onto one point.
struct Pose {
    Pose(Vec3 p = {}, Vec3 e = {}, Vec3 s = {1, 1, 1}) : position(p), euler(e), scale(s) {}
    Vec3 position;
    Vec3 euler;
    Vec3 scale;
};

class CoreTransformTest : public WorldFixture {
protected:
    // The parent is given at creation, so the three setters work on values relative to it. The
    // world owns the object; the reference holds until a destruction of the object or of an
    // ancestor takes effect at the end of a frame.
    SceneObject& make(const char* name, Pose pose, SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent);
        o.setLocalPosition(pose.position);
        o.setLocalEulerAngles(pose.euler);
        o.setLocalScale(pose.scale);
        return o;
    }
};

// Builds grandparent, parent and child for each row and checks both directions: local to world by
// reading, world to local by setting. A local point is scaled, then rotated, then moved, one
// ancestor at a time.
TEST_F(CoreTransformTest, WorldPositionThroughParents) {
    struct Case {
        const char* what;
        Pose grandparent;
        Pose parent;
        Vec3 local;
        Vec3 world;
    };
    // In "scale applies before rotation", (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0)
    // and moved by (5, 0, 0) to (5, 2, 0); the other order would give (5, 1, 0). In "chain of
    // two", the parent makes (3, 0, 0) of the point, and the grandparent turns that to (0, 3, 0)
    // and lifts it to (0, 8, 0).
    const Case cases[] = {
        {"translated parent", {}, {{10, 0, 0}}, {1, 2, 0}, {11, 2, 0}},
        {"rotated parent turns x into y", {}, {{0, 0, 0}, {0, 0, 90}}, {1, 0, 0}, {0, 1, 0}},
        {"scaled parent", {}, {{0, 0, 0}, {}, {2, 3, 1}}, {1, 1, 0}, {2, 3, 0}},
        {"scale applies before rotation",
         {},
         {{5, 0, 0}, {0, 0, 90}, {2, 1, 1}},
         {1, 0, 0},
         {5, 2, 0}},
        {"negative angle", {}, {{0, 0, 0}, {0, 0, -90}}, {1, 0, 0}, {0, -1, 0}},
        {"z, then x, then y", {}, {{0, 0, 0}, {90, 90, 0}}, {0, 1, 0}, {1, 0, 0}},
        {"z before x", {}, {{0, 0, 0}, {90, 0, 90}}, {1, 0, 0}, {0, 0, 1}},
        {"chain of two", {{0, 5, 0}, {0, 0, 90}}, {{1, 0, 0}, {}, {2, 2, 1}}, {1, 0, 0}, {0, 8, 0}},
        {"scaled grandparent scales the parent's offset",
         {{0, 0, 0}, {}, {3, 3, 3}},
         {{1, 0, 0}, {0, 0, 90}},
         {1, 0, 0},
         {3, 3, 0}},
    };
    for (const Case& k : cases) {
        SceneObject& gp = make("GP", k.grandparent);
        SceneObject& p = make("P", k.parent, &gp);
        SceneObject& c = make("C", {k.local}, &p);
        EXPECT_TRUE(near(c.position(), k.world)) << k.what;
        EXPECT_EQ(c.localPosition(), k.local) << k.what;

        // Setting the world position back lands on the same local one.
        c.setLocalPosition({});
        // The local position was cleared just before, so the next check passes only if this call
        // really works it out again. Undoing the parents needs scales other than zero, which holds
        // for each row of the table.
        c.setPosition(k.world);
        EXPECT_TRUE(near(c.localPosition(), k.local)) << k.what;
        EXPECT_TRUE(near(c.localToWorld().apply({}), k.world)) << k.what;
        // Destroying the grandparent takes the parent and child along. The step after it completes
        // the removal, so rows don't pile up objects in the world.
        world.destroy(gp);
        steps(1);
    }
}

// Poses are remembered between changes: after each kind of change, read once before it, the
// world pose is the one the local values give.
TEST_F(CoreTransformTest, EveryChangeOfALocalPoseReachesTheWorldPose) {
    // Each change receives all three objects, so that one signature covers changes to the parent,
    // to the child and to the child's place in the hierarchy.
    struct Case {
        const char* what;
        std::function<void(SceneObject& parent, SceneObject& child, SceneObject& other)> change;
    };
    const Case cases[] = {
        {"parent turned",
         [](auto& p, auto&, auto&) {
             p.setLocalEulerAngles({0, 0, 30});
         }},
        {"parent scaled",
         [](auto& p, auto&, auto&) {
             p.setLocalScale({2, 0.5f, 1});
         }},
        {"parent moved",
         [](auto& p, auto&, auto&) {
             p.setLocalPosition({3, -1, 0});
         }},
        {"child rotated",
         [](auto&, auto& c, auto&) {
             c.rotate({0, 0, 45});
         }},
        {"child given world angles",
         [](auto&, auto& c, auto&) {
             c.setEulerAngles({0, 0, 10});
         }},
        {"child scaled",
         [](auto&, auto& c, auto&) {
             c.setLocalScale({3, 3, 1});
         }},
        {"child scaled, read, then turned",
         [](auto&, auto& c, auto&) {
             c.setLocalScale({3, 3, 1});
             (void)c.localToWorld();
             // The read between the two changes brings the remembered pose up to date, so this
             // turn has to mark it stale again by itself and can't lean on the scaling before it.
             c.setLocalEulerAngles({0, 0, 70});
         }},
        {"child moved to another parent keeping its world pose",
         [](auto&, auto& c, auto& o) { c.setParent(&o, true); }},
        {"child moved to another parent keeping its local pose",
         [](auto&, auto& c, auto& o) { c.setParent(&o, false); }},
        {"child moved to the roots", [](auto&, auto& c, auto&) { c.setParent(nullptr, true); }},
    };
    // Recomputes the child's world transform from local values alone, as a reference that owes
    // nothing to a remembered world pose. Walking up from the child, each ancestor is multiplied
    // on the left, since a point passes through the child's own transform first. The probe point
    // is off the origin so that errors in turn or scale show as well as errors in position.
    const auto fresh = [](const SceneObject& o) {
        Affine a;
        for (const SceneObject* at = &o; at; at = at->parent()) {
            a = Affine::fromTrs(at->localPosition(), Quat::fromEuler(at->localEulerAngles()),
                                at->localScale()) *
                a;
        }
        return a.apply({1, 2, 0});
    };
    // The same walk with the turns alone. Scale is left out on purpose: `rotation()` is expected
    // to be the product of the turns up the chain, whatever the scales are.
    const auto freshTurn = [](const SceneObject& o) {
        Quat q;
        for (const SceneObject* at = &o; at; at = at->parent()) {
            q = Quat::fromEuler(at->localEulerAngles()) * q;
        }
        return q.rotate({1, 2, 0});
    };
    for (const Case& k : cases) {
        SceneObject& p = make("P", {{1, 0, 0}, {0, 0, 90}, {2, 2, 1}});
        SceneObject& c = make("C", {{1, 1, 0}, {0, 0, -20}, {1, 2, 1}}, &p);
        SceneObject& o = make("O", {{-4, 2, 0}, {0, 0, 15}, {0.5f, 1, 1}});
        // These two assertions also do the reading that makes the world remember a pose. Without
        // them the change would meet nothing stale, and a forgotten invalidation would go
        // unnoticed.
        ASSERT_TRUE(near(c.localToWorld().apply({1, 2, 0}), fresh(c))) << k.what;
        ASSERT_TRUE(near(c.rotation().rotate({1, 2, 0}), freshTurn(c))) << k.what;
        k.change(p, c, o);
        // The reference is taken from the local values as they are after the change. For the
        // `setParent` rows this shows that local and world values agree, not that the world pose
        // stayed where it was.
        EXPECT_TRUE(near(c.localToWorld().apply({1, 2, 0}), fresh(c))) << k.what;
        EXPECT_TRUE(near(c.rotation().rotate({1, 2, 0}), freshTurn(c))) << k.what;
        EXPECT_TRUE(near(c.position(), c.localToWorld().apply({}))) << k.what;
        world.destroy(p);
        world.destroy(o);
        // A child still under `p`, or moved under `o`, goes with its parent; one moved to the
        // roots needs its own call. Its parent can still be asked for here, because nothing is
        // removed before the step below.
        if (c.parent() == nullptr) {
            world.destroy(c);
        }
        steps(1);
    }
}

// Scales multiply component by component, 2 * 0.5, 3 * 2 and 1 * 4, and the parent's 45 degree
// turn plays no part. The products are exact in float, so plain equality is fine.
TEST_F(CoreTransformTest, LossyScaleMultipliesDownTheChain) {
    SceneObject& p = make("P", {{}, {0, 0, 45}, {2, 3, 1}});
    SceneObject& c = make("C", {{}, {}, {0.5f, 2, 4}}, &p);
    EXPECT_EQ(c.lossyScale(), (Vec3{1, 6, 4}));
}

TEST_F(CoreTransformTest, LocalEulerAnglesStayAsAuthoredWorldOnesAreNormalised) {
    struct Case {
        Vec3 parent;
        Vec3 local;
        Vec3 world;  // in [0, 360)
    };
    // Turns about one axis add up before they are wrapped: 200 under 200 is 400, read as 40. The
    // row with 30 and -30 sits right on the wrap, where a rounding just below zero must not be
    // returned as 360.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, -90}, {0, 0, 270}},  {{0, 0, 0}, {0, 0, 450}, {0, 0, 90}},
        {{0, 0, 200}, {0, 0, 200}, {0, 0, 40}}, {{0, 0, 30}, {0, 0, -30}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 360}, {0, 0, 0}},    {{0, 0, 0}, {-30, -40, -50}, {330, 320, 310}},
        {{0, 90, 0}, {0, 90, 0}, {0, 180, 0}},
    };
    for (const Case& k : cases) {
        SceneObject& p = make("P", {{}, k.parent});
        SceneObject& c = make("C", {{}, k.local}, &p);
        EXPECT_EQ(c.localEulerAngles(), k.local);
        const Vec3 e = c.eulerAngles();
        EXPECT_TRUE(sameAngles(e, k.world)) << "local " << k.local << " under " << k.parent;
        for (float a : {e.x, e.y, e.z}) {
            // `sameAngles` works modulo 360 and would accept -90 for 270 or 360 for 0, so the
            // range needs a check of its own.
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        world.destroy(p);
        steps(1);
    }
}

TEST_F(CoreTransformTest, EulerRoundTripKeepsTheRotation) {
    // x within (-90, 90) gives back the same triple; at +-90 only the rotation is defined.
    const Vec3 unique[] = {{10, 20, 30}, {-45, 170, -100}, {89, 1, 359}, {0, 0, 0}, {60, 270, 5}};
    for (Vec3 d : unique) {
        const Quat q = Quat::fromEuler(d);
        EXPECT_TRUE(sameAngles(q.toEuler(), d)) << d;
    }
    // At x = 90 or -90 the y and z turns share one axis, so many triples give the same rotation.
    // Just short of that, the split between y and z is very sensitive to rounding, so these rows
    // too are compared as rotations.
    for (Vec3 d : {Vec3{90, 30, 20}, Vec3{-90, 10, 70}, Vec3{90, 0, 0}, Vec3{89.9999f, 30, 20},
                   Vec3{-89.99f, 45, 10}}) {
        const Quat q = Quat::fromEuler(d);
        EXPECT_TRUE(sameRotation(Quat::fromEuler(q.toEuler()), q)) << d;
    }
}

// A turn about z alone is the product of two identities and the z factor: the same floats,
// so that pictures drawn from it do not move by a rounding.
TEST_F(CoreTransformTest, ATurnInThePlaneIsExactlyTheZFactor) {
    for (float z : {0.f, 17.f, -33.5f, 90.f, 179.99f, 270.f, 1234.5f}) {
        // Works in double and narrows to float last. The checks below are exact, so a half angle
        // rounded to float too early could already differ in the final bit.
        const double half = double(z) * (std::numbers::pi / 180.0) / 2;
        const Quat factor{float(std::cos(half)), 0, 0, float(std::sin(half))};
        // The two identities stand for the y and x factors of a turn whose other angles are zero.
        // Any shortcut for turns in the plane must give the same bits as this full product.
        const Quat product = Quat{} * Quat{} * factor;
        const Quat q = Quat::fromEuler({0, 0, z});
        EXPECT_EQ(q.w, product.w) << z;
        EXPECT_EQ(q.z, product.z) << z;
        EXPECT_EQ(q.x, 0.0f) << z;
        EXPECT_EQ(q.y, 0.0f) << z;
    }
}

TEST_F(CoreTransformTest, EulerAnglesDescribeTheRotationEverywhereIncludingNearStraightUp) {
    // Crosses ten x angles with four y and three z angles, 120 poses, crowded near the poles.
    // There the triple that comes back may differ from the one put in, so the rotation is compared
    // and the angles are only held to their range.
    for (float x : {-90.f, -89.999f, -89.9f, -45.f, 0.f, 30.f, 89.9f, 89.99f, 89.9999f, 90.f}) {
        for (float y : {0.f, 30.f, 180.f, -120.f}) {
            for (float z : {0.f, 20.f, 200.f}) {
                const Quat q = Quat::fromEuler({x, y, z});
                const Vec3 e = q.toEuler();
                EXPECT_TRUE(sameRotation(Quat::fromEuler(e), q)) << Vec3{x, y, z} << " -> " << e;
                for (float a : {e.x, e.y, e.z}) {
                    EXPECT_GE(a, 0.0f);
                    EXPECT_LT(a, 360.0f);
                }
            }
        }
    }
}

TEST_F(CoreTransformTest, SetEulerAnglesUnderARotatedParent) {
    // The parent at (10, 20, 30) turns about all three axes, so the local angles can't be had by
    // subtracting angle from angle: the parent's rotation has to be undone as a whole.
    const Vec3 parents[] = {{0, 0, 30}, {10, 20, 30}, {0, 180, 0}};
    const Vec3 wanted[] = {{0, 0, 100}, {40, 50, 60}, {-20, 0, 350}};
    for (Vec3 parentAngles : parents) {
        for (Vec3 w : wanted) {
            SceneObject& p = make("P", {{}, parentAngles});
            SceneObject& c = make("C", {}, &p);
            c.setEulerAngles(w);
            EXPECT_TRUE(sameAngles(c.eulerAngles(), w)) << w << " under " << parentAngles;
            // Compares the rotation itself, so that an error in the conversion to angles can't
            // hide one in the setter.
            EXPECT_TRUE(sameRotation(c.rotation(), Quat::fromEuler(w)));
            world.destroy(p);
            steps(1);
        }
    }
    SceneObject& p = make("P", {{}, {0, 0, 30}});
    SceneObject& c = make("C", {}, &p);
    c.setEulerAngles({0, 0, 100});
    // Where all turns are about z the angles do subtract: 100 in the world under a parent at 30
    // leaves 70 locally.
    EXPECT_TRUE(sameAngles(c.localEulerAngles(), {0, 0, 70}));
}

TEST_F(CoreTransformTest, TranslateMovesAlongOwnAxesOrWorldAxes) {
    struct Case {
        const char* what;
        Pose parent;
        Vec3 ownEuler;
        Vec3 delta;
        Vec3 ownAxesMove;
    };
    // `ownAxesMove` is the expected displacement in world units. Under a parent at 90 an object
    // turned by another 90 faces 180, so a step along its own x goes to (-1, 0, 0). Under the
    // parent scaled by 2 the local position may change by just half a unit to make one world unit.
    const Case cases[] = {
        {"unrotated", {}, {}, {1, 2, 0}, {1, 2, 0}},
        {"own rotation", {}, {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {"parent rotation adds up", {{}, {0, 0, 90}}, {0, 0, 90}, {1, 0, 0}, {-1, 0, 0}},
        // Scale never stretches the step: a unit step moves one world unit.
        {"scaled parent", {{3, 0, 0}, {}, {2, 2, 2}}, {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& k : cases) {
        SceneObject& p = make("P", k.parent);
        // Two objects with one pose, so a single start position serves both kinds of move. Their
        // own scale of 5 must not stretch the step either.
        SceneObject& own = make("Own", {{1, 1, 0}, k.ownEuler, {5, 5, 5}}, &p);
        SceneObject& worldAxes = make("World", {{1, 1, 0}, k.ownEuler, {5, 5, 5}}, &p);
        const Vec3 start = own.position();
        own.translate(k.delta);
        worldAxes.translateWorld(k.delta);
        EXPECT_TRUE(near(own.position() - start, k.ownAxesMove)) << k.what;
        EXPECT_TRUE(near(worldAxes.position() - start, k.delta)) << k.what;
        world.destroy(p);
        steps(1);
    }
}

TEST_F(CoreTransformTest, RotateTurnsAboutOwnAxes) {
    SceneObject& o = make("O", {{}, {0, 0, 90}});
    o.rotate({90, 0, 0});
    // Own x is world y after the z turn: rotating about it takes z to world x.
    EXPECT_TRUE(near(o.rotation().rotate({0, 0, 1}), {1, 0, 0}));
    // The new turn acts first on a local vector: the x turn takes y to z, and the earlier z turn
    // leaves it there. Composed the other way round, y would end at (-1, 0, 0).
    EXPECT_TRUE(near(o.rotation().rotate({0, 1, 0}), {0, 0, 1}));

    SceneObject& flat = make("Flat", {});
    for (int i = 0; i < 5; ++i) {
        // Five turns of 30 must add up to 150 within the tolerance, so repeated small turns don't
        // drift noticeably.
        flat.rotate({0, 0, 30});
    }
    EXPECT_TRUE(sameAngles(flat.localEulerAngles(), {0, 0, 150}));

    // Under a rotated parent the local angles change by the same own-axis turn.
    SceneObject& p = make("P", {{}, {0, 0, 45}});
    SceneObject& c = make("C", {{}, {0, 0, 10}}, &p);
    c.rotate({0, 0, 20});
    EXPECT_TRUE(sameAngles(c.localEulerAngles(), {0, 0, 30}));
    EXPECT_TRUE(sameAngles(c.eulerAngles(), {0, 0, 75}));
}

class CoreRectTransformTest : public CoreTransformTest {
protected:
    // A 1920x1080 canvas with its pivot at `pivot`.
    SceneObject& canvas(Vec2 pivot = {0.5f, 0.5f}) {
        SceneObject& c = world.createObject("Canvas");
        RectTransform& r = c.makeRect();
        r.sizeDelta = {1920, 1080};
        r.pivot = pivot;
        return c;
    }
};

// The size is the parent's size times the anchor span, plus the size delta. The local position is
// the point between the anchors picked out by the rect's own pivot, measured from the parent's
// pivot, plus the anchored position.
TEST_F(CoreRectTransformTest, LocalPositionAndSizeFollowTheRectInsideItsParent) {
    struct Case {
        const char* what;
        Vec2 parentPivot;
        RectTransform rect;
        Vec2 local;
        Vec2 size;
    };
    // All five arguments have the same type, so swapping two of them compiles without complaint;
    // keep to the order given here.
    const auto rect = [](Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchored, Vec2 delta) {
        RectTransform r;
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.anchoredPosition = anchored;
        r.sizeDelta = delta;
        return r;
    };
    // In "bottom strip" the width is 1920 * 1 + 0 and the height 1080 * 0 + 80; its y is 12 above
    // the bottom edge at -540, hence -528. In "stretched with an off-centre pivot" the pivot (0,
    // 1) picks the parent's top-left corner, (-960, 540).
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -40}, {200, 100}),
         {30, -40},
         {200, 100}},
        {"bottom-left anchor",
         {0.5f, 0.5f},
         rect({0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 50}),
         {-950, -520},
         {50, 50}},
        {"top-right anchor",
         {0.5f, 0.5f},
         rect({1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 50}),
         {955, 535},
         {50, 50}},
        {"stretched both ways",
         {0.5f, 0.5f},
         rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -50}),
         {0, 0},
         {1820, 1030}},
        {"stretched with an off-centre pivot",
         {0.5f, 0.5f},
         rect({0, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}),
         {-960, 540},
         {1920, 1080}},
        {"bottom strip",
         {0.5f, 0.5f},
         rect({0, 0}, {1, 0}, {0.5f, 0}, {0, 12}, {0, 80}),
         {0, -528},
         {1920, 80}},
        {"parent pivot at its corner",
         {0, 0},
         rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}),
         {960, 540},
         {10, 10}},
        {"parent pivot at its corner, anchor bottom-left",
         {0, 0},
         rect({0, 0}, {0, 0}, {0.5f, 0.5f}, {7, 8}, {10, 10}),
         {7, 8},
         {10, 10}},
    };
    for (const Case& k : cases) {
        SceneObject& c = canvas(k.parentPivot);
        SceneObject& ui = world.createObject("UI", &c);
        // Replaces the whole rect, including the anchored position that `makeRect` derived, so
        // nothing of the object's earlier placement remains.
        ui.makeRect() = k.rect;
        EXPECT_TRUE(near(ui.localPosition().xy(), k.local)) << k.what;
        EXPECT_TRUE(near(ui.rectSize(), k.size)) << k.what;
        world.destroy(c);
        steps(1);
    }
}

TEST_F(CoreRectTransformTest, NestedRectsTakeTheirParentsDerivedSize) {
    SceneObject& c = canvas();
    SceneObject& panel = world.createObject("Panel", &c);
    RectTransform& pr = panel.makeRect();
    pr.anchorMin = {0, 0};
    pr.anchorMax = {1, 1};
    pr.sizeDelta = {-920, -80};  // 1000 x 1000
    SceneObject& item = world.createObject("Item", &panel);
    RectTransform& ir = item.makeRect();
    // The item spans the left half of the panel's top edge: its width is 1000 * 0.5 = 500 and its
    // height is the delta alone, 100. Its pivot lands on the panel's top-left corner, (-500, 500)
    // from the centre, and the offset (10, -10) makes that (-490, 490).
    ir.anchorMin = {0, 1};
    ir.anchorMax = {0.5f, 1};
    ir.pivot = {0, 1};
    ir.sizeDelta = {0, 100};
    ir.anchoredPosition = {10, -10};

    EXPECT_TRUE(near(item.rectSize(), {500, 100}));
    EXPECT_TRUE(near(item.localPosition().xy(), {-490, 490}));
    // A scaled canvas scales the UI into world units.
    c.setLocalScale({0.5f, 0.5f, 1});
    EXPECT_TRUE(near(item.position().xy(), {-245, 245}));
}

TEST_F(CoreRectTransformTest, SetLocalPositionMovesTheAnchoredPosition) {
    SceneObject& c = canvas();
    SceneObject& ui = world.createObject("UI", &c);
    RectTransform& r = ui.makeRect();
    // With both anchors on the bottom-left corner, anchored positions count from (-960, -540). A
    // local position of (-900, -500) therefore has to be stored as (60, 40); z has no counterpart
    // in the rect and is kept as it is.
    r.anchorMin = r.anchorMax = {0, 0};
    ui.setLocalPosition({-900, -500, 3});
    EXPECT_TRUE(near(r.anchoredPosition, {60, 40}));
    EXPECT_TRUE(near(ui.localPosition(), {-900, -500, 3}));

    // World position goes through the same rect.
    c.setLocalPosition({100, 0, 0});
    // The canvas now stands at x = 100, so the world origin is (-100, 0) in its space. Counted
    // from the bottom-left corner that is (860, 540).
    ui.setPosition({0, 0, 0});
    EXPECT_TRUE(near(r.anchoredPosition, {860, 540}));
    EXPECT_TRUE(near(ui.position(), {0, 0, 0}));

    // Moving the anchors moves the object; the anchored position stays.
    r.anchorMin = r.anchorMax = {1, 1};
    EXPECT_TRUE(near(r.anchoredPosition, {860, 540}));
    // Anchored positions now count from the top-right corner: (960, 540) plus (860, 540). The
    // fields were changed directly through the reference, so the position has to follow the rect
    // without a setter being called.
    EXPECT_TRUE(near(ui.localPosition().xy(), {1820, 1080}));
}

TEST_F(CoreRectTransformTest, MakeRectKeepsTheLocalPosition) {
    SceneObject& c = canvas();
    SceneObject& ui = world.createObject("UI", &c);
    ui.setLocalPosition({5, 6, 7});
    // An object without a rect answers with null and a zero size instead of failing, so callers
    // can ask without checking first.
    EXPECT_EQ(ui.rect(), nullptr);
    EXPECT_EQ(ui.rectSize(), (Vec2{}));
    ui.makeRect();
    ASSERT_NE(ui.rect(), nullptr);
    EXPECT_TRUE(near(ui.localPosition(), {5, 6, 7}));
    // The new rect is fitted to where the object already is. Under a canvas with a central pivot
    // the anchored position comes out equal to the local x and y, and z stays outside the rect.
    EXPECT_TRUE(near(ui.rect()->anchoredPosition, {5, 6}));
}

}  // namespace
}  // namespace core_test
}  // namespace platform
