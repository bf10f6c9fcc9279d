#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math/vec.h"

namespace platform {

/// A collider's shape placed in the world for one physics step, in world units with the
/// object's scale already applied. The shape sits in a frame at `origin` turned by `angle`.
struct PlacedShape {
    enum class Kind : std::uint8_t { box, circle };

    Kind kind = Kind::box;
    Vec2 origin;
    /// Radians, counter-clockwise about z.
    float angle = 0;
    /// Centre of the shape in the turned frame.
    Vec2 center;
    /// Half width and half height of a box.
    Vec2 halfSize;
    /// Radius of a circle.
    float radius = 0;

    /// A shape without area (a zero size or scale) touches and contains nothing.
    bool empty() const;
    /// `point` lies inside or on the edge.
    bool contains(Vec2 point) const;

    friend bool operator==(const PlacedShape&, const PlacedShape&) = default;
};

/// Finds which placed shapes overlap. Proxies with the same owner never touch each other.
class OverlapBackend {
public:
    using ProxyId = std::uint32_t;

    virtual ~OverlapBackend() = default;

    virtual ProxyId create(std::uintptr_t owner, const PlacedShape& shape) = 0;
    /// Moves or reshapes the proxy; takes effect at the next `update`.
    virtual void place(ProxyId proxy, const PlacedShape& shape) = 0;
    /// The id may be handed out again by a later `create`.
    virtual void destroy(ProxyId proxy) = 0;
    /// Brings the touching pairs up to date with the shapes as placed.
    virtual void update() = 0;
    /// Appends every pair touching at the last `update`, each once.
    virtual void touchingPairs(std::vector<std::pair<ProxyId, ProxyId>>& out) = 0;
};

/// Box2D 2.4's shapes and the overlap test of its sensor contacts. Boxes count as touching
/// within Box2D's polygon skin (0.01 units); circles touch exactly.
std::unique_ptr<OverlapBackend> makeBox2dOverlapBackend();

}  // namespace platform
