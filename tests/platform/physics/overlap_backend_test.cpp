#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/overlap_backend.h"
#include "platform/random/random.h"

namespace platform {
namespace {

using ProxyId = OverlapBackend::ProxyId;

// The skin Box2D gives each box, and how near the touching border a pair may lie before the
// test calls it too close to judge by hand.
constexpr float kSkin = 0.01f;
constexpr float kUndecided = 1e-3f;

/// Whether `a` and `b` touch, worked out by hand; none when the pair is too near the border,
/// or too awkward (two turned boxes) to judge.
std::optional<bool> touchByHand(const PlacedShape& a, const PlacedShape& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    const auto judge = [](float gap) -> std::optional<bool> {
        if (std::abs(gap) < kUndecided) {
            return std::nullopt;
        }
        return gap < 0;
    };
    const auto centre = [](const PlacedShape& s) {
        const float c = std::cos(s.angle);
        const float n = std::sin(s.angle);
        return s.origin + Vec2{c * s.center.x - n * s.center.y, n * s.center.x + c * s.center.y};
    };
    if (a.kind == PlacedShape::Kind::circle && b.kind == PlacedShape::Kind::circle) {
        return judge((centre(a) - centre(b)).length() - a.radius - b.radius);
    }
    if (a.kind == PlacedShape::Kind::box && b.kind == PlacedShape::Kind::box) {
        if (a.angle != 0 || b.angle != 0) {
            return std::nullopt;
        }
        const Vec2 d = centre(a) - centre(b);
        const float gapX = std::abs(d.x) - a.halfSize.x - b.halfSize.x;
        const float gapY = std::abs(d.y) - a.halfSize.y - b.halfSize.y;
        const Vec2 out{std::max(gapX, 0.0f), std::max(gapY, 0.0f)};
        const float gap = gapX > 0 || gapY > 0 ? out.length() : std::max(gapX, gapY);
        return judge(gap - 2 * kSkin);
    }
    const PlacedShape& box = a.kind == PlacedShape::Kind::box ? a : b;
    const PlacedShape& circle = a.kind == PlacedShape::Kind::box ? b : a;
    // The circle's centre in the box's turned frame, relative to the box's centre.
    const Vec2 d = centre(circle) - box.origin;
    const float c = std::cos(box.angle);
    const float n = std::sin(box.angle);
    const Vec2 local = Vec2{c * d.x + n * d.y, -n * d.x + c * d.y} - box.center;
    const float gapX = std::abs(local.x) - box.halfSize.x;
    const float gapY = std::abs(local.y) - box.halfSize.y;
    const Vec2 out{std::max(gapX, 0.0f), std::max(gapY, 0.0f)};
    const float gap = gapX > 0 || gapY > 0 ? out.length() : std::max(gapX, gapY);
    return judge(gap - circle.radius - kSkin);
}

struct Live {
    ProxyId id;
    std::uintptr_t owner;
    PlacedShape shape;
};

PlacedShape randomShape(Random& random) {
    PlacedShape s;
    s.kind = random.range(0, 2) == 0 ? PlacedShape::Kind::box : PlacedShape::Kind::circle;
    s.origin = {random.range(-4.0f, 4.0f), random.range(-3.0f, 3.0f)};
    s.angle = random.range(0, 3) == 0 ? random.range(-3.0f, 3.0f) : 0;
    s.center = random.range(0, 2) == 0 ? Vec2{} : Vec2{random.range(-0.5f, 0.5f), 0.2f};
    s.halfSize = {random.range(0.05f, 1.2f), random.range(0.05f, 1.2f)};
    s.radius = random.range(0.05f, 0.8f);
    return s;
}

// Shapes drifting, jumping, turning, growing to nothing and back, dying and being born (ids
// handed out again) over many updates: the touching pairs are checked against the hand-made
// answer for every pair at every update.
TEST(OverlapBackendTest, TouchingPairsFollowEveryChangeOfTheShapes) {
    std::unique_ptr<OverlapBackend> backend = makeBox2dOverlapBackend();
    Random random(7);
    std::vector<Live> live;
    std::uintptr_t nextOwner = 1;
    const auto spawn = [&] {
        // Every fifth shares its owner with the one before: such pairs never touch.
        const std::uintptr_t owner =
            !live.empty() && random.range(0, 5) == 0 ? live.back().owner : nextOwner++;
        const PlacedShape shape = randomShape(random);
        live.push_back({backend->create(owner, shape), owner, shape});
    };
    for (int i = 0; i < 40; ++i) {
        spawn();
    }

    int judged = 0;
    int touching = 0;
    for (int update = 0; update < 300; ++update) {
        for (Live& l : live) {
            const int change = random.range(0, 40);
            if (change == 0) {
                l.shape = randomShape(random);
            } else if (change == 1) {
                l.shape.halfSize = {};
                l.shape.radius = 0;
            } else if (change == 2) {
                l.shape.angle += 0.3f;
            } else if (change < 20) {
                l.shape.origin =
                    l.shape.origin + Vec2{random.range(-0.15f, 0.15f), random.range(-0.15f, 0.15f)};
            }  // else it rests where it was
            if (l.shape.empty() && change > 2) {
                l.shape.halfSize = {0.3f, 0.2f};
                l.shape.radius = 0.25f;
            }
            backend->place(l.id, l.shape);
        }
        if (random.range(0, 4) == 0) {
            const auto gone = live.begin() + random.range(0, static_cast<int>(live.size()));
            backend->destroy(gone->id);
            live.erase(gone);
        }
        if (random.range(0, 4) == 0) {
            spawn();
        }
        backend->update();

        std::vector<std::pair<ProxyId, ProxyId>> pairs;
        backend->touchingPairs(pairs);
        std::set<std::pair<ProxyId, ProxyId>> reported;
        for (auto [a, b] : pairs) {
            EXPECT_TRUE(reported.insert(std::minmax(a, b)).second) << "reported twice";
        }
        for (std::size_t i = 0; i < live.size(); ++i) {
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                const Live& a = live[i];
                const Live& b = live[j];
                const bool heard = reported.erase(std::minmax(a.id, b.id)) > 0;
                const std::optional<bool> expected =
                    a.owner == b.owner ? false : touchByHand(a.shape, b.shape);
                if (!expected) {
                    continue;
                }
                ++judged;
                touching += *expected;
                EXPECT_EQ(heard, *expected)
                    << "update " << update << ", proxies " << a.id << " and " << b.id;
            }
        }
        EXPECT_TRUE(reported.empty()) << "pairs of proxies no longer alive";
        if (HasFailure()) {
            break;
        }
    }
    // The scene is crowded enough that both answers are common.
    EXPECT_GT(touching, 2000);
    EXPECT_GT(judged - touching, 20000);
}

}  // namespace
}  // namespace platform
