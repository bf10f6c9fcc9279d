#include <box2d/box2d.h>

#include <algorithm>
#include <limits>

#include "platform/core/assert.h"
#include "platform/physics/overlap_backend.h"

namespace platform {
namespace {

// Bounding boxes this close count as candidates: far above the ten float epsilons at which
// Box2D's overlap test calls two shapes touching, and above the rounding of the boxes.
constexpr float kCandidateMargin = 0.01f;

/// Box2D's shapes and its overlap test (the one its contacts use for sensors), behind a sweep
/// over the shapes' bounding boxes sorted by their left edges. Box2D's own world would re-insert
/// every moved body into its tree at every step; here a placement costs a box and a sort step.
class Box2dOverlapBackend final : public OverlapBackend {
public:
    ProxyId create(std::uintptr_t owner, const PlacedShape& shape) override {
        ProxyId id;
        if (free_.empty()) {
            id = static_cast<ProxyId>(proxies_.size());
            proxies_.emplace_back();
        } else {
            id = free_.back();
            free_.pop_back();
        }
        Proxy& p = proxies_[id];
        p.live = true;
        p.owner = owner;
        setShape(p, shape, true);
        sweep_.push_back(id);
        return id;
    }

    void place(ProxyId id, const PlacedShape& shape) override {
        Proxy& p = proxies_[id];
        if (shape != p.shape) {
            setShape(p, shape, shape.angle != p.shape.angle);
        }
    }

    void destroy(ProxyId id) override {
        Proxy& p = proxies_[id];
        PLATFORM_ASSERT(p.live, "destroying a physics proxy twice");
        p.live = false;
        sweep_.erase(std::find(sweep_.begin(), sweep_.end(), id));
        free_.push_back(id);
    }

    void update() override {
        // Placements move little between steps: the order is nearly right, and an insertion
        // sort puts it right in about one pass.
        for (std::size_t i = 1; i < sweep_.size(); ++i) {
            const ProxyId id = sweep_[i];
            const float left = proxies_[id].box.lowerBound.x;
            std::size_t j = i;
            for (; j > 0 && proxies_[sweep_[j - 1]].box.lowerBound.x > left; --j) {
                sweep_[j] = sweep_[j - 1];
            }
            sweep_[j] = id;
        }
        touching_.clear();
        for (std::size_t i = 0; i < sweep_.size(); ++i) {
            const Proxy& a = proxies_[sweep_[i]];
            for (std::size_t j = i + 1; j < sweep_.size(); ++j) {
                const Proxy& b = proxies_[sweep_[j]];
                if (b.box.lowerBound.x > a.box.upperBound.x) {
                    break;
                }
                if (b.box.lowerBound.y <= a.box.upperBound.y &&
                    a.box.lowerBound.y <= b.box.upperBound.y && a.owner != b.owner &&
                    touches(a, b)) {
                    touching_.emplace_back(sweep_[i], sweep_[j]);
                }
            }
        }
    }

    void touchingPairs(std::vector<std::pair<ProxyId, ProxyId>>& out) override {
        out.insert(out.end(), touching_.begin(), touching_.end());
    }

private:
    struct Proxy {
        bool live = false;
        std::uintptr_t owner = 0;
        PlacedShape shape;
        b2PolygonShape polygon;
        b2CircleShape circle;
        b2Transform transform;
        /// Widened by the candidate margin; a shape without area has one that meets nothing
        /// and sorts last.
        b2AABB box;

        const b2Shape& b2shape() const {
            return shape.kind == PlacedShape::Kind::box ? static_cast<const b2Shape&>(polygon)
                                                        : static_cast<const b2Shape&>(circle);
        }
    };

    static void setShape(Proxy& p, const PlacedShape& shape, bool turned) {
        p.shape = shape;
        // The transform and shapes a Box2D body placed with SetTransform would have.
        p.transform.p.Set(shape.origin.x, shape.origin.y);
        if (turned) {
            p.transform.q.Set(shape.angle);
        }
        if (shape.empty()) {
            constexpr float inf = std::numeric_limits<float>::infinity();
            p.box.lowerBound.Set(inf, inf);
            p.box.upperBound.Set(-inf, -inf);
            return;
        }
        if (shape.kind == PlacedShape::Kind::box) {
            p.polygon.SetAsBox(shape.halfSize.x, shape.halfSize.y,
                               b2Vec2(shape.center.x, shape.center.y), 0);
        } else {
            p.circle.m_p.Set(shape.center.x, shape.center.y);
            p.circle.m_radius = shape.radius;
        }
        p.b2shape().ComputeAABB(&p.box, p.transform, 0);
        const b2Vec2 margin(kCandidateMargin, kCandidateMargin);
        p.box.lowerBound -= margin;
        p.box.upperBound += margin;
    }

    /// With the polygon first when the kinds differ, as Box2D's contacts order them.
    static bool touches(const Proxy& a, const Proxy& b) {
        const bool swap =
            a.shape.kind == PlacedShape::Kind::circle && b.shape.kind == PlacedShape::Kind::box;
        const Proxy& first = swap ? b : a;
        const Proxy& second = swap ? a : b;
        return b2TestOverlap(&first.b2shape(), 0, &second.b2shape(), 0, first.transform,
                             second.transform);
    }

    std::vector<Proxy> proxies_;
    std::vector<ProxyId> free_;
    std::vector<ProxyId> sweep_;  // live proxies by the left edges of their boxes
    std::vector<std::pair<ProxyId, ProxyId>> touching_;
};

}  // namespace

std::unique_ptr<OverlapBackend> makeBox2dOverlapBackend() {
    return std::make_unique<Box2dOverlapBackend>();
}

}  // namespace platform
